#!/usr/bin/env bash
# Runs an arm64 Linux program here under qemu-user, as if it ran here: the
# test binary puts it in front of the arm64 orvantis (ORVANTIS_TEST_LAUNCHER,
# see tools/armtest.sh).
#
#   tools/qemu-run.sh PROGRAM [ARG]...
#
# The host's faketime cannot set a guest's clock: qemu's own calls would be
# faked instead. Run under faketime, this script reads the faked time and
# hands it to the guest's own libfaketime (Debian: libfaketime:arm64),
# preloaded into the program only; qemu runs on the real clock.
set -euo pipefail
sysroot=${ORVANTIS_QEMU_SYSROOT:-/usr/aarch64-linux-gnu}
guestfaketime=/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1
args=(-L "$sysroot")
if [ -n "${FAKETIME:-}" ]; then
  [ -f "$guestfaketime" ] || {
    echo "qemu-run.sh: no $guestfaketime (Debian: libfaketime:arm64)" >&2
    exit 125
  }
  args+=(-E "LD_PRELOAD=$guestfaketime" -E "FAKETIME=@$(date '+%Y-%m-%d %H:%M:%S')")
fi
exec env -u LD_PRELOAD -u FAKETIME -u FAKETIME_SHARED qemu-aarch64 "${args[@]}" "$@"
