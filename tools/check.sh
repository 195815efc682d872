#!/usr/bin/env bash
# Builds the program with its tests, fuzz replays, benchmark tools and demo
# generator, and runs every test twice: in a plain release build and in a
# build under AddressSanitizer and UndefinedBehaviorSanitizer. On a Debian
# machine, run as root, it first installs what the tests need and is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
jobs=$(nproc 2>/dev/null || echo 2)

needs cmake g++ make libgtest-dev faketime

all=(-DORVANTIS_TESTS=ON -DORVANTIS_FUZZ=ON -DORVANTIS_DEMO=ON -DORVANTIS_WERROR=ON)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${all[@]}" -DORVANTIS_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTIS_SANITIZE=ON "${all[@]}" \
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

# What a sysop installs: the Debian package, the plain install and the cron
# line of README.md, the ZIP archives. Without their tools (lintian,
# dpkg-dev, zip, unzip, groff) it says that it skipped them.
tools/disttest.sh
