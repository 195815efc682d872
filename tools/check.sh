#!/usr/bin/env bash
# Builds the program with its tests, fuzz replays, benchmark tools and demo
# generator, and runs every test twice: in a plain release build and in a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. On a Debian
# machine, run as root, it first installs what the tests need and is missing.
# It runs each of the other test scripts once, and none of them runs another;
# HACKING.md (Tests) says which script owns which build tree. Each script
# closes with its count line; the last line is the total of them all.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/testlib.sh
. tools/toolchains.sh

needs cmake g++ make libgtest-dev faketime

export ORVANTIS_COUNTS=$scratch/counts
: >"$ORVANTIS_COUNTS"
# check.sh's own count and the total, also when a step stops the run: a
# stop that no count holds is a failure of check.sh's own.
atend() {
  local status=$?
  [ "$status" -eq 0 ] || [ "$failures" -gt 0 ] || [ -n "${scriptfailed:-}" ] ||
    fail "stopped with status $status"
  countline
  awk '{ p += $2; f += $3; s += $4; n = n (n ? ", " : "") $1 }
    END { printf "total: %d passed, %d failed, %d skipped (%s)\n", p, f, s, n }' "$ORVANTIS_COUNTS"
}
# run SCRIPT ARG...: one test script; a failed one ends the run.
run() {
  local before status=0
  before=$(wc -l <"$ORVANTIS_COUNTS")
  "$@" || status=$?
  if [ "$(wc -l <"$ORVANTIS_COUNTS")" -eq "$before" ]; then
    fail "$1 ended (status $status) without its count line"
    status=1
  fi
  [ "$status" -eq 0 ] || { scriptfailed=1; exit 1; }
}

configurenative build
cmake --build build -j "$jobs"
ctests "the tests (build/)" --test-dir build -j "$jobs" --output-on-failure
[ "$failures" -eq 0 ] || exit 1

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE=ON "${checkoptions[@]}" \
  -DORVANTIS_BENCH=OFF
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctests "the tests under ASan and UBSan (build-san/)" --test-dir build-san -j "$jobs" --output-on-failure

# The posting tests toss their packets with CrashMail II; without it they
# check the packets alone, and say so.
have crashmail || skip "the tossing of the posting tests" "no crashmail (Debian: crashmail)"
[ "$failures" -eq 0 ] || exit 1

# The Windows builds, the 64-bit and the 32-bit orvantis.exe, under Wine:
# the whole-program tests of the release build above run on each.
run tools/wintest.sh build

# The DOS build, ORVANTIS.EXE, under DOSBox, the same way.
run tools/dostest.sh build

# The arm64 build under qemu-user the same way, its unit tests too.
run tools/armtest.sh build

# The ZIP archives, in build-dist/, and what a sysop finds in them.
run tools/archives.sh
run tools/archivetest.sh

# What a sysop installs: the Debian packages, the confined service of the
# amd64 one, the plain install, README's recipes as pasted.
deb=build-disttest/orvantis_${version}_$(dpkg --print-architecture 2>/dev/null || echo amd64).deb
run tools/pkgtest.sh
run tools/servicetest.sh "$deb"
run tools/installtest.sh
run tools/recipetest.sh

# What a sysop reads: the guide and its examples run as pasted (with the
# package above), the man page and each archive's own manual, their batch
# files run as pasted (with the archives above).
run tools/guidetest.sh
run tools/manualtest.sh

# The same package on Debian 13, the current stable: its lintian, install,
# enable, upgrade and purge, and the service under that Debian's own systemd
# with README's recipe, which tools/recipetest.sh left beside the package.
run tools/debian13.sh "$deb" build-disttest/debian13-recipe
