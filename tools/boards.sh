# shellcheck shell=bash
# Sourced, not run, after tools/testlib.sh: what the tests of what a sysop
# installs (tools/pkgtest.sh, servicetest.sh, installtest.sh,
# recipetest.sh) and reads (guidetest.sh, manualtest.sh) share: their
# build, demo boards to run on, and README's recipes read as a sysop
# pastes them.
#
#   distbuild          configures and builds build-disttest/ (release, the
#                      demo board generator, warnings as errors), the same
#                      whichever of the scripts makes it
#   docbuild           the same in build-doctest/, the texts' tests' own
#                      tree, and makes it the build the helpers below use
#   newboard DIR       a demo board whose log ends today
#   totals REPORT      the report's incoming and outgoing totals added
#   samereports DIR    DIR holds the reports of a run of build-disttest's
#                      program on a fresh board, byte for byte
#   readmeblock FIRST  the indented block of README.md whose first line is
#                      FIRST (without the indent), indent taken off
#   readmeline PREFIX  the first indented line of README.md starting with PREFIX
#   cronline plain|toss  README's cron line of the weekly job, or the one
#                      with the toss behind it
#   dropin             the path of README's drop-in for the service
#                      (/etc/systemd/system/orvantis.service.d/NAME.conf)
#   postcfg INBOUND    examples/ORVPOST.CFG with Inbound INBOUND, as README
#                      says to make it
#   tossboard DIR [USER]  a demo board that posts into DIR/local, with the
#                      toss recipe's CrashMail settings and directories
#   tossed DIR WHAT    the run's packets are tossed into the board's bases
root=$PWD
build=build-disttest

distbuild() {
  [ -n "${distbuilt:-}" ] && return 0
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON -DORVANTIS_DEMO=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  distbuilt=1
}

docbuild() {
  build=build-doctest
  { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON -DORVANTIS_DEMO=ON &&
    cmake --build "$build" -j "$jobs"; } >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log" >&2; fatal "the build of $build/"; }
}

newboard() {
  mkdir -p "$1"
  cp demo/ORVANTIS.CFG "$1/"
  (cd "$1" && "$root/$build/demo/mkboard" "$root/demo/areas.txt" >/dev/null)
}

samereports() {
  if [ ! -d "$scratch/reference" ]; then
    newboard "$scratch/reference"
    (cd "$scratch/reference" && ORVANTIS_BOARD= ORVANTIS_PHONE= "$root/$build/orvantis" EZYMAIL.LOG >console.txt)
  fi
  local r n=0
  for r in "$scratch"/reference/*ECHO.TXT; do
    n=$((n + 1))
    cmp -s "$r" "$1/$(basename "$r")" || return 1
  done
  [ "$n" -gt 0 ]
}

totals() {
  tr -d '\r' <"$1" | sed -n 's/.*Total number of \(Incoming\|Outgoing\) Messages : *\([0-9]*\).*/\2/p' |
    awk '{ n += $1 } END { print n + 0 }'
}

# --- README's recipes ------------------------------------------------------
# The recipes of README's Running every week and Posting, as written there,
# for a board in /bbs/ezy: the cron lines, CrashMail II's settings (the
# block that names its own file, written where the toss's SETTINGS says),
# the line that makes its directories, the drop-in of the service.
# (FIRST goes through the environment: awk -v would take the backslashes of
# a DOS path for escapes.)
readmeblock() {
  first="    $1" awk '$0 == ENVIRON["first"] { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' README.md
}
readmeline() { grep -F -- "    $1" README.md | head -n 1 | sed 's/^    //'; }
cronline() {
  local toss=-v
  [ "$1" = toss ] && toss=
  grep -E '^    [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' README.md | grep $toss crashmail | head -n 1 |
    sed 's/^    //'
}
dropin() {
  grep -m 1 -E '^    # /etc/systemd/system/orvantis\.service\.d/[^ /]+\.conf$' README.md | sed 's/^    # //'
}
postcfg() { tr -d '\r' <examples/ORVPOST.CFG | sed "s|^Inbound .*|Inbound  $1|" | dostext; }

tossboard_path=/bbs/ezy
tossboard() {
  local dir=$1 user=${2:-} line settings block
  newboard "$dir"
  [ -z "$user" ] || chmod 777 "$dir"
  postcfg "$tossboard_path/local" | sed "s|$tossboard_path|$dir|g" >"$dir/ORVPOST.CFG"
  line=$(cronline toss)
  settings=$(printf '%s' "$line" | sed -n 's/.* SETTINGS \([^ ]*\) .*/\1/p')
  block=$(readmeblock "; $settings: CrashMail II tosses what ORVANTIS posts")
  [ -n "$settings" ] && [ -n "$block" ] ||
    { fail "README's toss recipe: no crashmail settings named with SETTINGS (${settings:-none})"; return 1; }
  printf '%s\n' "$block" | sed "s|$tossboard_path|$dir|g" >"${settings//"$tossboard_path"/"$dir"}"
  line=$(readmeline "mkdir -p $tossboard_path/")
  [ -n "$line" ] || { fail "README's toss recipe: no mkdir line"; return 1; }
  line=${line//"$tossboard_path"/"$dir"}
  if [ -n "$user" ]; then (cd / && runuser -u "$user" -- sh -c "$line"); else sh -c "$line"; fi ||
    fail "README's toss recipe: $line"
}

# tossed: the packets are gone from DIR/local and their messages are in the
# JAM bases of WN.STATS and FIDO.STATS, the log says no error.
tossed() {
  local dir=$1 what=$2 base
  local title=" Echomail Statistics for "
  if [ -n "$(ls -A "$dir/local" 2>/dev/null)" ] || [ ! -d "$dir/local" ]; then
    fail "$what: the packets were not tossed: $(ls "$dir/local" 2>&1 | tr '\n' ' ')"
    return 0
  fi
  for base in wnstats fidostats; do
    grep -qF 'Weekly echomail statistics' "$dir/msgbase/$base.jhr" 2>/dev/null &&
      grep -qaF "$title" "$dir/msgbase/$base.jdt" ||
      { fail "$what: no message in the base $base"; return 0; }
  done
  if grep '^%' "$dir/crashmail.log"; then fail "$what: crashmail's log has errors"; return 0; fi
  ok "$what: the posted packets tossed into WN.STATS and FIDO.STATS by crashmail"
}
