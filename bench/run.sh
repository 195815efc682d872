#!/usr/bin/env bash
# Benchmark: builds a release in build-bench/, generates Ezymail logs and
# boards in a scratch directory, and times the whole program against
# LC_ALL=C wc -w and against the plain word count of bench/wordcount.cc
# (64 KiB read() blocks, -O2) on the same logs, held in the page cache:
#   (a) a log of 1000 days, the window its last week, 400 tags
#   (b) the whole log inside the window, 400 tags
#   (c) the whole log inside the window, 100000 tags (MESSAGES.EZY of 100000 areas)
#   (d) a 1 MB log with a MESSAGES.EZY of 100000 areas against one of 400
#   (e) the whole log inside the window in short lines, one entry a line, 400 tags
#   (f) a run of NUL bytes of the size, then a week of log (1% of the size)
#   (g) a busy hub's log of 70 days, its last week counted: nearly every
#       line an entry, a packet's lines around them, 2400 tags
#   (h) the same wholly inside the window
# Every case's reports are checked against the generator's own tally.
#
# Usage: bench/run.sh [size]    size of the logs of (a) to (c): bytes, or with
#                               k, M or G (powers of 1000); default 1G
# Environment: BENCH_RUNS   runs of each timing, the best one counts (default 5)
#              BENCH_DIR    scratch directory (default a new one under $TMPDIR or /tmp)
#              BENCH_KEEP=1 keeps the scratch directory
#              BENCH_BASELINE another orvantis binary, timed by turns with this
#                           one on every log, for before-and-after figures
# Exit status: 0 when everything ran and the reports were right, whether the
# targets hold or not; 1 when the build, a generator or the program failed,
# or a report was wrong.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-bench
size_arg=${1:-1G}
runs=${BENCH_RUNS:-5}
tags_small=400
tags_hub=2400
tags_large=100000
areas_large=100000
long_days=1000

die() {
  echo "bench: $*" >&2
  exit 1
}

# Bytes of a size such as 100000000, 100M or 1G.
bytes_of() {
  local s=$1 mul=1
  case $s in
    *[kK]) mul=1000; s=${s%?} ;;
    *[mM]) mul=1000000; s=${s%?} ;;
    *[gG]) mul=1000000000; s=${s%?} ;;
  esac
  [[ $s =~ ^[0-9]+$ ]] || return 1
  echo $((10#$s * mul))
}
[ $# -le 1 ] || die "usage: bench/run.sh [size]"
size=$(bytes_of "$size_arg") || die "not a size: $size_arg (bytes, or a number with k, M or G)"
[ "$size" -ge 1000000 ] || die "the size must be at least 1M"
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS must be a positive number"
small=$((size < 1000000 ? size : 1000000))
# At least 1 KB a day in the long log.
days=$((size / 1024 < long_days ? size / 1024 : long_days))

# --- build -------------------------------------------------------------------
echo "Building a release in $build ..."
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_BENCH=ON \
         -DORVANTIS_TESTS=OFF -DORVANTIS_FUZZ=OFF &&
       cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" \
         --target orvantis genlog genareas wordcount; } >"$build/bench-build.log" 2>&1; then
  tail -n 30 "$build/bench-build.log" >&2
  die "the build failed (whole output in $build/bench-build.log)"
fi
orvantis=$build/orvantis
genlog=$build/bench/genlog
genareas=$build/bench/genareas
wordcount=$build/bench/wordcount
for b in "$orvantis" "$genlog" "$genareas" "$wordcount"; do
  [ -x "$b" ] || die "missing after the build: $b"
done
baseline=${BENCH_BASELINE:-}
if [ -n "$baseline" ]; then
  baseline=$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")
  [ -x "$baseline" ] || die "BENCH_BASELINE is no program: $baseline"
fi

# --- scratch directory ---------------------------------------------------------
if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  scratch=$(cd "$BENCH_DIR" && pwd)
  case $scratch/ in
    "$build"/*) ;;
    "$root"/*) die "BENCH_DIR must not be inside the source tree (build-bench/ is fine)" ;;
  esac
  own_scratch=0
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvantis-bench.XXXXXX")
  own_scratch=1
fi
cleanup() {
  if [ "${BENCH_KEEP:-0}" = 1 ]; then
    echo "Files kept in $scratch"
  elif [ "$own_scratch" = 1 ]; then
    rm -rf "$scratch"
  else
    rm -rf "$scratch"/case-*
  fi
}
trap cleanup EXIT

need_kb=$((size / 1024 + 200 * 1024))
avail_kb=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if [ -n "$avail_kb" ] && [ "$avail_kb" -lt "$need_kb" ]; then
  die "$scratch has $((avail_kb / 1024)) MB free, the benchmark needs about $((need_kb / 1024)) MB"
fi

timebin=
if [ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1; then
  timebin=/usr/bin/time
else
  echo "note: /usr/bin/time is missing (Debian package 'time'): peak memory is not measured"
fi

# The program clears the screen through /dev/tty unless TERM is dumb; wc -w
# is timed in the C locale, and awk prints its decimals with a point.
export TERM=dumb
export LC_ALL=C
end=$(date +%Y-%m-%d)

# --- timing --------------------------------------------------------------------
# Sets now_us to the microseconds since the epoch, without a subshell in
# bash 5 and later.
clock() {
  if [ -n "${EPOCHREALTIME:-}" ]; then
    now_us=${EPOCHREALTIME/[.,]/}
  else
    now_us=$(date +%s%6N)
  fi
}

# runonce DIR COMMAND...: runs COMMAND in DIR once; sets run_us to its time
# and run_rss to its peak resident set in KB (empty without /usr/bin/time).
# Ends the benchmark when the run fails.
runonce() {
  local dir=$1 t0 t1 status=0
  shift
  pushd "$dir" >/dev/null
  if [ -n "$timebin" ]; then
    clock
    t0=$now_us
    "$timebin" -v -o "$scratch/time.txt" "$@" >"$scratch/stdout.txt" 2>"$scratch/stderr.txt" ||
      status=$?
    clock
    t1=$now_us
  else
    clock
    t0=$now_us
    "$@" >"$scratch/stdout.txt" 2>"$scratch/stderr.txt" || status=$?
    clock
    t1=$now_us
  fi
  popd >/dev/null
  if [ "$status" -ne 0 ]; then
    cat "$scratch/stdout.txt" "$scratch/stderr.txt" >&2
    die "'$*' failed in $dir with exit status $status"
  fi
  run_us=$((10#$t1 - 10#$t0))
  run_rss=
  if [ -n "$timebin" ]; then
    run_rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$scratch/time.txt")
  fi
}

# measure DIR [wc]: times the program on DIR's log $runs times, and with
# "wc" LC_ALL=C wc -w as often, each wc run (and each run of the baseline)
# just before a run of the program, so that all see the machine in the same
# state. Sets orv_best, orv_worst, wc_best, wc_worst, base_best and
# base_worst (microseconds) and rss_kb (the largest peak resident set of the
# program). The program runs last, for check_reports.
measure() {
  local dir=$1 with_wc=${2:-} i
  orv_best= orv_worst= wc_best= wc_worst= pc_best= pc_worst= base_best= base_worst= rss_kb=
  for ((i = 0; i < runs; i++)); do
    if [ -n "$with_wc" ]; then
      runonce "$dir" wc -w EZYMAIL.LOG
      if [ -z "$wc_best" ] || [ "$run_us" -lt "$wc_best" ]; then wc_best=$run_us; fi
      if [ -z "$wc_worst" ] || [ "$run_us" -gt "$wc_worst" ]; then wc_worst=$run_us; fi
      runonce "$dir" "$wordcount" EZYMAIL.LOG
      if [ -z "$pc_best" ] || [ "$run_us" -lt "$pc_best" ]; then pc_best=$run_us; fi
      if [ -z "$pc_worst" ] || [ "$run_us" -gt "$pc_worst" ]; then pc_worst=$run_us; fi
    fi
    if [ -n "$baseline" ]; then
      runonce "$dir" "$baseline" EZYMAIL.LOG
      if [ -z "$base_best" ] || [ "$run_us" -lt "$base_best" ]; then base_best=$run_us; fi
      if [ -z "$base_worst" ] || [ "$run_us" -gt "$base_worst" ]; then base_worst=$run_us; fi
    fi
    runonce "$dir" "$orvantis" EZYMAIL.LOG
    if [ -z "$orv_best" ] || [ "$run_us" -lt "$orv_best" ]; then orv_best=$run_us; fi
    if [ -z "$orv_worst" ] || [ "$run_us" -gt "$orv_worst" ]; then orv_worst=$run_us; fi
    if [ -n "$run_rss" ] && { [ -z "$rss_kb" ] || [ "$run_rss" -gt "$rss_kb" ]; }; then
      rss_kb=$run_rss
    fi
  done
}

# check_reports BOARD EXPECT: compares the reports in BOARD with what the
# generator tallied: the window, every row's tag and total and both totals,
# field by field (the layout is the report writer's and its tests' business),
# and CR LF line ends.
check_reports() {
  local board=$1 expect=$2
  if [ "$(date +%Y-%m-%d)" != "$end" ]; then
    echo "note: the date changed during the run, the reports of $board are not checked"
    return 0
  fi
  if ! grep -q "ORVANTIS 1.1 finished" "$scratch/stdout.txt"; then
    cat "$scratch/stdout.txt" >&2
    echo "bench: the program did not finish in $board" >&2
    return 1
  fi
  (
    cd "$board"
    # What the reports must say.
    awk '
      FNR == 1 && FILENAME != "ORVANTIS.CFG" { first = $2; last = $3; next }
      FILENAME == "ORVANTIS.CFG" { sub(/\r$/, ""); letters[++n] = substr($0, 1, 1); next }
      { g = $1; rows[g] = rows[g] sprintf("%s %.0f\n", $2, $3 + $4); inc[g] += $3; out[g] += $4 }
      END {
        for (i = 1; i <= n; i++) {
          g = letters[i]
          printf "== %sECHO.TXT\nwindow %s %s\n%s", g, first, last, rows[g]
          printf "in %.0f\nout %.0f\n", inc[g], out[g]
        }
      }' "$expect" ORVANTIS.CFG >"$scratch/expected.txt"
    # What they say: the rows lie between the column heads and the blank line.
    files=$(awk '{ sub(/\r$/, ""); printf "%sECHO.TXT ", substr($0, 1, 1) }' ORVANTIS.CFG)
    # shellcheck disable=SC2086
    awk '
      FNR == 1 { print "== " FILENAME; state = 0 }
      sub(/\r$/, "") == 0 { print "line " FNR " does not end in CR LF" }
      FNR == 2 { d = $4; sub(/\.$/, "", d); print "window " $2 " " d; next }
      state == 0 && $1 == "Echo" && $2 == "Tag" { state = 1; next }
      state == 1 && $0 == "" { state = 2; next }
      state == 2 && $0 == "" { state = 3; next }
      state == 2 { print $1 " " $2; next }
      /Total number of Incoming Messages/ { print "in " $NF }
      /Total number of Outgoing Messages/ { print "out " $NF }' $files >"$scratch/actual.txt"
  ) || return 1
  if ! cmp -s "$scratch/expected.txt" "$scratch/actual.txt"; then
    echo "bench: the reports in $board are wrong; first differences (- expected, + written):" >&2
    diff "$scratch/expected.txt" "$scratch/actual.txt" | head -n 20 >&2 || true
    return 1
  fi
}

# fmt_s MICROSECONDS: seconds with three decimals.
fmt_s() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }
fmt_mb() { if [ -n "$1" ]; then awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; else echo "-"; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

bad_reports=0
declare -A orv_us orv_max wc_us wc_max pc_us pc_max base_us base_max rss logsize label

# run_case NAME LABEL GENLOG-OPTIONS AREAS [wc]: generates the board and the
# log, loads them into the page cache, times the program (and wc -w).
run_case() {
  local name=$1 text=$2 genopts=$3 areas=$4 with_wc=${5:-}
  local dir=$scratch/case-$name
  local bytes
  echo "($name) $text: generating ..."
  rm -rf "$dir"
  mkdir -p "$dir/board"
  # shellcheck disable=SC2086
  "$genlog" $genopts --end "$end" --expect "$dir/expect.txt" "$dir/board/EZYMAIL.LOG" ||
    die "genlog failed"
  "$genareas" --areas "$areas" "$dir/board" || die "genareas failed"
  bytes=$(wc -c <"$dir/board/EZYMAIL.LOG")
  cat "$dir/board/EZYMAIL.LOG" "$dir/board/MESSAGES.EZY" "$dir/board/ORVANTIS.CFG" >/dev/null
  if [ -n "$with_wc" ]; then
    echo "($name) timing orvantis and LC_ALL=C wc -w, by turns ..."
  else
    echo "($name) timing orvantis ..."
  fi
  measure "$dir/board" "$with_wc"
  if [ -n "$with_wc" ]; then
    wc_us[$name]=$wc_best
    wc_max[$name]=$wc_worst
    pc_us[$name]=$pc_best
    pc_max[$name]=$pc_worst
  fi
  if [ -n "$baseline" ]; then
    base_us[$name]=$base_best
    base_max[$name]=$base_worst
  fi
  orv_us[$name]=$orv_best
  orv_max[$name]=$orv_worst
  rss[$name]=$rss_kb
  logsize[$name]=$bytes
  label[$name]=$text
  check_reports "$dir/board" "$dir/expect.txt" || bad_reports=1
  # One log at a time on the disk.
  if [ "${BENCH_KEEP:-0}" != 1 ]; then rm -f "$dir/board/EZYMAIL.LOG"; fi
}

mb() { awk -v b="$1" 'BEGIN { if (b >= 1e9) printf "%g GB", b / 1e9; else printf "%g MB", b / 1e6 }'; }

run_case a "last week of $days days, $tags_small tags" \
  "--size $size --days $days --tags $tags_small" "$tags_small" wc
run_case b "whole log in the window, $tags_small tags" \
  "--size $size --in-window --tags $tags_small" "$tags_small" wc
run_case c "whole log in the window, $tags_large tags" \
  "--size $size --in-window --tags $tags_large" "$areas_large" wc
run_case d0 "$(mb "$small") log, MESSAGES.EZY of $tags_small areas" \
  "--size $small --in-window --tags $tags_small" "$tags_small"
run_case d1 "$(mb "$small") log, MESSAGES.EZY of $areas_large areas" \
  "--size $small --in-window --tags $tags_small" "$areas_large"
run_case e "whole log in the window in short lines, $tags_small tags" \
  "--size $size --in-window --short-lines --tags $tags_small" "$tags_small" wc
run_case f "$(mb "$size") of NUL bytes, then a week of log" \
  "--nul-run $size --size $((size / 100)) --in-window --tags $tags_small" "$tags_small"
run_case g "a busy hub's log, last week of 70 days, $tags_hub tags" \
  "--size $size --days 70 --hub --tags $tags_hub" "$tags_hub" wc
run_case h "a busy hub's log wholly in the window, $tags_hub tags" \
  "--size $size --in-window --hub --tags $tags_hub" "$tags_hub" wc

# --- report ------------------------------------------------------------------------
cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
rev=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
echo
echo "ORVANTIS benchmark, revision $rev, $(date '+%Y-%m-%d %H:%M')"
echo "Machine: ${cpu:-unknown CPU}, $(nproc 2>/dev/null || echo '?') CPUs; logs in the page cache; best of $runs runs, wc -w, the word count and orvantis by turns"
echo
printf '%-58s %8s %16s %8s %16s %7s %16s %8s' "case" "log" "orvantis s" "GB/s" "wc -w s" "wc/orv" \
  "word count s" "count/orv"
if [ -n "$baseline" ]; then printf ' %16s %8s' "baseline s" "base/orv"; fi
echo
cases=(a b c d0 d1 e f g h)
for name in "${cases[@]}"; do
  o=${orv_us[$name]}
  w=${wc_us[$name]:-}
  gbs=$(awk -v b="${logsize[$name]}" -v u="$o" 'BEGIN { printf "%.2f", b / u / 1000 }')
  if [ -n "$w" ]; then
    wtxt="$(fmt_s "$w") ($(fmt_s "${wc_max[$name]}"))"
    rtxt=$(ratio "$w" "$o")
    ptxt="$(fmt_s "${pc_us[$name]}") ($(fmt_s "${pc_max[$name]}"))"
    prtxt=$(ratio "${pc_us[$name]}" "$o")
  else
    wtxt="-" rtxt="-" ptxt="-" prtxt="-"
  fi
  printf '%-58s %8s %16s %8s %16s %7s %16s %8s' "($name) ${label[$name]}" "$(mb "${logsize[$name]}")" \
    "$(fmt_s "$o") ($(fmt_s "${orv_max[$name]}"))" "$gbs" "$wtxt" "$rtxt" "$ptxt" "$prtxt"
  if [ -n "$baseline" ]; then
    printf ' %16s %8s' "$(fmt_s "${base_us[$name]}") ($(fmt_s "${base_max[$name]}"))" \
      "$(ratio "${base_us[$name]}" "$o")"
  fi
  echo
done
echo "(times: the best run, the slowest in brackets)"
echo
echo "Peak resident memory of orvantis:"
for name in "${cases[@]}"; do
  printf '  (%s) %s\n' "$name" "$(fmt_mb "${rss[$name]}")"
done
cb=$(ratio "${orv_us[c]}" "${orv_us[b]}")
d0_us=${orv_us[d0]}
d1_us=${orv_us[d1]}
added_us=$((d1_us - d0_us))
echo
echo "Time of (c) / time of (b): $cb"
echo "MESSAGES.EZY of $areas_large areas adds: $(fmt_s "$added_us") s ((d1) - (d0))"

# verdict TEXT CONDITION: one line of the target list.
verdict() {
  if awk "BEGIN { exit !($2) }"; then
    printf '  %-66s %s\n' "$1" "holds"
  else
    printf '  %-66s %s\n' "$1" "MISSED"
  fi
}
echo
echo "Targets:"
ra=$(ratio "${wc_us[a]}" "${orv_us[a]}")
rb=$(ratio "${wc_us[b]}" "${orv_us[b]}")
verdict "(a) whole run >= 10 x faster than wc -w (now $ra x)" "$ra >= 10"
verdict "(b) whole run >= 10 x faster than wc -w (now $rb x)" "$rb >= 10"
re=$(ratio "${wc_us[e]}" "${orv_us[e]}")
verdict "(e) whole run >= 10 x faster than wc -w (now $re x)" "$re >= 10"
for name in g h; do
  r=$(ratio "${wc_us[$name]}" "${orv_us[$name]}")
  verdict "($name) whole run >= 15 x faster than wc -w (now $r x)" "$r >= 15"
done
fa=$(ratio "${orv_us[f]}" "${orv_us[a]}")
verdict "(f) NUL bytes < 3 x the time of (a) (now $fa x)" "$fa < 3"
if [ -n "$timebin" ]; then
  for name in a b e f g h; do
    verdict "($name) peak RSS < 16 MB (now $(fmt_mb "${rss[$name]}"))" "${rss[$name]} < 16384"
  done
else
  echo "  peak RSS < 16 MB: not measured (/usr/bin/time is missing)"
fi
verdict "(c) < 2 x (b) (now $cb x)" "$cb < 2"
verdict "MESSAGES.EZY of $areas_large areas adds < 0.1 s (now $(fmt_s "$added_us") s)" \
  "$added_us < 100000"
if [ "$size" -ne 1000000000 ]; then
  echo "  (the targets are set for 1 GB logs; these logs are $(mb "$size"))"
fi
echo
if [ "$bad_reports" -ne 0 ]; then
  echo "Reports: WRONG in at least one case (see above)"
  exit 1
fi
echo "Reports: right in every case (rows, totals and window checked against the generator)"
