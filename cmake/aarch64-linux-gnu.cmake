# Cross build for 64-bit ARM Linux (arm64: a Raspberry Pi 3 or later, and
# other arm64 hosts) with Debian's GCC (package g++-aarch64-linux-gnu):
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-arm64
#
# The libraries and headers of the target come from Debian's arm64
# packages (libgtest-dev:arm64 for the unit tests, after dpkg
# --add-architecture arm64), which live beside the host's in the
# multiarch directories. The programs built run here under qemu-user
# (tools/armtest.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ORVANTIS_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER ${ORVANTIS_ARM64_TRIPLE}-g++)
set(CMAKE_C_COMPILER ${ORVANTIS_ARM64_TRIPLE}-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVANTIS_ARM64_TRIPLE})

# Headers and libraries of the target only (the cross compiler's own
# directory and Debian's multiarch ones); programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTIS_ARM64_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test binaries run their cases under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${ORVANTIS_ARM64_TRIPLE})
