#!/usr/bin/env bash
# The Windows build under Wine: cross-builds orvantis.exe (build-win/) and
# runs the whole-program tests of a Linux build on it: the golden cases, the
# usage and open-error cases, the names as given, and the hostile cases.
#
#   tools/wintest.sh [linux-build-dir]     # default build/
#
# The Linux build's test binary drives the runs; ORVANTIS_TEST_BIN and
# ORVANTIS_TEST_LAUNCHER point it at orvantis.exe and Wine's loader. Wine
# gets a fresh prefix in a scratch directory (WINEDEBUG=-all), and one
# persistent wineserver serves every run, so that a case costs a fraction
# of a second instead of a Wine start. The tests compare standard output
# only: what Wine prints on standard error stays out of the comparison.
#
# Without the cross compiler or Wine the script says that it skipped the
# Windows tests and exits 0; in CI (CI=true) that is a failure. Debian
# packages: mingw-w64, g++-mingw-w64-x86-64, wine64.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
native=${1:-build}
capjobs 8

what="the Windows tests"
findmingw || skipall "$what" "$missing"
# Debian's wine64 puts its loader here, not on PATH.
wine=${ORVANTIS_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 2>/dev/null || true)
[ -n "$wine" ] && [ -x "$wine" ] || skipall "$what" "no Wine loader wine64 (Debian: wine64)"
wineserver=/usr/lib/wine/wineserver64
[ -x "$wineserver" ] || wineserver=$(command -v wineserver 2>/dev/null || true)
[ -n "$wineserver" ] && [ -x "$wineserver" ] || skipall "$what" "no wineserver (Debian: wine64)"
have faketime || skipall "$what" "no faketime"

# The Linux test binary, and the .exe built with its board name and
# telephone number.
nativetests "$native"
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake "${targetoptions[@]}"
cmake --build build-win -j "$jobs" --target orvantis
exe=$PWD/build-win/orvantis.exe

# The program must be self-contained: Windows' own DLLs only.
dlls=$("$mingw_triple-objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
echo "orvantis.exe imports: $dlls"
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | shell32.dll | user32.dll | advapi32.dll) ;;
    *) fatal "orvantis.exe needs $dll, which Windows does not have" ;;
  esac
done
ok "orvantis.exe imports Windows' own DLLs only"

# Windows keeps the stack aligned to 16 bytes only: an aligned move of a
# 32-byte AVX register to or from the stack would fault.
if "$mingw_triple-objdump" -d "$exe" |
  grep -E 'vmov(aps|apd|dqa)[[:space:]].*%ymm' | grep -E '\(%r[sb]p' >&2; then
  fatal "orvantis.exe moves AVX registers to or from the stack with aligned moves"
fi
ok "orvantis.exe moves no AVX register to or from the stack with an aligned move"

export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns the bytes of the command line and the environment into UTF-16
# by the locale's character set: in a UTF-8 locale names beyond ASCII reach
# the program as they are given (in the C locale Wine garbles them).
export LC_ALL=C.UTF-8
mkdir "$WINEPREFIX"
nobodydir=
atend() {
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$nobodydir" ]; then
    "${asnobody[@]}" "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$nobodydir"
  fi
}
trap 'exit 130' INT TERM

# One server for the whole run (-p: it stays when the last program ends).
"$wineserver" -p
# The first start makes the prefix and starts Wine's own services. It runs
# without faketime and with its output away from any pipe of the tests, so
# that the services it leaves running hold neither. It is also the check of
# a new user: redirected, the console text ends its lines in one CR LF.
firstrun "orvantis.exe under Wine" "$wine" "$exe"

# Run as root (as in CI), the cases in which Windows must refuse a file run
# as the user nobody (rununprivileged, tests/testutil.h). Wine takes a
# prefix only from its owner: that user gets one of its own, made by a first
# start as above, with a server of its own.
if [ "$(id -u)" -eq 0 ]; then
  nobodydir=$(mktemp -d "${TMPDIR:-/tmp}/orvwine-nobody.XXXXXX")
  mkdir "$nobodydir/prefix"
  chown -R "$(id -u nobody):$(id -g nobody)" "$nobodydir"
  nobodyenv="HOME=$nobodydir WINEPREFIX=$nobodydir/prefix"
  # shellcheck disable=SC2206
  asnobody=(setpriv "--reuid=$(id -u nobody)" "--regid=$(id -g nobody)" --clear-groups -- env $nobodyenv)
  "${asnobody[@]}" "$wineserver" -p
  status=0
  (cd "$nobodydir" && "${asnobody[@]}" "$wine" "$exe" >"$nobodydir/usage.txt" \
    2>"$nobodydir/first-start.log" </dev/null) || status=$?
  if [ "$status" -ne 1 ]; then
    tail -n 20 "$nobodydir/first-start.log" >&2 || true
    fatal "the first run of orvantis.exe under Wine as nobody went wrong (status $status)"
  fi
  export ORVANTIS_TEST_NOBODY_ENV=$nobodyenv
fi

# The whole-program cases (label "program", tests/CMakeLists.txt) only:
# the unit tests run the Linux code in-process.
export ORVANTIS_TEST_BIN=$exe ORVANTIS_TEST_LAUNCHER=$wine ORVANTIS_TEST_TARGET=windows
ctests "the whole-program cases under Wine" --test-dir "$native" -j "$jobs" --output-on-failure -L program
finish
