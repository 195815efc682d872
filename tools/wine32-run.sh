#!/usr/bin/env bash
# Runs the 32-bit orvantis.exe under 32-bit Wine, as tools/wintest.sh has
# the test binary do (ORVANTIS_TEST_LAUNCHER), with the date faketime gives
# it as for every other run.
#
#   ORVANTIS_WINE32_TIME64=time64.so tools/wine32-run.sh PROGRAM.EXE [ARG]...
#
# The 32-bit Wine is an i386 Linux process, so under faketime it takes the
# i386 libfaketime (Debian: libfaketime:i386), and two things are mended:
# - the x86-64 faketime shares its start time through a semaphore
#   (FAKETIME_SHARED) that the i386 library would wait on for ever: glibc
#   lays a semaphore out differently on i386 and x86-64. faketime has
#   already turned its date into an offset from the real clock (FAKETIME),
#   which is all the i386 library needs, so the shared one is left out;
# - Wine reads the clock through glibc's calls of a 64-bit time_t, which
#   libfaketime does not fake: ORVANTIS_WINE32_TIME64, built by
#   tools/wintest.sh from tests/time64.cc, hands them to the faked ones.
set -euo pipefail
wine=${ORVANTIS_WINE32:-/usr/lib/wine/wine}
i386faketime=/usr/lib/i386-linux-gnu/faketime/libfaketime.so.1
if [ -n "${FAKETIME:-}" ]; then
  for lib in "$i386faketime" "${ORVANTIS_WINE32_TIME64:-}"; do
    [ -f "$lib" ] || {
      echo "wine32-run.sh: no ${lib:-ORVANTIS_WINE32_TIME64} (libfaketime:i386, and tools/wintest.sh's time64.so)" >&2
      exit 125
    }
  done
  # The faked calls are those of a 32-bit time_t, which ends in 2038: a
  # later date fails the run instead of reaching the program wrong.
  if [ "$(date +%s)" -ge 2147483000 ]; then
    echo "wine32-run.sh: the faked date $(date '+%F %T') is past the 32-bit time_t" >&2
    exit 125
  fi
  exec env -u FAKETIME_SHARED "LD_PRELOAD=$i386faketime $ORVANTIS_WINE32_TIME64" "$wine" "$@"
fi
exec env -u LD_PRELOAD "$wine" "$@"
