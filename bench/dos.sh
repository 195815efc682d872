#!/usr/bin/env bash
# Benchmark of the DOS build: ORVANTIS.EXE under DOSBox (dynamic core, with
# cycles=max and with cycles=fixed 500000) against the Linux build and
# against the plain word count of bench/wordcount.cc built with the same
# DJGPP at -O2 (WORDCNT.EXE, under DOSBox with cycles=fixed 500000, by turns
# with ORVANTIS.EXE), on two generated logs of the same size:
#   (w) a log of 70 days, of which the last week (a tenth) is counted
#   (i) the whole log inside the week, in short lines
#   (hw) a busy hub's log of 70 days (bench/genlog --hub), its last week counted
#   (hi) a busy hub's log wholly inside the week
# each with a board of as many areas as tags (400; 2400 for the hub's). The reports of every DOS run must be
# those of the Linux run, byte for byte. A DOSBox start alone (ORVANTIS
# --version) is timed too: it is part of every DOS figure.
#
# Usage: bench/dos.sh [size]    bytes, or with k or M (powers of 1000);
#                               default 10M
# Environment: BENCH_RUNS  runs of each timing, the best counts (default 3)
# Needs a DOS build of its own, build-bench-dos/ORVANTIS.EXE (DJGPP found as
# tools/toolchains.sh says), and the build of bench/run.sh, build-bench/
# (orvantis, bench/genlog, bench/genareas); it makes them when they are
# missing.
set -euo pipefail
size=${1:-10M}
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
have dosbox || die "no dosbox (Debian: dosbox)"
finddjgpp || die "$missing"
if [ ! -f "$root/build-bench-dos/ORVANTIS.EXE" ]; then
  cmake -S "$root" -B "$root/build-bench-dos" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/djgpp.cmake" \
    -DCMAKE_BUILD_TYPE=Release "-DDJGPP_PREFIX=$djgpp_prefix" >/dev/null
  cmake --build "$root/build-bench-dos" -j "$jobs" --target orvantis >/dev/null
fi
linuxbuild
exe=$root/build-bench-dos/ORVANTIS.EXE
wordcount=$root/build-bench-dos/WORDCNT.EXE
"$djgpp_prefix/bin/$djgpp_triple-g++" -O2 "$root/bench/wordcount.cc" -o "$wordcount"
run=$root/tools/dosbox-run.sh

# best SECONDS-VARIABLE COMMAND...: the best wall time of $runs runs, in
# seconds with three decimals; every run must end with status 0.
best() {
  local var=$1 i us bestus=
  shift
  for ((i = 0; i < runs; i++)); do
    time_us "$@"
    if [ -z "$bestus" ] || [ "$us" -lt "$bestus" ]; then bestus=$us; fi
  done
  printf -v "$var" '%s' "$(awk -v u="$bestus" 'BEGIN { printf "%.3f", u / 1e6 }')"
}

mkdir "$scratch/empty"
pushd "$scratch/empty" >/dev/null
best start "$run" "$exe" --version
popd >/dev/null
echo "DOSBox start and exit (ORVANTIS --version), cycles=fixed 500000: $start s"

printf '\n%-48s %9s %12s %22s %22s %22s\n' case log Linux "DOSBox fixed 500000" "DOSBox cycles=max" \
  "WORDCNT fixed 500000"
for c in w i hw hi; do
  board=$scratch/$c
  mkdir "$board"
  tags=400
  case $c in
    w) days="--days 70" text="the last week of 70 days counted" ;;
    i) days="--in-window --short-lines" text="the whole log inside the week, short lines" ;;
    hw) days="--days 70 --hub" tags=2400 text="a busy hub's log, the last week of 70 days" ;;
    hi) days="--in-window --hub" tags=2400 text="a busy hub's log inside the week" ;;
  esac
  # shellcheck disable=SC2086
  "$root/build-bench/bench/genlog" --size "$size" $days --tags "$tags" --end "$end" "$board/EZYMAIL.LOG"
  "$root/build-bench/bench/genareas" --areas "$tags" "$board" >/dev/null
  bytes=$(wc -c <"$board/EZYMAIL.LOG")
  pushd "$board" >/dev/null
  best tl "$linux" EZYMAIL.LOG
  popd >/dev/null
  mkdir "$scratch/want"
  cp "$board"/*ECHO.TXT "$scratch/want/"
  rm "$board"/*ECHO.TXT
  pushd "$board" >/dev/null
  best tf "$run" "$exe" EZYMAIL.LOG
  best tc "$run" "$wordcount" EZYMAIL.LOG
  popd >/dev/null
  for f in "$scratch"/want/*; do
    cmp -s "$f" "$board/$(basename "$f")" || die "($c) $(basename "$f") differs from the Linux run's"
  done
  pushd "$board" >/dev/null
  ORVANTIS_DOSBOX_CYCLES=max best tm "$run" "$exe" EZYMAIL.LOG
  popd >/dev/null
  rm -rf "$scratch/want" "$board"
  printf '%-48s %9s %12s %22s %22s %22s\n' "($c) $text" "$((bytes / 1000)) kB" "$tl s" "$tf s" "$tm s" \
    "$tc s"
done
echo
echo "(best of $runs runs, wall time; the DOS figures include the DOSBox start; the reports of"
echo " every DOS run were those of the Linux run, byte for byte)"
