#!/usr/bin/env bash
# Runs a DOS program under DOSBox as if it ran here: in the current
# directory, with these arguments and the ORVANTIS_* variables of the
# environment, giving back its standard output byte for byte and its exit
# status. The test binary puts it in front of ORVANTIS.EXE
# (ORVANTIS_TEST_LAUNCHER, see tools/dostest.sh).
#
#   tools/dosbox-run.sh PROGRAM.EXE [ARG]...
#
# The current directory is drive D: and DOS's current directory; the
# program, CWSDPMI.EXE and the batch file lie on C:, a scratch directory,
# which is also where CWSDPMI puts its swap file (C:\CWSDPMI.SWP), so
# nothing but the program's own files lands among the board's. Each
# variable ORVANTIS_NAME=value (but ORVANTIS_TEST_* and ORVANTIS_DOSBOX_*),
# and TZ, by which a DOS board's AUTOEXEC.BAT tells DJGPP programs the
# zone, is set with SET in the batch file: DOSBox passes no host environment.
# The DOS date is the host's at DOSBox's start, so faketime in front of this
# script sets it. Standard input is an empty file (reading the console
# would hang headless DOSBox); what the program writes to standard error
# reaches only DOSBox's screen.
#
# What DOS cannot carry is refused with status 125 and a line on standard
# error, never passed on changed: a command line over DOS's 126 characters,
# arguments with a quote or % < > | or bytes beyond printable ASCII, values
# with those or with a blank at the end (SET drops it).
#
# Settings (environment): ORVANTIS_DOSBOX_MEMSIZE  DOSBox's memory in MB
#   (default 16, DOSBox's own default); when set, swapping is off as well
#   (CWSDPMI -s-), so the program has that much memory and no more.
#   ORVANTIS_DOSBOX_CORE (default dynamic), ORVANTIS_DOSBOX_CYCLES (default
#   "fixed 500000"), ORVANTIS_DOSBOX_TIMEOUT (seconds, default 600),
#   ORVANTIS_DOSBOX_CPUTYPE (default auto; 386 with core normal makes an
#   instruction of the 486 or later, BSWAP or CPUID say, an invalid opcode).
# CWSDPMI.EXE is taken from beside the program, else from beside the DJGPP
# compiler that tools/toolchains.sh finds.
#
# Exit status: the program's (0..255); 125 when the run could not be made
# or DOSBox reported no status (the reason on standard error).
set -euo pipefail
export LC_ALL=C

fail() {
  echo "dosbox-run.sh: $*" >&2
  exit 125
}
[ $# -ge 1 ] || fail "usage: dosbox-run.sh PROGRAM.EXE [ARG]..."
command -v dosbox >/dev/null 2>&1 || fail "dosbox is not installed (Debian: dosbox)"
prog=$1
shift
[ -f "$prog" ] || fail "no program $prog"
progdir=$(cd "$(dirname "$prog")" && pwd)
board=$PWD
[[ $board != *\"* ]] || fail "a directory name with a quote, which DOSBox cannot mount: $board"

cwsdpmi=
for f in "$progdir"/[Cc][Ww][Ss][Dd][Pp][Mm][Ii].[Ee][Xx][Ee]; do
  if [ -f "$f" ]; then
    cwsdpmi=$f
    break
  fi
done
if [ -z "$cwsdpmi" ]; then
  . "$(dirname "$0")/toolchains.sh"
  if finddjgpp && [ -f "$(dirname "$(readlink -f "$djgpp_cxx")")/CWSDPMI.EXE" ]; then
    cwsdpmi=$(dirname "$(readlink -f "$djgpp_cxx")")/CWSDPMI.EXE
  fi
fi
[ -n "$cwsdpmi" ] || fail "no CWSDPMI.EXE beside $prog (nor beside the DJGPP compiler)"

# The command tail as DOS passes it: a blank and the arguments, quoted
# where they are empty or hold blanks (DJGPP's start-up code unquotes them).
tail=
for a in "$@"; do
  if [[ $a == *[!\ -~]* || $a == *[\"%\<\>\|]* ]]; then
    fail "an argument DOS cannot carry: $(printf %q "$a")"
  fi
  if [[ -z $a || $a == *' '* ]]; then a="\"$a\""; fi
  tail+=" $a"
done
[ "${#tail}" -le 126 ] || fail "a command line of ${#tail} characters; DOS carries 126"

sets=()
while IFS= read -r -d '' kv; do
  name=${kv%%=*}
  value=${kv#*=}
  case $name in
    ORVANTIS_TEST_* | ORVANTIS_DOSBOX_*) continue ;;
    ORVANTIS_* | TZ) ;;
    *) continue ;;
  esac
  [[ $name =~ ^[A-Z0-9_]+$ ]] || fail "a variable name DOS would change: $name"
  if [[ $value == *[!\ -~]* || $value == *[%\<\>\|]* || $value == *' ' ]]; then
    fail "a value DOS cannot carry: $name=$(printf %q "$value")"
  fi
  sets+=("SET $name=$value")
done < <(env -0)

memsize=${ORVANTIS_DOSBOX_MEMSIZE:-16}
[[ $memsize =~ ^[0-9]+$ ]] && [ "$memsize" -ge 1 ] && [ "$memsize" -le 63 ] ||
  fail "ORVANTIS_DOSBOX_MEMSIZE must be 1 to 63 (MB)"
core=${ORVANTIS_DOSBOX_CORE:-dynamic}
cputype=${ORVANTIS_DOSBOX_CPUTYPE:-auto}
cycles=${ORVANTIS_DOSBOX_CYCLES:-fixed 500000}
timeout=${ORVANTIS_DOSBOX_TIMEOUT:-600}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvdosbox.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp "$prog" "$scratch/PROGRAM.EXE"
cp "$cwsdpmi" "$scratch/CWSDPMI.EXE"
: >"$scratch/NOINPUT.TXT"

crlf() { printf '%s\r\n' "$@"; }
{
  crlf '@ECHO OFF' 'SET PATH=C:\'
  for s in "${sets[@]+"${sets[@]}"}"; do crlf "$s"; done
  # A resident DPMI host without a swap file: the memory is DOSBox's alone.
  [ -z "${ORVANTIS_DOSBOX_MEMSIZE:-}" ] || crlf 'C:\CWSDPMI.EXE -p -s- > NUL'
  crlf 'D:' 'CD \'
  crlf "C:\\PROGRAM.EXE$tail < C:\\NOINPUT.TXT > C:\\STDOUT.TXT"
  # DOSBox opens the redirection of an IF line even when the condition is
  # false: appending leaves the status as the last line.
  crlf 'ECHO 0> C:\STATUS.TXT'
  for ((i = 1; i <= 255; i++)); do crlf "IF ERRORLEVEL $i ECHO $i>> C:\\STATUS.TXT"; done
} >"$scratch/RUN.BAT"

sed -e "s/^memsize=.*/memsize=$memsize/" -e "s/^core=.*/core=$core/" \
  -e "s/^cputype=.*/cputype=$cputype/" -e "s/^cycles=.*/cycles=$cycles/" >"$scratch/DOSBOX.CNF" <<'EOF'
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
[cpu]
core=dynamic
cputype=auto
cycles=fixed 500000
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=true
ems=true
umb=true
keyboardlayout=none
[ipx]
ipx=false
EOF

# DOSBox times itself by the monotonic clock, which faketime must leave
# running; its own messages go to a log, and HOME keeps it out of the
# user's files.
status=0
HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy FAKETIME_DONT_FAKE_MONOTONIC=1 \
  timeout "$timeout" dosbox -conf "$scratch/DOSBOX.CNF" \
  -c "mount c \"$scratch\"" -c "mount d \"$board\"" -c 'c:' -c 'call RUN.BAT' -c 'exit' \
  >"$scratch/DOSBOX.LOG" 2>&1 </dev/null &
dosbox=$!
# Stopped itself (a test's time-out), it stops DOSBox too.
trap 'kill "$dosbox" 2>/dev/null; exit 125' TERM INT HUP
wait "$dosbox" || status=$?
trap - TERM INT HUP
[ "$status" -ne 124 ] || fail "DOSBox ran longer than $timeout s and was stopped"

rc=$(tr -d '\r' <"$scratch/STATUS.TXT" 2>/dev/null | sed -n '$p' || true)
if [[ ! $rc =~ ^[0-9]+$ ]] || [ ! -f "$scratch/STDOUT.TXT" ]; then
  tail -n 20 "$scratch/DOSBOX.LOG" >&2 || true
  fail "DOSBox reported no exit status (its status $status)"
fi
cat "$scratch/STDOUT.TXT"
exit "$rc"
