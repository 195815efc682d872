#!/usr/bin/env bash
# Runs the 32-bit orvantis.exe under 32-bit Wine, as tools/wintest.sh has
# the test binary do (ORVANTIS_TEST_LAUNCHER), with the date faketime gives
# it as for every other run.
#
#   ORVANTIS_WINE32_TIME64=time64.so tools/wine32-run.sh PROGRAM.EXE [ARG]...
#
# The 32-bit Wine is an i386 Linux program, which libfaketime does not
# serve: the x86-64 library cannot enter it, and the i386 one (Debian:
# libfaketime:i386) waits for ever on the semaphore that the x86-64
# faketime shares its start time through (FAKETIME_SHARED; glibc lays a
# semaphore out differently on i386 and x86-64), and fakes none of the
# calls of a 64-bit time_t that this Wine reads the clock with. So under
# faketime the Wine gets ORVANTIS_WINE32_TIME64 preloaded in its place
# (tests/time64.cc, built by tools/wintest.sh), which moves those calls by
# the offset that faketime has made of its date (FAKETIME).
set -euo pipefail
wine=${ORVANTIS_WINE32:-/usr/lib/wine/wine}
if [ -n "${FAKETIME:-}" ]; then
  [ -f "${ORVANTIS_WINE32_TIME64:-}" ] || {
    echo "wine32-run.sh: no ORVANTIS_WINE32_TIME64 (tools/wintest.sh builds it from tests/time64.cc)" >&2
    exit 125
  }
  exec env -u FAKETIME_SHARED "LD_PRELOAD=$ORVANTIS_WINE32_TIME64" "$wine" "$@"
fi
exec env -u LD_PRELOAD "$wine" "$@"
