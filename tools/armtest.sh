#!/usr/bin/env bash
# The arm64 Linux build under qemu-user: cross-builds orvantis and its unit
# tests (build-arm64/) with Debian's aarch64 GCC, runs the unit tests under
# qemu-aarch64, and the whole-program tests of a Linux build on the arm64
# orvantis (ORVANTIS_TEST_BIN), each run through tools/qemu-run.sh
# (ORVANTIS_TEST_LAUNCHER), which gives the guest the date of the host's
# faketime through the guest's own libfaketime.
#
#   tools/armtest.sh [linux-build-dir]     # default build/
#
# Without the cross compiler, qemu-user or the arm64 libraries the script
# says that it skipped the arm64 tests and exits 0; in CI (CI=true) that is
# a failure. Debian packages: g++-aarch64-linux-gnu, qemu-user, and after
# dpkg --add-architecture arm64: libgtest-dev:arm64, libfaketime:arm64.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
native=${1:-build}
capjobs 8

what="the arm64 tests"
findaarch64 || skipall "$what" "$missing"
have qemu-aarch64 || skipall "$what" "no qemu-aarch64 (Debian: qemu-user)"
[ -f /usr/lib/aarch64-linux-gnu/cmake/GTest/GTestConfig.cmake ] ||
  skipall "$what" "no GoogleTest for arm64 (Debian: libgtest-dev:arm64)"
[ -f /usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1 ] ||
  skipall "$what" "no libfaketime for arm64 (Debian: libfaketime:arm64)"
have faketime || skipall "$what" "no faketime"

# The Linux test binary, and the arm64 build with its board name and
# telephone number, which the expected reports depend on.
nativetests "$native"
cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake "${targetoptions[@]}" \
  -DORVANTIS_TESTS=ON
cmake --build build-arm64 -j "$jobs"

# The unit tests in the arm64 test binary; the whole-program cases (label
# "program", tests/CMakeLists.txt) from the Linux test binary, on the arm64
# program. Under qemu-user a file-size limit that a program ignores the
# signal of hangs its write instead of failing it, and a fork() of the
# guest hangs: those cases are left out, and said.
unfit='^(PostReports\.FailuresLeaveNoPartialPacket|NewFiles\.RefusedByTheSystem)$'
echo "armtest.sh: not run under qemu-user: PostReports.FailuresLeaveNoPartialPacket (a file-size limit hangs the write)" >&2
echo "armtest.sh: not run under qemu-user: NewFiles.RefusedByTheSystem (its fork() hangs)" >&2
ctests "the unit tests under qemu-aarch64" --test-dir build-arm64 -j "$jobs" --output-on-failure -LE program \
  -E "$unfit" --timeout 300
export ORVANTIS_TEST_BIN=$PWD/build-arm64/orvantis ORVANTIS_TEST_LAUNCHER=$PWD/tools/qemu-run.sh \
  ORVANTIS_TEST_TARGET=arm64
# A memory limit would bind qemu and its translator, not the program.
limited='^HostileMemory\.'
echo "armtest.sh: not run under qemu-user: HostileMemory.* (a memory limit binds qemu, not the program)" >&2
ctests "the whole-program cases under qemu-aarch64" --test-dir "$native" -j "$jobs" --output-on-failure \
  -L program -E "$limited"
finish
