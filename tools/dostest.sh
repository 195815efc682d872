#!/usr/bin/env bash
# The DOS build under DOSBox: cross-builds ORVANTIS.EXE (build-dos/) with a
# DJGPP GCC and runs the whole-program tests of a Linux build on it: the
# golden cases, the usage and open-error cases, --help and --version, and
# the hostile cases that DOS can carry (the others are skipped, each with
# its reason).
#
#   tools/dostest.sh [linux-build-dir]     # default build/
#
# The Linux build's test binary drives the runs; ORVANTIS_TEST_BIN points
# it at ORVANTIS.EXE and ORVANTIS_TEST_LAUNCHER at tools/dosbox-run.sh,
# which starts DOSBox headless once a run, on the case's directory as D:.
#
# The DJGPP compiler i586-pc-msdosdjgpp-g++ is found as tools/toolchains.sh
# says ($DJGPP_PREFIX/bin, else PATH, else /opt/djgpp/bin). Without it, or
# without dosbox, the script says that it skipped the DOS tests and exits 0;
# in CI (CI=true) that is a failure. Debian packages: dosbox, binutils-djgpp.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
native=${1:-build}
capjobs 8

what="the DOS tests"
finddjgpp || skipall "$what" "$missing"
have dosbox || skipall "$what" "no dosbox (Debian: dosbox)"
have faketime || skipall "$what" "no faketime"

# The Linux test binary, and the .EXE built with its board name and
# telephone number.
nativetests "$native"
cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake "${targetoptions[@]}" \
  "-DDJGPP_PREFIX=$djgpp_prefix"
cmake --build build-dos -j "$jobs" --target orvantis
exe=$PWD/build-dos/ORVANTIS.EXE
[ -f build-dos/CWSDPMI.EXE ] || skipall "$what" "no CWSDPMI.EXE in $djgpp_prefix/bin beside the compiler"
echo "ORVANTIS.EXE: $(wc -c <"$exe") bytes"

# Any 386 runs it. The build's flags target the 386 and no SSE, so the
# text readers take their word form (textmasks.h).
cxx=$djgpp_cxx
# shellcheck disable=SC2046
macros=$("$cxx" -std=c++20 -O3 $(sed -n 's/^CXX_FLAGS = //p' build-dos/CMakeFiles/orvcore.dir/flags.make |
  grep -oE -- '-m(arch|tune)=[^ ]+') -dM -E -x c++ /dev/null)
if grep -E '#define __(i486|i586|i686|pentium|pentiumpro|SSE|SSE2|AVX|AVX2|MMX)__ ' <<<"$macros" >&2; then
  fatal "the DOS build targets a processor beyond the 386"
fi
ok "the DOS build targets the 386, without MMX or SSE"
# The code bears it out: the program's own holds no instruction of the 486
# or later (BSWAP, XADD, CMPXCHG, CPUID, RDTSC, CMOV ...) and no MMX or SSE
# register; the whole ORVANTIS.EXE, DJGPP's libraries (built for the
# Pentium) included, none of the 486 and the 586 but CPUID, which
# libstdc++'s std::random_device runs behind the test of the flag that
# tells a processor has it (the program has no use for it). What runs is
# also tried under DOSBox as a 386, below.
[ -n "$djgpp_objdump" ] || skip "no $djgpp_triple-objdump (Debian: binutils-djgpp)"
objdump=$djgpp_objdump
beyond386='bswap|xadd|cmpxchg|invd|wbinvd|invlpg|rdtsc|rdmsr|wrmsr|rsm'
if "$objdump" -d build-dos/liborvcore.a build-dos/CMakeFiles/orvantis.dir/src/main.cc.obj |
  grep -E $'\t('"$beyond386"'|cpuid|cmov|fcmov|fu?comip?|sysenter|sysexit|rdrand|rdseed|popcnt|lzcnt|tzcnt|movbe)|%x?mm[0-9]' >&2 ||
  "$objdump" -d "$exe" | grep -E $'\t('"$beyond386"')' >&2; then
  fatal "the DOS build's code holds instructions beyond the 386"
fi
ok "the DOS build's code holds no instruction beyond the 386"

export DJGPP_PREFIX=$djgpp_prefix
launcher=$PWD/tools/dosbox-run.sh

# A first run as a new user makes it: redirected, the console text ends its
# lines in one CR LF, and the status comes back.
firstrun "ORVANTIS.EXE under DOSBox" "$launcher" "$exe"

# The screen, seen through tests/dos/screen.cc: a run clears it once at
# start in the colours under the cursor and puts the cursor at the top
# left, though standard output goes to a file; --help clears nothing.
shot=$scratch/screen
mkdir "$shot"
"$cxx" -std=gnu++20 -O2 -s tests/dos/screen.cc -o "$shot/SCREEN.EXE"
cp "$exe" build-dos/CWSDPMI.EXE "$shot/"
printf '%s\r\n' '@ECHO OFF' 'ECHO a line to clear' 'SCREEN.EXE mark' 'ORVANTIS.EXE > OUT.TXT' \
  'SCREEN.EXE dump CLEARED.TXT' 'ECHO a line to keep' 'ORVANTIS.EXE --help > HELP.TXT' \
  'SCREEN.EXE dump KEPT.TXT' >"$shot/RUN.BAT"
HOME=$shot SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox \
  -conf /dev/null -c "mount c \"$shot\"" -c 'c:' -c 'call RUN.BAT' -c 'exit' \
  >"$shot/DOSBOX.LOG" 2>&1 </dev/null || true
{
  echo "cursor 0 0"
  for ((row = 0; row < 25; row++)); do printf '%80s|1E\n' ''; done
} >"$shot/WANT.TXT"
if ! cmp -s "$shot/WANT.TXT" "$shot/CLEARED.TXT" || ! grep -q '^a line to keep' "$shot/KEPT.TXT" ||
  ! grep -q $'^Usage: ORVANTIS logfile\r$' "$shot/OUT.TXT"; then
  echo "the screen after it:" >&2
  cat "$shot/CLEARED.TXT" "$shot/KEPT.TXT" >&2 || true
  fatal "ORVANTIS.EXE did not clear the screen as it should"
fi
ok "ORVANTIS.EXE clears the screen in the colours under the cursor; --help clears nothing"

# The whole-program cases (label "program", tests/CMakeLists.txt) only:
# the unit tests run the Linux code in-process.
export ORVANTIS_TEST_BIN=$exe ORVANTIS_TEST_LAUNCHER=$launcher
export ORVANTIS_TEST_TARGET=dos
ctests "the whole-program cases under DOSBox" --test-dir "$native" -j "$jobs" --output-on-failure -L program

# Once more on a 386: DOSBox's plain core, as a 386, makes any instruction
# of the 486 or later that a run reaches an invalid opcode, which ends it;
# a program with a BSWAP shows that it does.
mkdir "$scratch/i486"
printf '%s\n' '#include <cstdio>' 'int main(int argc, char**) {' \
  '  unsigned x = 0x11223344u + static_cast<unsigned>(argc);' \
  '  __asm__ volatile("bswap %0" : "+r"(x));' '  std::printf("%x\n", x);' '}' >"$scratch/i486/bswap.cc"
"$cxx" -O2 -s "$scratch/i486/bswap.cc" -o "$scratch/i486/BSWAP.EXE"
cp build-dos/CWSDPMI.EXE "$scratch/i486/"
status=0
out=$(cd "$scratch/i486" && "$launcher" BSWAP.EXE 2>/dev/null) || status=$?
out=${out%$'\r'}
as386=0
(cd "$scratch/i486" && ORVANTIS_DOSBOX_CPUTYPE=386 ORVANTIS_DOSBOX_CORE=normal "$launcher" BSWAP.EXE \
  >/dev/null 2>&1) || as386=$?
if [ "$status" -ne 0 ] || [ "$out" != 45332211 ] || [ "$as386" -eq 0 ]; then
  fatal "DOSBox as a 386 does not stop a BSWAP (status $as386; as it is: $status, $out)"
fi
ok "DOSBox as a 386 stops a BSWAP"
ORVANTIS_DOSBOX_CPUTYPE=386 ORVANTIS_DOSBOX_CORE=normal \
  ctests "the same cases under DOSBox as a 386 (cputype=386, core=normal)" \
  --test-dir "$native" -j "$jobs" --output-on-failure -L program
finish
