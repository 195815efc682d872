#!/usr/bin/env bash
# Benchmark of the arm64 build under qemu-user (qemu-aarch64, standing in
# for an arm64 machine such as a Raspberry Pi: its figures are qemu's, not
# the hardware's): the arm64 orvantis against the plain word count of
# bench/wordcount.cc built for arm64 with the same compiler at -O2, by
# turns, on two generated logs of the same size:
#   (w) a log of 70 days, of which the last week (a tenth) is counted
#   (i) the whole log inside the week, in short lines
#   (hw) a busy hub's log of 70 days (bench/genlog --hub), its last week counted
#   (hi) a busy hub's log wholly inside the week
# each with a board of as many areas as tags (400; 2400 for the hub's). The reports of every arm64 run must be
# those of the Linux x86-64 run, byte for byte.
#
# Usage: bench/arm64.sh [size]    bytes, or with k or M (powers of 1000);
#                                 default 100M
# Environment: BENCH_RUNS  runs of each timing, the best counts (default 3)
# Needs the builds of tools/armtest.sh's compiler and bench/run.sh:
# build-arm64-bench/ (orvantis, bench/wordcount for arm64) and build-bench/
# (orvantis, bench/genlog, bench/genareas); it makes them when missing.
set -euo pipefail
size=${1:-100M}
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
have qemu-aarch64 || die "no qemu-aarch64 (Debian: qemu-user)"
findaarch64 || die "$missing"
arm=$root/build-arm64-bench
if [ ! -x "$arm/orvantis" ] || [ ! -x "$arm/bench/wordcount" ]; then
  cmake -S "$root" -B "$arm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVANTIS_BENCH=ON >/dev/null
  cmake --build "$arm" -j "$jobs" --target orvantis wordcount >/dev/null
fi
linuxbuild
qemu=(qemu-aarch64 -L "$aarch64_sysroot")

s() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }

printf '%-48s %9s %16s %16s %12s\n' case log "word count s" "orvantis s" "count/orv"
for c in w i hw hi; do
  board=$scratch/$c
  mkdir "$board"
  tags=400
  case $c in
    w) opts=(--days 70) text="the last week of 70 days counted" ;;
    i) opts=(--in-window --short-lines) text="the whole log inside the week, short lines" ;;
    hw) opts=(--days 70 --hub) tags=2400 text="a busy hub's log, the last week of 70 days" ;;
    hi) opts=(--in-window --hub) tags=2400 text="a busy hub's log inside the week" ;;
  esac
  "$root/build-bench/bench/genlog" --size "$size" "${opts[@]}" --tags "$tags" --end "$end" "$board/EZYMAIL.LOG"
  "$root/build-bench/bench/genareas" --areas "$tags" "$board" >/dev/null
  bytes=$(wc -c <"$board/EZYMAIL.LOG")
  (cd "$board" && "$linux" EZYMAIL.LOG >/dev/null)
  mkdir "$scratch/want"
  mv "$board"/*ECHO.TXT "$scratch/want/"
  pushd "$board" >/dev/null
  best_count='' best_orv=''
  for ((r = 0; r < runs; r++)); do
    time_us "${qemu[@]}" "$arm/bench/wordcount" EZYMAIL.LOG
    if [ -z "$best_count" ] || [ "$us" -lt "$best_count" ]; then best_count=$us; fi
    time_us "${qemu[@]}" "$arm/orvantis" EZYMAIL.LOG
    if [ -z "$best_orv" ] || [ "$us" -lt "$best_orv" ]; then best_orv=$us; fi
  done
  popd >/dev/null
  for f in "$scratch"/want/*; do
    cmp -s "$f" "$board/$(basename "$f")" || die "($c) $(basename "$f") differs from the x86-64 run's"
  done
  rm -rf "$scratch/want" "$board"
  printf '%-48s %9s %16s %16s %12s\n' "($c) $text" "$((bytes / 1000000)) MB" "$(s "$best_count")" \
    "$(s "$best_orv")" "$(awk -v a="$best_count" -v b="$best_orv" 'BEGIN { printf "%.2f", a / b }')"
done
echo
echo "(best of $runs runs by turns, wall time under qemu-aarch64, qemu's start included; the"
echo " reports of every arm64 run were those of the x86-64 run, byte for byte)"
