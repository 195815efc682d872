# Sourced, not run: where the scripts find the compilers of each target,
# one way for all (tools/wintest.sh, tools/dostest.sh, tools/armtest.sh,
# tools/archives.sh, tools/archivetest.sh, tools/pkgtest.sh, bench/dos.sh,
# bench/arm64.sh), and the settings
# of the Linux build that tools/check.sh and the target scripts share.
#
# Each find function sets the variables it names and returns 0, or sets
# `missing` to one line of what is missing (with its Debian packages) and
# returns 1; the caller decides whether that skips or fails.
#
#   findmingw [i686]
#                Windows: x86_64-w64-mingw32-g++ on PATH, or with i686 the
#                32-bit i686-w64-mingw32-g++. Sets mingw_triple, mingw_cxx,
#                and mingw_toolchain, the build's CMake toolchain file.
#   finddjgpp    DOS: i586-pc-msdosdjgpp-g++ (the triplet of
#                cmake/djgpp.cmake), looked for in this order:
#                  1. $DJGPP_PREFIX/bin when DJGPP_PREFIX is set, and then
#                     there alone: a prefix given is the one used;
#                  2. PATH;
#                  3. /opt/djgpp/bin.
#                and its linker i586-pc-msdosdjgpp-ld beside it or on PATH.
#                Sets djgpp_triple, djgpp_prefix (the directory that holds
#                bin/, for cmake/djgpp.cmake's DJGPP_PREFIX), djgpp_cxx, and
#                djgpp_objdump (beside the compiler, else on PATH; empty when
#                there is none).
#   findaarch64  Linux arm64: aarch64-linux-gnu-g++ on PATH.
#                Sets aarch64_triple, aarch64_cxx, and aarch64_sysroot, the
#                target's libraries for qemu-aarch64 -L.
#
# configurenative DIR configures the Linux build that the tests run from
# (build/ of tools/check.sh) with check.sh's settings, so that the tree is
# the same whichever script made it. checkoptions holds the test options
# that the sanitizer build shares.
#
# nativetests DIR builds DIR's Linux test binary (configuring DIR with
# configurenative first when it has none) for a target's script to run on
# the target's build, and sets targetoptions to the settings of that
# build: release, warnings as errors, and DIR's board name and telephone
# number, which the expected reports depend on.

# The compiler NAME on PATH, as a full path; 1 when there is none.
onpath() { command -v "$1" 2>/dev/null; }

toolchaindir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)

# The triplet that the CMake toolchain file FILE (of cmake/) sets as VAR.
toolchaintriple() {
  sed -n "s/^set($2 \([^ )]*\))\$/\1/p" "$toolchaindir/$1"
}

findmingw() {
  local arch=${1:-x86_64}
  mingw_triple=$arch-w64-mingw32
  mingw_toolchain=cmake/mingw-w64.cmake
  [ "$arch" = x86_64 ] || mingw_toolchain=cmake/mingw-w64-$arch.cmake
  mingw_cxx=$(onpath "$mingw_triple-g++") && return 0
  missing="no cross compiler $mingw_triple-g++ (Debian: mingw-w64 g++-mingw-w64-${arch//_/-})"
  return 1
}

finddjgpp() {
  djgpp_triple=$(toolchaintriple djgpp.cmake ORVANTIS_DJGPP_TRIPLE)
  if [ -z "$djgpp_triple" ]; then
    missing="no ORVANTIS_DJGPP_TRIPLE in $toolchaindir/djgpp.cmake"
    return 1
  fi
  local cxx=$djgpp_triple-g++
  if [ -n "${DJGPP_PREFIX:-}" ]; then
    djgpp_prefix=$DJGPP_PREFIX
    if [ ! -x "$djgpp_prefix/bin/$cxx" ]; then
      missing="no DJGPP compiler $cxx in DJGPP_PREFIX=$DJGPP_PREFIX (its bin/)"
      return 1
    fi
  elif onpath "$cxx" >/dev/null; then
    djgpp_prefix=$(cd "$(dirname "$(onpath "$cxx")")/.." && pwd)
  elif [ -x "/opt/djgpp/bin/$cxx" ]; then
    djgpp_prefix=/opt/djgpp
  else
    missing="no DJGPP compiler $cxx on PATH or in /opt/djgpp/bin (set DJGPP_PREFIX)"
    return 1
  fi
  djgpp_cxx=$djgpp_prefix/bin/$cxx
  if [ ! -x "$djgpp_prefix/bin/$djgpp_triple-ld" ] && ! onpath "$djgpp_triple-ld" >/dev/null; then
    missing="no DJGPP linker $djgpp_triple-ld (Debian: binutils-djgpp)"
    return 1
  fi
  djgpp_objdump=$djgpp_prefix/bin/$djgpp_triple-objdump
  [ -x "$djgpp_objdump" ] || djgpp_objdump=$(onpath "$djgpp_triple-objdump") || djgpp_objdump=
}

findaarch64() {
  aarch64_triple=aarch64-linux-gnu
  aarch64_sysroot=/usr/$aarch64_triple
  aarch64_cxx=$(onpath "$aarch64_triple-g++") && return 0
  missing="no cross compiler $aarch64_triple-g++ (Debian: g++-aarch64-linux-gnu)"
  return 1
}

checkoptions=(-DORVANTIS_TESTS=ON -DORVANTIS_FUZZ=ON -DORVANTIS_DEMO=ON -DORVANTIS_WERROR=ON)
configurenative() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Release "${checkoptions[@]}" -DORVANTIS_BENCH=ON
}

nativetests() {
  [ -x "$1/tests/orvantis_tests" ] || configurenative "$1"
  cmake --build "$1" -j "${jobs:-2}" --target orvantis_tests
  local phone board
  phone=$(sed -n 's/^ORVANTIS_PHONE:[A-Z]*=//p' "$1/CMakeCache.txt")
  board=$(sed -n 's/^ORVANTIS_BOARD:[A-Z]*=//p' "$1/CMakeCache.txt")
  targetoptions=(-DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON
    "-DORVANTIS_PHONE=$phone" "-DORVANTIS_BOARD=$board")
}
