#!/usr/bin/env bash
# Builds ORVANTIS and the demo board generator, makes a fresh demo board in
# demo/run/ whose Ezymail log ends today, runs ORVANTIS there and shows the
# reports. On a Debian machine, run as root, it first installs what the build
# needs and is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

need=()
for tool in cmake g++ make; do
  command -v "$tool" >/dev/null 2>&1 || need+=("$tool")
done
# build/ is shared with tools/check.sh and configured the same way, and that
# configuration looks for GoogleTest.
gtest=()
if command -v dpkg >/dev/null 2>&1 && ! dpkg -s libgtest-dev >/dev/null 2>&1; then
  gtest=(libgtest-dev)
fi
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  if [ "${#need[@]}" -gt 0 ] || [ "${#gtest[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${need[@]}" "${gtest[@]}"
  fi
elif [ "${#need[@]}" -gt 0 ]; then
  echo "demo.sh: ${need[*]} missing: install them, or run this as root on Debian" >&2
  exit 1
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target orvantis mkboard

rm -rf demo/run
mkdir -p demo/run
cp demo/ORVANTIS.CFG demo/run/
cd demo/run
../../build/demo/mkboard ../areas.txt
ORVANTIS_BOARD="Quillhouse Demo BBS" ../../build/orvantis EZYMAIL.LOG

for report in *ECHO.TXT; do
  printf '\n==================== demo/run/%s ====================\n' "$report"
  # The reports are DOS text; show them without their CRs.
  sed 's/\r$//' "$report"
done
