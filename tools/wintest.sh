#!/usr/bin/env bash
# The Windows builds under Wine: cross-builds orvantis.exe for 64-bit
# Windows (build-win/) and for 32-bit Windows (build-win32/, the one the
# Windows ZIP carries) and runs the whole-program tests of a Linux build on
# each: the golden cases, the usage and open-error cases, the names as
# given, and the hostile cases.
#
#   tools/wintest.sh [linux-build-dir]     # default build/
#
# The Linux build's test binary drives the runs; ORVANTIS_TEST_BIN and
# ORVANTIS_TEST_LAUNCHER point it at orvantis.exe and Wine's loader: the
# 64-bit one, or for the 32-bit build tools/wine32-run.sh, which starts the
# 32-bit Wine with the date the tests give it. Wine gets a fresh prefix for
# each build in a scratch directory (WINEDEBUG=-all; WINEARCH=win32 for the
# 32-bit one), and one persistent wineserver serves every run of a build, so
# that a case costs a fraction of a second instead of a Wine start. The
# tests compare standard output only: what Wine prints on standard error
# stays out of the comparison.
#
# Without a cross compiler or Wine the script says that it skipped that
# build's tests and exits 0; in CI (CI=true) that is a failure. Debian
# packages: mingw-w64, g++-mingw-w64-x86-64, wine64, faketime; for the
# 32-bit build g++-mingw-w64-i686 and wine32:i386 (with the i386
# architecture added: dpkg --add-architecture i386), and the host's g++
# builds tests/time64.cc for i386 (-m32), which gives that Wine its date.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
native=${1:-build}
capjobs 8

# The loader and server of each Wine, or why it cannot run.
# Debian's wine64 puts its loader here, not on PATH.
wine64=${ORVANTIS_WINE:-/usr/lib/wine/wine64}
[ -x "$wine64" ] || wine64=$(command -v wine64 2>/dev/null || true)
wineserver64=/usr/lib/wine/wineserver64
[ -x "$wineserver64" ] || wineserver64=$(command -v wineserver 2>/dev/null || true)
# Debian's wine32:i386; tools/wine32-run.sh starts its loader.
wine32=${ORVANTIS_WINE32:-/usr/lib/wine/wine}
wineserver32=/usr/lib/wine/wineserver32
[ -x "$wineserver32" ] || wineserver32=$(command -v wineserver 2>/dev/null || true)
# winemissing LOADER SERVER PACKAGE BITS prints what is missing, if anything.
winemissing() {
  local loader=$1 server=$2 package=$3 bits=$4
  if [ -z "$loader" ] || [ ! -x "$loader" ]; then
    echo "no Wine loader ${loader:-wine} (Debian: $package)"
  elif [ "$(od -An -j 4 -N 1 -t u1 "$loader" | tr -d ' ')" != "$((bits / 32))" ]; then
    # The byte after ELF's magic: 1 for a 32-bit program, 2 for a 64-bit.
    echo "no $bits-bit Wine loader: $loader is not one (Debian: $package)"
  elif [ -z "$server" ] || [ ! -x "$server" ]; then
    echo "no wineserver (Debian: $package)"
  fi
}

# The servers started, "PREFIX:SERVER" and, for the user nobody's,
# "PREFIX:SERVER:nobody"; each is stopped at the end.
servers=()
atend() {
  local s prefix server
  for s in "${servers[@]}"; do
    prefix=${s%%:*} server=${s#*:}
    if [[ "$server" == *:nobody ]]; then
      asnobody env "WINEPREFIX=$prefix" "${server%:nobody}" -k >/dev/null 2>&1 || true
    else
      WINEPREFIX=$prefix "$server" -k >/dev/null 2>&1 || true
    fi
  done
}
trap 'exit 130' INT TERM
asnobody() { setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)" --clear-groups -- "$@"; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the bytes of the command line and the environment into UTF-16
# by the locale's character set: in a UTF-8 locale names beyond ASCII reach
# the program as they are given (in the C locale Wine garbles them).
export LC_ALL=C.UTF-8

# wintarget ARCH BUILD-DIR LOADER SERVER LAUNCHER: builds orvantis.exe for
# ARCH (x86_64, i686) in BUILD-DIR with the Linux test binary's board name
# and telephone number, checks it, and runs the whole-program tests on it
# under Wine: LOADER makes the prefix, LAUNCHER runs the cases.
wintarget() {
  local arch=$1 dir=$2 loader=$3 server=$4 launcher=$5
  cmake -S . -B "$dir" "-DCMAKE_TOOLCHAIN_FILE=$mingw_toolchain" "${targetoptions[@]}"
  cmake --build "$dir" -j "$jobs" --target orvantis
  local exe=$PWD/$dir/orvantis.exe
  local format=pei-x86-64
  [ "$arch" = x86_64 ] || format=pei-i386
  "$mingw_triple-objdump" -f "$exe" | grep -q "file format $format\$" ||
    fatal "$dir/orvantis.exe is not $format"
  ok "$dir/orvantis.exe is $format"

  # The program must be self-contained: Windows' own DLLs only.
  local dlls dll
  dlls=$("$mingw_triple-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
  echo "$dir/orvantis.exe ($format) imports: $dlls"
  for dll in $dlls; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll) ;;
      *) fatal "$dir/orvantis.exe needs $dll, which Windows does not have" ;;
    esac
  done
  ok "$dir/orvantis.exe imports Windows' own DLLs only"

  # Windows keeps the stack aligned to 16 bytes only: an aligned move of a
  # 32-byte AVX register to or from the stack would fault.
  if "$mingw_triple-objdump" -d "$exe" |
    grep -E 'vmov(aps|apd|dqa)[[:space:]].*%ymm' | grep -E '\(%[re][sb]p' >&2; then
    fatal "$dir/orvantis.exe moves AVX registers to or from the stack with aligned moves"
  fi
  ok "$dir/orvantis.exe moves no AVX register to or from the stack with an aligned move"

  export WINEPREFIX=$scratch/prefix-$arch
  export WINEARCH=win64
  [ "$arch" = x86_64 ] || WINEARCH=win32
  mkdir "$WINEPREFIX"
  # One server for the whole run (-p: it stays when the last program ends).
  servers+=("$WINEPREFIX:$server")
  "$server" -p
  # The first start makes the prefix and starts Wine's own services. It runs
  # without faketime and with its output away from any pipe of the tests, so
  # that the services it leaves running hold neither. It is also the check
  # of a new user: redirected, the console text ends its lines in one CR LF.
  firstrun "$dir/orvantis.exe under Wine" "$loader" "$exe"

  # Run as root (as in CI), the cases in which Windows must refuse a file
  # run as the user nobody (rununprivileged, tests/testutil.h). Wine takes
  # a prefix only from its owner: that user gets one of its own, made by a
  # first start as above, with a server of its own.
  unset ORVANTIS_TEST_NOBODY_ENV
  if [ "$(id -u)" -eq 0 ]; then
    local nobodydir=$scratch/nobody-$arch status=0
    mkdir -p "$nobodydir/prefix"
    chown -R "$(id -u nobody):$(id -g nobody)" "$nobodydir"
    chmod 755 "$scratch"
    local nobodyenv="HOME=$nobodydir WINEPREFIX=$nobodydir/prefix WINEARCH=$WINEARCH"
    servers+=("$nobodydir/prefix:$server:nobody")
    # shellcheck disable=SC2086
    asnobody env $nobodyenv "$server" -p
    # shellcheck disable=SC2086
    (cd "$nobodydir" && asnobody env $nobodyenv "$loader" "$exe" >"$nobodydir/usage.txt" \
      2>"$nobodydir/first-start.log" </dev/null) || status=$?
    if [ "$status" -ne 1 ]; then
      tail -n 20 "$nobodydir/first-start.log" >&2 || true
      fatal "the first run of $dir/orvantis.exe under Wine as nobody went wrong (status $status)"
    fi
    export ORVANTIS_TEST_NOBODY_ENV=$nobodyenv
  fi

  # The whole-program cases (label "program", tests/CMakeLists.txt) only:
  # the unit tests run the Linux code in-process.
  ORVANTIS_TEST_BIN=$exe ORVANTIS_TEST_LAUNCHER=$launcher ORVANTIS_TEST_TARGET=windows \
    ctests "the whole-program cases on $dir/orvantis.exe ($format) under $(basename "$launcher")" \
    --test-dir "$native" -j "$jobs" --output-on-failure -L program
}

have faketime || skipall "the Windows tests" "no faketime (Debian: faketime)"
# The Linux test binary first: both builds take its settings.
nativetests "$native"

# 64-bit Windows.
if ! findmingw; then
  skip "the 64-bit Windows tests" "$missing"
elif why=$(winemissing "$wine64" "$wineserver64" wine64 64) && [ -n "$why" ]; then
  skip "the 64-bit Windows tests" "$why"
else
  wintarget x86_64 build-win "$wine64" "$wineserver64" "$wine64"
fi

# 32-bit Windows: the program of the ZIP.
if ! findmingw i686; then
  skip "the 32-bit Windows tests" "$missing"
elif why=$(winemissing "$wine32" "$wineserver32" wine32:i386 32) && [ -n "$why" ]; then
  skip "the 32-bit Windows tests" "$why"
elif ! mkdir -p build-win32 || ! "${CXX:-g++}" -m32 -shared -fPIC -nostdlib -O2 -fno-exceptions \
  -fno-rtti -fno-threadsafe-statics -Wall -Wextra -Wpedantic -Werror -o build-win32/time64.so \
  tests/time64.cc; then
  skip "the 32-bit Windows tests" "${CXX:-g++} -m32 cannot build tests/time64.cc, which gives 32-bit Wine its date"
else
  export ORVANTIS_WINE32_TIME64=$PWD/build-win32/time64.so ORVANTIS_WINE32=$wine32
  wintarget i686 build-win32 "$wine32" "$wineserver32" "$PWD/tools/wine32-run.sh"
fi
finish
