#!/usr/bin/env bash
# Tests README.md, the sysop's guide, as a sysop reads and pastes it:
#
#   guide     its Quick start opens with the two commands for a clone, it
#             holds no developer material (that is HACKING.md's), and the
#             Debian package and the plain install carry it, the examples
#             and not HACKING.md;
#   examples  its examples run as pasted: the Quick start's board, on
#             other days too (faketime), gives reports with real numbers,
#             no board of a fixed day is made, the example ORVANTIS.CFG
#             copied from the installed documentation runs; the cron lines
#             (the man page's too) name the package's program; the timer's
#             block runs no one-off run, which stands apart with its
#             warning.
#
# It builds the program and the demo board generator in build-doctest/
# (docbuild of tools/boards.sh) and takes the Debian package from
# build-disttest/, where tools/pkgtest.sh leaves it (tools/check.sh runs
# that first). Whatever it cannot test for want of a tool or the package it
# says SKIPPED and passes, except in CI (CI=true), where it fails.
#
#   tools/guidetest.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/testlib.sh
. tools/boards.sh
capjobs 4

needs cmake g++ make faketime

docbuild

# The indented blocks of README.md, each as one line of its lines joined by
# a tab, for a block's lines to be looked at together.
readmeblocks() {
  awk '/^    / { sub(/^    /, ""); b = b == "" ? $0 : b "\t" $0; next }
       b != "" { print b; b = "" } END { if (b != "") print b }' README.md
}
# The crontab lines of a text: five time fields, then the command.
cronlines() { grep -E '^ *[0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' "$@" | sed 's/^ *//'; }

# --- the guide ------------------------------------------------------------
guide() {
  # The Quick start: its heading, then exactly the two commands of a clone.
  local first
  first=$(awk '/^## Quick start$/ { on = 1; next } on && /^$/ && !seen { next }
    on && /^    / { seen = 1; print; next } on { exit }' README.md | sed 's/^    //; s/ *#.*//')
  if [ "$first" = $'tools/demo.sh\ntools/check.sh' ]; then
    ok "README's Quick start opens with tools/demo.sh and tools/check.sh"
  else
    fail "README's Quick start does not open with the two commands: $(printf '%s' "$first" | tr '\n' '|')"
  fi
  grep -qF '(HACKING.md)' README.md || fail "README.md does not link HACKING.md"

  # Developer material: what the developers' guide speaks of, by the words
  # and paths only it uses.
  local words='fuzz|benchmark|bench/|ctest|GoogleTest|gtest|sanitizer|ASan|UBSan|valgrind|callgrind'
  words+='|CMAKE_TOOLCHAIN_FILE|-DORVANTIS_|cmake -S|build-(san|win|dos|arm64|my|dist|install|pkg)'
  words+='|tools/(wintest|dostest|armtest|pkgtest|servicetest|installtest|recipetest|archivetest|guidetest|manualtest|debian13|archives|fuzz|toolchains|testlib|boards)\.sh'
  words+='|`?(src|include|tests|cmake|packaging)/|SSE2|AVX2|DJGPP_PREFIX|\.ci/run'
  local found
  found=$(grep -nE -- "$words" README.md || true)
  if [ -z "$found" ]; then
    ok "README.md holds no developer material"
  else
    fail "README.md holds developer material (it belongs in HACKING.md):"$'\n'"$found"
  fi
  # The sections of each guide: none of HACKING's is README's.
  local heading
  while IFS= read -r heading; do
    grep -qxF -- "$heading" README.md && fail "README.md has HACKING.md's section $heading"
  done < <(grep -E '^##+ ' HACKING.md | grep -vxE '##+ (Windows|DOS|Debian package)')

  # What the plain install and the package carry.
  local dest=$scratch/dest
  DESTDIR=$dest cmake --install "$build" >/dev/null
  installed "$dest/usr/local/share/doc/orvantis" "cmake --install"
  local deb=build-disttest/orvantis_${version}_$(dpkg --print-architecture 2>/dev/null || echo amd64).deb
  if ! have dpkg-deb; then
    skip "the package's guide" "no dpkg-deb"
  elif [ ! -f "$deb" ]; then
    skip "the package's guide" "no $deb (tools/pkgtest.sh makes it)"
  else
    dpkg -x "$deb" "$scratch/pkg"
    installed "$scratch/pkg/usr/share/doc/orvantis" "the package $deb"
  fi
}

# installed DOCDIR WHAT: DOCDIR holds README.md as it is, the examples, and
# not HACKING.md.
installed() {
  local doc=$1 before=$failures f
  cmp -s README.md "$doc/README.md" || fail "$2 does not install README.md as it is (made before an edit?)"
  [ ! -e "$doc/HACKING.md" ] || fail "$2 installs HACKING.md"
  for f in examples/*.CFG; do
    cmp -s "$f" "$doc/examples/$(basename "$f")" || fail "$2 lacks $f"
  done
  [ "$failures" -ne "$before" ] || ok "$2 installs the guide and the examples, not HACKING.md"
}

# --- README's examples, as pasted ------------------------------------------
examples() {
  # The Quick start's board: the block after the demo, run as pasted but
  # for its board (a scratch directory) and its build (this script's).
  local block
  block=$(awk '/^    repo=\$PWD;/ { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' README.md)
  if [ -z "$block" ]; then
    fail "README.md has no Quick start board (repo=\$PWD; ...)"
  else
    local day n=0
    for day in now "2031-02-28 20:00:00" "2040-12-31 23:55:00"; do
      n=$((n + 1))
      local board=$scratch/board$n run=$block
      run=${run//\/tmp\/board/$board}
      run=${run//\/build-demo\//\/$build\/}
      local status=0
      if [ "$day" = now ]; then
        (cd "$root" && bash -e -c "$run") >"$scratch/quick.out" 2>&1 || status=$?
      else
        (cd "$root" && faketime "$day" bash -e -c "$run") >"$scratch/quick.out" 2>&1 || status=$?
      fi
      if [ "$status" -ne 0 ] || [ ! -f "$board/WECHO.TXT" ]; then
        fail "README's Quick start board on $day: status $status: $(tail -n 3 "$scratch/quick.out")"
        continue
      fi
      local r zero=
      for r in WECHO.TXT FECHO.TXT; do
        [ "$(totals "$board/$r")" -gt 0 ] || zero+=" $r"
      done
      if [ -n "$zero" ]; then
        fail "README's Quick start board on $day shows zeros in$zero"
      else
        ok "README's Quick start board on $day: Worldnet $(totals "$board/WECHO.TXT"), Fidonet $(totals "$board/FECHO.TXT") messages"
      fi
    done
  fi
  # No example makes a board whose log ends on a fixed day: pasted a week
  # later, its reports count nothing.
  if grep -nE '^    .*mkboard.* [0-9]{4}-[0-9]{2}-[0-9]{2}' README.md; then
    fail "README.md makes a board of a fixed day"
  fi

  # Setting up a board: the example ORVANTIS.CFG copied from the installed
  # documentation, then the run by hand, in the plain install.
  local cp run dest=$scratch/dest board=$scratch/setup
  cp=$(grep -oE '`cp /usr/share/doc/orvantis/examples/ORVANTIS.CFG [^`]*`' README.md | head -n 1 | tr -d '`' || true)
  run=$(grep -E '^    cd /bbs/ezy && orvantis EZYMAIL.LOG$' README.md | head -n 1 | sed 's/^    //' || true)
  if [ -z "$cp" ] || [ -z "$run" ]; then
    fail "README's Setting up a board lacks the cp of the example or the run by hand"
  else
    mkdir -p "$board"
    (cd "$board" && "$root/$build/demo/mkboard" "$root/demo/areas.txt" >/dev/null)
    cp=${cp//\/usr\/share\/doc\/orvantis/$dest\/usr\/local\/share\/doc\/orvantis}
    cp=${cp//\/bbs\/ezy/$board}
    run=${run//\/bbs\/ezy/$board}
    local status=0
    (cd / && PATH="$dest/usr/local/bin:/usr/bin:/bin" sh -c "$cp && $run") >"$scratch/setup.out" 2>&1 ||
      status=$?
    if [ "$status" -eq 0 ] && [ "$(totals "$board/WECHO.TXT")" -gt 0 ] && [ "$(totals "$board/FECHO.TXT")" -gt 0 ]; then
      ok "README's Setting up a board: the installed example ORVANTIS.CFG copied and run"
    else
      fail "README's Setting up a board: status $status: $(tail -n 3 "$scratch/setup.out")"
    fi
  fi

  # The cron lines, README's and the man page's, name the package's program.
  local line lines=0 before=$failures
  while IFS= read -r line; do
    lines=$((lines + 1))
    [[ "$line" == *" /usr/bin/orvantis "* ]] || fail "a cron line does not name /usr/bin/orvantis: $line"
  done < <(cronlines README.md "$build/orvantis.1")
  [ "$lines" -ge 3 ] || fail "README.md and the man page hold $lines cron lines, not the three known"
  [ "$failures" -ne "$before" ] || ok "the $lines cron lines name /usr/bin/orvantis, the package's program"

  # The timer is enabled by a block that starts no run; the run by hand
  # stands in a block of its own, and the text after it warns that it posts
  # the reports again.
  before=$failures
  local timer
  timer=$(readmeblocks | grep -F 'systemctl enable --now orvantis.timer' || true)
  [ -n "$timer" ] || fail "README.md has no block that enables the timer"
  [[ "$timer" != *"systemctl start"* ]] || fail "README's block that enables the timer also starts a run"
  [ "$(readmeblock 'systemctl start orvantis.service')" = "systemctl start orvantis.service" ] ||
    fail "README's run by hand is no block of its own"
  awk '/^    systemctl start orvantis.service$/ { on = 1; next } on && /^    / { exit } on { print }
    on && /^## / { exit }' README.md | grep -q 'twice' || fail "README's run by hand comes without its warning"
  [ "$failures" -ne "$before" ] || ok "README: the timer's block and the run by hand stand apart, the latter with its warning"
}

guide
examples
finish
