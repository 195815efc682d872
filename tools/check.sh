#!/usr/bin/env bash
# Builds the program with its tests, fuzz replays, benchmark tools and demo
# generator, and runs every test twice: in a plain release build and in a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. On a Debian
# machine, run as root, it first installs what the tests need and is missing.
# It runs each of the other test scripts once, and none of them runs another;
# README.md (Tests) says which script owns which build tree.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/toolchains.sh
jobs=$(nproc 2>/dev/null || echo 2)

needs cmake g++ make libgtest-dev faketime

configurenative build
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE=ON "${checkoptions[@]}" \
  -DORVANTIS_BENCH=OFF
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-san -j "$jobs" --output-on-failure

# The posting tests toss their packets with CrashMail II; without it they
# check the packets alone, and say so.
if ! command -v crashmail >/dev/null 2>&1; then
  echo "check.sh: SKIPPED the tossing of the posting tests: no crashmail (Debian: crashmail)" >&2
fi

# The Windows build, orvantis.exe, under Wine: the whole-program tests of the
# release build above run on it. Without the MinGW-w64 cross compiler or
# Wine, tools/wintest.sh says that it skipped them.
tools/wintest.sh build

# The DOS build, ORVANTIS.EXE, under DOSBox, the same way. Without a DJGPP
# compiler or DOSBox, tools/dostest.sh says that it skipped them (in CI,
# CI=true, it fails instead).
tools/dostest.sh build

# The arm64 build under qemu-user the same way, its unit tests too.
tools/armtest.sh build

# The ZIP archives, in build-dist/ (with zip and groff; without them
# tools/disttest.sh says that it skipped the archives).
if command -v zip >/dev/null 2>&1 && command -v groff >/dev/null 2>&1; then
  tools/archives.sh
fi

# What a sysop installs: the Debian package, the plain install and the cron
# line of README.md, the ZIP archives just made. Without their tools
# (lintian, dpkg-dev, zip, unzip, groff) it says that it skipped them.
tools/disttest.sh

# What a sysop reads: the guide, its examples run as pasted, the man page
# and each archive's own manual (with the package and the archives above).
tools/doctest.sh

# The same package on Debian 13, the current stable: its lintian, install,
# enable, upgrade and purge, and the service under that Debian's own systemd
# with README's recipe, which tools/disttest.sh left beside the package.
# Without root, mmdebstrap or the package it says that it skipped (in CI it
# fails instead).
status=0
tools/debian13.sh "build-disttest/orvantis_$(sed -n 's/^project(orvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)_$(dpkg --print-architecture 2>/dev/null || echo amd64).deb" \
  build-disttest/debian13-recipe || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
