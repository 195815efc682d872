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
# FUZZ_TARGETS="logread run" limits the run to some targets. The targets
# dostext-word and logread-word are the text reader and the log tally of
# the word form (-DORVANTIS_WORD_FORM=ON, the masks of DOS and arm64),
# built in build-fuzz-word.
#
# Each target reads its seeds from fuzz/corpus/<target>/ (never written) and
# keeps what it learns in build-fuzz/corpus/<target>/ (build-fuzz-word/ for
# the word form), which the next run starts from too; delete that folder to
# start from the seeds alone. To add to the seeds the inputs of a hunt that
# reach code they do not:
#
#   build-fuzz/fuzz/<target>_fuzz -merge=1 fuzz/corpus/<target> build-fuzz/corpus/<target>
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs=${1:-60}
procs=${2:-1}
targets=(${FUZZ_TARGETS:-dostext logread netlist msgareas run dostext-word logread-word})
. tools/testlib.sh

# The build tree of target $1 and its program's name in it.
treeof() { case $1 in *-word) echo build-fuzz-word ;; *) echo build-fuzz ;; esac; }
baseof() { echo "${1%-word}"; }

for tree in build-fuzz build-fuzz-word; do
  wanted=()
  for t in "${targets[@]}"; do [ "$(treeof "$t")" = "$tree" ] && wanted+=("$(baseof "$t")_fuzz"); done
  [ ${#wanted[@]} -eq 0 ] && continue
  form=()
  [ "$tree" = build-fuzz-word ] && form=(-DORVANTIS_WORD_FORM=ON)
  CXX=${CXX:-clang++} cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${form[@]}" \
    -DORVANTIS_WERROR=ON -DORVANTIS_LIBFUZZER=ON -DORVANTIS_FUZZ=ON -DORVANTIS_TESTS=OFF -DORVANTIS_BENCH=OFF
  cmake --build "$tree" -j "$jobs" --target "${wanted[@]}"
done

scratchbase=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratchbase=/dev/shm
# The targets' scratch on the RAM disk, in place of testlib.sh's.
rmdir "$scratch"
scratch=$(mktemp -d "$scratchbase/orvfuzz.XXXXXX")
findings=$root/build-fuzz/findings
rm -rf "$findings"

maxlen() {
  case $(baseof "$1") in
    dostext | netlist) echo 4096 ;;
    run) echo 32768 ;;
    *) echo 16384 ;;
  esac
}

declare -A pids
for t in "${targets[@]}"; do
  tree=$root/$(treeof "$t")
  base=$(baseof "$t")
  corpus=$tree/corpus/$base
  mkdir -p "$scratch/$t/artifacts" "$corpus"
  dict=()
  case $base in logread | run) dict=(-dict="$root/fuzz/ezymail.dict") ;; esac
  fork=()
  [ "$procs" -gt 1 ] && fork=(-fork="$procs")
  (
    cd "$scratch/$t"
    export TMPDIR="$scratch/$t"
    exec "$tree/fuzz/${base}_fuzz" "${dict[@]}" "${fork[@]}" -max_total_time="$secs" \
      -rss_limit_mb=2048 -timeout=30 -report_slow_units=30 -max_len="$(maxlen "$t")" -print_final_stats=1 \
      -artifact_prefix="$scratch/$t/artifacts/" "$corpus" "$root/fuzz/corpus/$base" \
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
    ok "$t: ${runs:-?} runs in ${secs}s, $final, $(ls "$root/$(treeof "$t")/corpus/$(baseof "$t")" | wc -l) inputs kept"
  fi
done
finish
