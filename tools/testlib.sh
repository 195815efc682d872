# shellcheck shell=bash
# Sourced, not run: the helpers every test script of tools/ shares, so that
# each says ok, FAIL and SKIPPED the same way and closes with a count.
#
#   ok WHAT          one check passed ("<script>: ok   WHAT")
#   fail WHAT        one check failed ("<script>: FAIL: WHAT", standard error)
#   skip WHAT WHY    a check that cannot run here: in CI (CI=true) that is a
#                    failure ("cannot run in CI"); outside it a visible
#                    "<script>: SKIPPED WHAT: WHY" line on standard error
#   fatal WHAT       fail, then finish at once (a fault the rest builds on)
#   skipall WHAT WHY skip, then finish at once (nothing else can run)
#   finish           countline, then exit 1 on any failure, else 0
#   countline        the count line "<name>: N passed, N failed" (and
#                    ", N skipped" where something was); with ORVANTIS_COUNTS
#                    set, the counts are also appended to that file, one
#                    line "<name> P F S", for tools/check.sh's total
#   ctests WHAT ARG...  ctest ARG..., its cases added to the counts (those
#                    the suite skips itself as skipped, which CI allows)
#   lintianof FINDINGS LABEL COMMAND...  runs a lintian command (with
#                    --display-info), its findings into FINDINGS; prints
#                    "<script>: LABEL: N finding(s)"; sets lintianstatus
#                    to its exit status
#   firstrun WHAT COMMAND...  the first run of a program as a new user,
#                    without arguments in a directory of its own: status 1,
#                    the usage line ending in one CR LF (else fatal)
#
# and sets jobs (the build and ctest job count: the processors, or
# ORVANTIS_JOBS; `capjobs N` keeps it at most N), version (of project() in
# CMakeLists.txt), and scratch, a directory removed at the end (after
# atend, which a script may define for its own cleaning).
# Also: have CMD, contains FILE TEXT, dostext FILE...
me=$(basename "$0")
name=${me%.sh}
passes=0 failures=0 skips=0

ok() {
  echo "$me: ok   $*"
  passes=$((passes + 1))
}
fail() {
  echo "$me: FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() {
  if [ "${CI:-}" = true ]; then
    fail "$1 cannot run in CI: $2"
  else
    echo "$me: SKIPPED $1: $2" >&2
    skips=$((skips + 1))
  fi
}
countline() {
  local line="$name: $passes passed, $failures failed"
  [ "$skips" -eq 0 ] || line+=", $skips skipped"
  echo "$line"
  [ -z "${ORVANTIS_COUNTS:-}" ] || echo "$name $passes $failures $skips" >>"$ORVANTIS_COUNTS"
  counted=1
}
finish() {
  countline
  [ "$failures" -eq 0 ] && exit 0
  exit 1
}
fatal() {
  fail "$@"
  finish
}
skipall() {
  skip "$@"
  finish
}

have() { command -v "$1" >/dev/null 2>&1; }
# contains FILE TEXT: FILE holds TEXT, line ends and runs of blanks aside.
contains() { tr -s '\r\n\t ' ' ' <"$1" | grep -qF -- "$(printf '%s' "$2" | tr -s '\r\n\t ' ' ')"; }
# DOS text from Unix text: every line ends in CR LF.
dostext() { sed 's/\r$//; s/$/\r/' "$@"; }

jobs=${ORVANTIS_JOBS:-$(nproc 2>/dev/null || echo 2)}
capjobs() { [ "$jobs" -le "$1" ] || jobs=$1; }

version=$(sed -n 's/^project(orvantis VERSION \([0-9.]*\).*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt")
[ -n "$version" ] || { echo "$me: no version in CMakeLists.txt" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orv$name.XXXXXX")
atend() { :; }
trap 'atend; rm -rf --one-file-system "$scratch"' EXIT

ctests() {
  local what=$1 status=0 total failed skipped
  shift
  ctest "$@" | tee "$scratch/ctest.log" || status=$?
  total=$(sed -n 's/^[0-9]*% tests passed, [0-9]* tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$scratch/ctest.log")
  failed=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of [0-9]*$/\1/p' "$scratch/ctest.log")
  skipped=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$scratch/ctest.log" || true)
  if [ -z "$total" ]; then
    fail "$what: no cases ran (ctest status $status)"
    return 0
  fi
  passes=$((passes + total - failed - skipped))
  failures=$((failures + failed))
  skips=$((skips + skipped))
  [ "$status" -eq 0 ] || [ "$failed" -gt 0 ] || fail "$what: ctest status $status"
  echo "$me: $what: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
}

lintianof() {
  local findings=$1 label=$2
  shift 2
  lintianstatus=0
  "$@" >"$findings" 2>&1 || lintianstatus=$?
  echo "$me: $label: $(grep -c '^[EWIPX]:' "$findings" || true) finding(s)"
}

firstrun() {
  local what=$1 board=$scratch/firstrun status=0
  shift
  mkdir -p "$board"
  (cd "$board" && "$@" >usage.txt 2>"$scratch/firstrun.log" </dev/null) || status=$?
  if [ "$status" -ne 1 ] || ! grep -q $'^Usage: ORVANTIS logfile\r$' "$board/usage.txt" ||
    grep -q $'\r\r' "$board/usage.txt"; then
    cat -A "$board/usage.txt" >&2 || true
    tail -n 20 "$scratch/firstrun.log" >&2 || true
    fatal "the first run of $what went wrong (status $status)"
  fi
  ok "the first run of $what: status 1, the usage in CR LF lines"
}
