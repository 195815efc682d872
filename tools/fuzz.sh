#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang++ in build-fuzz and runs
# each for the given number of seconds (default 60), all at once, each in
# the given number of processes (default 1; more run in libFuzzer's fork
# mode, one corpus). Exits non-zero on any finding; crashing inputs and
# logs are kept in build-fuzz/findings/. A unit counts as hanging after
# 30 s, not 10, so that a stall of a busy machine is no finding. The
# targets' scratch files (the whole-run target's board) are on /dev/shm
# where it can be written, a RAM disk that makes the whole-run target about
# twice as fast as on a disk.
#
#   tools/fuzz.sh [seconds-per-target [processes-per-target]]
#
# FUZZ_TARGETS="logread run" limits the run to some targets.
#
# Each target reads its seeds from fuzz/corpus/<target>/ (never written) and
# keeps what it learns in build-fuzz/corpus/<target>/, which the next run
# starts from too; delete that folder to start from the seeds alone. To add
# to the seeds the inputs of a hunt that reach code they do not:
#
#   build-fuzz/fuzz/<target>_fuzz -merge=1 fuzz/corpus/<target> build-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs=${1:-60}
procs=${2:-1}
targets=(${FUZZ_TARGETS:-dostext logread netlist msgareas run})
. tools/testlib.sh

CXX=${CXX:-clang++} cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANTIS_WERROR=ON -DORVANTIS_LIBFUZZER=ON -DORVANTIS_FUZZ=ON -DORVANTIS_TESTS=OFF -DORVANTIS_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/%/_fuzz}"

corpora=$root/build-fuzz/corpus
scratchbase=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratchbase=/dev/shm
# The targets' scratch on the RAM disk, in place of testlib.sh's.
rmdir "$scratch"
scratch=$(mktemp -d "$scratchbase/orvfuzz.XXXXXX")
findings=$root/build-fuzz/findings
rm -rf "$findings"

maxlen() {
  case $1 in
    dostext | netlist) echo 4096 ;;
    run) echo 32768 ;;
    *) echo 16384 ;;
  esac
}

declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t/artifacts" "$corpora/$t"
  dict=()
  case $t in logread | run) dict=(-dict="$root/fuzz/ezymail.dict") ;; esac
  fork=()
  [ "$procs" -gt 1 ] && fork=(-fork="$procs")
  (
    cd "$scratch/$t"
    export TMPDIR="$scratch/$t"
    exec "$root/build-fuzz/fuzz/${t}_fuzz" "${dict[@]}" "${fork[@]}" -max_total_time="$secs" \
      -rss_limit_mb=2048 -timeout=30 -report_slow_units=30 -max_len="$(maxlen "$t")" -print_final_stats=1 \
      -artifact_prefix="$scratch/$t/artifacts/" "$corpora/$t" "$root/fuzz/corpus/$t" \
      >"$scratch/$t/log" 2>&1
  ) &
  pids[$t]=$!
done

for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$t/log")
  # Fork mode counts in its status lines, "#N: cov: ...".
  [ -z "$runs" ] && runs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$scratch/$t/log" | tail -n 1)
  final=$(grep -o 'cov: [0-9]* ft: [0-9]* corp: [^ ]*' "$scratch/$t/log" | tail -n 1 || true)
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$scratch/$t/artifacts")" ]; then
    mkdir -p "$findings/$t"
    cp -r "$scratch/$t/artifacts/." "$scratch/$t/log" "$findings/$t/"
    tail -n 40 "$scratch/$t/log"
    fail "$t (status $status): see $findings/$t"
  else
    ok "$t: ${runs:-?} runs in ${secs}s, $final, $(ls "$corpora/$t" | wc -l) inputs kept"
  fi
done
finish
