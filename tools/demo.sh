#!/usr/bin/env bash
# Builds ORVANTIS and the demo board generator, makes a fresh demo board in
# demo/run/ whose Ezymail log ends today, runs ORVANTIS there and shows the
# reports. On a Debian machine, run as root, it first installs what the build
# needs and is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/testlib.sh

needs cmake g++ make

# A build of its own: the program and the generator, nothing that needs
# GoogleTest.
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DORVANTIS_DEMO=ON
cmake --build build-demo -j "$jobs" --target orvantis mkboard

rm -rf demo/run
mkdir -p demo/run
cp demo/ORVANTIS.CFG demo/run/
cd demo/run
../../build-demo/demo/mkboard ../areas.txt
ORVANTIS_BOARD="Quillhouse Demo BBS" ../../build-demo/orvantis EZYMAIL.LOG

for report in *ECHO.TXT; do
  printf '\n==================== demo/run/%s ====================\n' "$report"
  # The reports are DOS text; show them without their CRs.
  sed 's/\r$//' "$report"
done
