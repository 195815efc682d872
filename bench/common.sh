# shellcheck shell=bash
# Sourced by bench/arm64.sh and bench/dos.sh, which time a target's build
# against the Linux build of bench/run.sh: sets root, runs (BENCH_RUNS,
# default 3), jobs (at most 4), scratch (removed at the end), end (today,
# the generated logs' last day) and linux (after linuxbuild), with the C
# locale and a dumb terminal.
#
#   die WHY           stops the benchmark with one line
#   linuxbuild        build-bench/: orvantis, bench/genlog, bench/genareas,
#                     made when missing
#   time_us COMMAND...  sets us, the wall time of one run in microseconds;
#                     the run must end with status 0
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/tools/testlib.sh"
. "$root/tools/toolchains.sh"
capjobs 4
runs=${BENCH_RUNS:-3}
export TERM=dumb LC_ALL=C
end=$(date +%Y-%m-%d)

die() {
  echo "bench/$me: $*" >&2
  exit 1
}

linuxbuild() {
  if [ ! -x "$root/build-bench/bench/genlog" ] || [ ! -x "$root/build-bench/orvantis" ]; then
    cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_BENCH=ON >/dev/null
    cmake --build "$root/build-bench" -j "$jobs" --target orvantis genlog genareas >/dev/null
  fi
  linux=$root/build-bench/orvantis
}

time_us() {
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}
  "$@" >"$scratch/out.txt" 2>"$scratch/err.txt" || {
    cat "$scratch/out.txt" "$scratch/err.txt" >&2
    die "'$*' failed"
  }
  t1=${EPOCHREALTIME/[.,]/}
  us=$((t1 - t0))
}
