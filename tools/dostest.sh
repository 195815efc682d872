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
. tools/toolchains.sh
native=${1:-build}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

skip() {
  if [ "${CI:-}" = true ]; then
    echo "dostest.sh: cannot run the DOS tests in CI: $1" >&2
    exit 1
  fi
  echo "dostest.sh: SKIPPED the DOS tests: $1" >&2
  exit 0
}

finddjgpp || skip "$missing"
command -v dosbox >/dev/null 2>&1 || skip "no dosbox (Debian: dosbox)"
command -v faketime >/dev/null 2>&1 || skip "no faketime"

# The Linux test binary, and the .EXE built with its board name and
# telephone number.
nativetests "$native"
cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake "${targetoptions[@]}" \
  "-DDJGPP_PREFIX=$djgpp_prefix"
cmake --build build-dos -j "$jobs" --target orvantis
exe=$PWD/build-dos/ORVANTIS.EXE
[ -f build-dos/CWSDPMI.EXE ] || skip "no CWSDPMI.EXE in $djgpp_prefix/bin beside the compiler"
echo "ORVANTIS.EXE: $(wc -c <"$exe") bytes"

# Any 586 runs it: the compiler targets no SSE, so the classifier of the
# text readers takes its plain form.
cxx=$(sed -n 's/^DJGPP_CXX:[A-Z]*=//p' build-dos/CMakeCache.txt)
macros=$("$cxx" -std=c++20 -O3 -dM -E -x c++ /dev/null)
if grep -E '#define __(SSE|SSE2|AVX|AVX2|MMX)__ ' <<<"$macros" >&2; then
  echo "dostest.sh: the DOS build targets a processor beyond the 586" >&2
  exit 1
fi

export DJGPP_PREFIX=$djgpp_prefix
launcher=$PWD/tools/dosbox-run.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvdos.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A first run as a new user makes it: redirected, the console text ends its
# lines in one CR LF, and the status comes back.
mkdir "$scratch/board"
status=0
(cd "$scratch/board" && "$launcher" "$exe" >usage.txt 2>"$scratch/first-run.log") || status=$?
if [ "$status" -ne 1 ] || ! grep -q $'^Usage: ORVANTIS logfile\r$' "$scratch/board/usage.txt" ||
  grep -q $'\r\r' "$scratch/board/usage.txt"; then
  echo "dostest.sh: the first run of ORVANTIS.EXE under DOSBox went wrong (status $status):" >&2
  cat -A "$scratch/board/usage.txt" >&2 || true
  cat "$scratch/first-run.log" >&2 || true
  exit 1
fi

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
  echo "dostest.sh: ORVANTIS.EXE did not clear the screen as it should; the screen after it:" >&2
  cat "$shot/CLEARED.TXT" "$shot/KEPT.TXT" >&2 || true
  exit 1
fi
echo "ORVANTIS.EXE clears the screen in the colours under the cursor; --help clears nothing"

# The whole-program cases (label "program", tests/CMakeLists.txt) only:
# the unit tests run the Linux code in-process.
export ORVANTIS_TEST_BIN=$exe ORVANTIS_TEST_LAUNCHER=$launcher
export ORVANTIS_TEST_TARGET=dos
ctest --test-dir "$native" -j "$jobs" --output-on-failure -L program
