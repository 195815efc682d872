#!/usr/bin/env bash
# Tests the texts a sysop reads, as a sysop reads and pastes them:
#
#   guide     README.md is the sysop's guide: its Quick start opens with the
#             two commands for a clone, it holds no developer material
#             (that is HACKING.md's), and the Debian package and the plain
#             install carry it, the examples and not HACKING.md;
#   examples  README's examples run as pasted: the Quick start's board,
#             on other days too (faketime), gives reports with real numbers,
#             no board of a fixed day is made, the example ORVANTIS.CFG
#             copied from the installed documentation runs; the cron lines
#             name the package's program; the timer's block runs no one-off
#             run, which stands apart with its warning;
#   manuals   the man page names where the guide and the examples are, its
#             EXIT STATUS has every case, its crontab line with the toss is
#             one line; the DOS and the Windows manual (ORVANTIS.DOC) speak
#             of their own system only (no crontab, systemd, runuser,
#             /etc), give the check before the run and its warnings,
#             80 columns, CR LF, and the ZIP archives that
#             tools/archives.sh made in build-dist/ carry them;
#   recipes   the DOS manual's weekly event batch file run as pasted under
#             DOSBox with the archive's program (and without CWSDPMI.EXE,
#             the load error it names), the Windows manual's batch file and
#             Task Scheduler action (cmd /c) under Wine: reports, the
#             console text kept in ORVANTIS.OUT, ERRORLEVEL on a failure.
#
# It builds the program and the demo board generator in build-doctest/ (its
# own tree) and takes the Debian package from build-disttest/, where
# tools/pkgtest.sh leaves it, and the archives from build-dist/
# (tools/check.sh runs both first). Whatever it cannot test for want of a
# tool (DOSBox, Wine, unzip), the package or an archive it says SKIPPED and
# passes, except in CI (CI=true), where it fails.
#
#   tools/doctest.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/testlib.sh
root=$PWD
capjobs 4
short=${version//./}

needs cmake g++ make faketime groff-base

build=build-doctest
{ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON -DORVANTIS_DEMO=ON &&
  cmake --build "$build" -j "$jobs"; } >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fatal "the build of $build/"; }

# readmeblock FIRST: the indented block of README.md whose first line is
# FIRST, without its indent. (FIRST goes through the environment: awk -v
# would take its backslashes for escapes.)
readmeblock() {
  first="    $1" awk '$0 == ENVIRON["first"] { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' README.md
}
# The indented blocks of README.md, each as one line of its lines joined by
# a tab, for a block's lines to be looked at together.
readmeblocks() {
  awk '/^    / { sub(/^    /, ""); b = b == "" ? $0 : b "\t" $0; next }
       b != "" { print b; b = "" } END { if (b != "") print b }' README.md
}
# The crontab lines of a text: five time fields, then the command.
cronlines() { grep -E '^ *[0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' "$@" | sed 's/^ *//'; }

# totals REPORT: its incoming and outgoing totals added.
totals() {
  tr -d '\r' <"$1" | sed -n 's/.*Total number of \(Incoming\|Outgoing\) Messages : *\([0-9]*\).*/\2/p' |
    awk '{ n += $1 } END { print n + 0 }'
}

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
  words+='|tools/(wintest|dostest|armtest|pkgtest|servicetest|installtest|recipetest|archivetest|doctest|debian13|archives|fuzz|toolchains|testlib|boards)\.sh'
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

# --- the manuals -----------------------------------------------------------
# manual SYSTEM: the manual of SYSTEM (orvwin, orvdos; none for the man page)
# as tools/archives.sh renders it.
manual() {
  local reg=()
  [ -z "$1" ] || reg=("-r$1=1")
  groff -t -man -Tascii -rLL=78n "${reg[@]}" -P-c -P-b -P-u -P-o "$build/orvantis.1" 2>/dev/null |
    sed 's/[[:space:]]*$//; s/$/\r/'
}

manuals() {
  local page=$scratch/man.txt before=$failures
  manual "" | tr -d '\r' >"$page"
  grep -qF '/usr/share/doc/orvantis/' "$page" || fail "the man page does not name /usr/share/doc/orvantis/"
  grep -qF 'examples/ORVPOST.CFG' "$page" || fail "the man page does not name the examples"
  sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$page" | tr -s ' \n' ' ' | grep -q 'memory ran out' ||
    fail "the man page's EXIT STATUS lacks the out-of-memory case"
  # The crontab line with the toss: the example after "all on the
  # crontab's one line" is that one line.
  awk '/crontab.s one line/ { on = 1; next } on && /^\.EX/ { getline; print; exit }' "$build/orvantis.1" |
    grep -qE '^55 23 .* /usr/bin/orvantis .*&& /usr/bin/crashmail .*NOSECURITY' ||
    fail "the man page's crontab line with the toss is not one line"
  [ "$failures" -ne "$before" ] || ok "the man page: the guide's place, EXIT STATUS, the crontab line with the toss"

  local sys zip
  for sys in dos win; do
    local doc=$scratch/$sys.doc name=ORVANTIS.DOC
    manual "orv$sys" >"$doc"
    before=$failures
    local bad
    bad=$(grep -niE 'crontab|cron |systemd|systemctl|runuser|/etc|/usr/|man orvantis' "$doc" || true)
    [ -z "$bad" ] || fail "the $sys manual speaks of another system:"$'\n'"$bad"
    [ "$(tr -d '\r' <"$doc" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')" -le 80 ] ||
      fail "the $sys manual is wider than 80 columns"
    [ "$(grep -c $'\r$' "$doc")" -eq "$(wc -l <"$doc")" ] || fail "the $sys manual is not DOS text"
    local want
    case $sys in
      dos) want=('CWSDPMI.EXE' 'Under DOSBox and on plain DOS' 'is not needed' 'ORVANTIS EZYMAIL.LOG > ORVANTIS.OUT'
        'ORVANTIS --check EZYMAIL.LOG ORVANTIS EZYMAIL.LOG > ORVANTIS.OUT'
        'IF ERRORLEVEL 1' '8.3' 'It runs on a 386 or later' 'ORVANTIS for DOS') ;;
      win) want=('Task Scheduler' 'cmd.exe' '/c C:\TOOLS\ORVANTIS.EXE EZYMAIL.LOG > ORVANTIS.OUT' 'ERRORLEVEL'
        'C:\TOOLS\ORVANTIS.EXE --check EZYMAIL.LOG C:\TOOLS\ORVANTIS.EXE EZYMAIL.LOG > ORVANTIS.OUT'
        'last result' 'ORVANTIS for Windows') ;;
    esac
    # Both check the board before the run, and say what each warning asks.
    want+=('ORVANTIS --check logfile' 'WARNINGS These are the warnings of ORVANTIS --check')
    for w in "${want[@]}"; do
      tr -s ' \r\n' ' ' <"$doc" | grep -qF -- "$w" || fail "the $sys manual lacks: $w"
    done
    [ "$failures" -ne "$before" ] || ok "the $sys manual speaks of its own system: ${want[*]}"

    zip=build-dist/ORV${sys^^}$short.ZIP
    if ! have unzip; then
      skip "the $sys archive's manual" "no unzip"
    elif [ ! -f "$zip" ]; then
      skip "the $sys archive's manual" "no $zip (tools/archives.sh makes it)"
    elif unzip -p "$zip" "$name" | cmp -s - "$doc"; then
      ok "$(basename "$zip") carries the $sys manual"
    else
      fail "$(basename "$zip")'s $name is not the $sys manual"
    fi
  done
}

# --- the manuals' examples, as pasted ---------------------------------------
# docblock ZIP FIRST: the example of the archive's manual whose first line
# starts with FIRST, as DOS text, its indent taken off.
docblock() {
  unzip -p "$1" ORVANTIS.DOC | tr -d '\r' | first="       $2" awk '
    /^EXAMPLES/ { on = 1; next } on && /^[A-Z]/ { exit }
    on && /^$/ { if (inb) exit; next }
    on && !inb && index($0, ENVIRON["first"]) == 1 { inb = 1 }
    inb { sub(/^       /, ""); print }' | sed 's/$/\r/'
}

# The DOS manual's weekly event under DOSBox: the program and CWSDPMI.EXE of
# the archive in C:\BBS\EZY, a board there, the batch file as the manual
# gives it; then the same without CWSDPMI.EXE, which stops at the DPMI
# host's load error as the manual says.
dosevent() {
  local zip=build-dist/ORVDOS$short.ZIP
  have dosbox || { skip "the DOS manual's batch file" "no dosbox"; return 0; }
  have unzip || { skip "the DOS manual's batch file" "no unzip"; return 0; }
  [ -f "$zip" ] || { skip "the DOS manual's batch file" "no $zip (tools/archives.sh makes it)"; return 0; }
  local c=$scratch/dosc board=$scratch/dosc/BBS/EZY
  mkdir -p "$board"
  unzip -q -o -d "$board" "$zip" ORVANTIS.EXE CWSDPMI.EXE
  cp demo/ORVANTIS.CFG "$board/"
  (cd "$board" && "$root/$build/demo/mkboard" "$root/demo/areas.txt" >/dev/null)
  docblock "$zip" 'CD \' >"$c/WEEKLY.BAT"
  # README gives the same batch file, so that it runs here too.
  readmeblock 'CD \BBS\EZY' | sed 's/$/\r/' | cmp -s - "$c/WEEKLY.BAT" ||
    fail "README's DOS batch file is not the DOS manual's"
  grep -q 'ORVANTIS EZYMAIL.LOG > ORVANTIS.OUT' "$c/WEEKLY.BAT" ||
    { fail "the DOS manual has no weekly event's batch file: $(cat "$c/WEEKLY.BAT")"; return 0; }
  printf '[sdl]\noutput=surface\n[cpu]\ncore=dynamic\ncycles=fixed 500000\n[mixer]\nnosound=true\n' >"$scratch/dosbox.conf"
  printf '[speaker]\npcspeaker=false\n[sblaster]\nsbtype=none\n[midi]\nmpu401=none\n' >>"$scratch/dosbox.conf"
  printf '[dos]\nkeyboardlayout=none\n' >>"$scratch/dosbox.conf"
  dosrun() {
    HOME=$scratch SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$scratch/dosbox.conf" \
      -c "mount c \"$c\"" -c 'c:' -c 'call WEEKLY.BAT' -c 'exit' >"$scratch/dosbox.log" 2>&1 </dev/null
  }
  dosrun || true
  local want
  want=$(cd "$board" && ORVANTIS_BOARD="Quillhouse BBS" ORVANTIS_PHONE= "$root/$build/orvantis" EZYMAIL.LOG | tail -n 1)
  if [ "$(tail -n 1 "$board/ORVANTIS.OUT" 2>/dev/null)" = "$want" ] &&
    grep -q ' Echomail Statistics for Quillhouse BBS ' "$board/WECHO.TXT" && [ "$(totals "$board/WECHO.TXT")" -gt 0 ]; then
    ok "the DOS manual's weekly event under DOSBox: the reports, the console text in ORVANTIS.OUT"
  else
    fail "the DOS manual's weekly event under DOSBox: $(tr -d '\r' <"$board/ORVANTIS.OUT" 2>/dev/null | tail -n 2)"
  fi
  rm -f "$board/CWSDPMI.EXE" "$board/ORVANTIS.OUT"
  dosrun || true
  if grep -q '^Load error: no DPMI - Get csdpmi\*b.zip' "$board/ORVANTIS.OUT" 2>/dev/null; then
    ok "the DOS manual's word on CWSDPMI.EXE: without it DOSBox stops at \"Load error: no DPMI\""
  else
    fail "without CWSDPMI.EXE the run under DOSBox was not what the DOS manual says: $(cat "$board/ORVANTIS.OUT" 2>/dev/null)"
  fi
}

# The Windows manual's batch file and Task Scheduler action under Wine, with
# the loader of the archive's program (64-bit or 32-bit Windows), in a
# fresh prefix whose C:\TOOLS holds it and C:\BBS\EZY a board.
winevent() {
  local zip=build-dist/ORVWIN$short.ZIP
  have unzip || { skip "the Windows manual's recipes" "no unzip"; return 0; }
  [ -f "$zip" ] || { skip "the Windows manual's recipes" "no $zip (tools/archives.sh makes it)"; return 0; }
  local exe=$scratch/winexe/ORVANTIS.EXE
  unzip -q -o -d "$scratch/winexe" "$zip" ORVANTIS.EXE
  # The optional header's magic tells PE32+ (0x20b) from PE32 (0x10b).
  local pe magic wine wineserver arch
  pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  magic=$(od -An -tx2 -j$((pe + 24)) -N2 "$exe" | tr -d ' ')
  case $magic in
    020b) wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64 arch=win64 ;;
    010b) wine=/usr/lib/wine/wine wineserver=/usr/lib/wine/wineserver32 arch=win32 ;;
    *) fail "$(basename "$zip")'s ORVANTIS.EXE is no Windows program (magic $magic)"; return 0 ;;
  esac
  [ -x "$wine" ] || { skip "the Windows manual's recipes" "no Wine loader $wine for a $arch program"; return 0; }
  [ -x "$wineserver" ] || wineserver=$(command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver)
  local prefix=$scratch/wineprefix
  mkdir -p "$prefix"
  (
    export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
    local c=$prefix/drive_c board=$prefix/drive_c/BBS/EZY
    "$wine" cmd /c echo >/dev/null 2>"$scratch/wine-first.log" </dev/null || true
    mkdir -p "$c/TOOLS" "$board"
    cp "$exe" "$c/TOOLS/ORVANTIS.EXE"
    cp demo/ORVANTIS.CFG "$board/"
    (cd "$board" && "$root/$build/demo/mkboard" "$root/demo/areas.txt" >/dev/null)
    docblock "$zip" '@echo off' >"$c/BBS/WEEKLY.BAT"
    # README gives the same batch file and task, so that they run here too.
    readmeblock '@echo off' | sed 's/$/\r/' | cmp -s - "$c/BBS/WEEKLY.BAT" ||
      echo "fail README's Windows batch file is not the Windows manual's"
    local args want
    args=$(unzip -p "$zip" ORVANTIS.DOC | tr -d '\r' | grep -m 1 '^       /c ' | sed 's/^       //')
    want=$(cd "$board" && ORVANTIS_BOARD="Quillhouse BBS" ORVANTIS_PHONE= "$root/$build/orvantis" EZYMAIL.LOG | tail -n 1)
    # The batch file: the reports and the console text; with the log gone,
    # the ERRORLEVEL line speaks.
    (cd / && "$wine" cmd /c 'C:\BBS\WEEKLY.BAT' >"$scratch/bat.out" 2>/dev/null </dev/null) || true
    if [ "$(tail -n 1 "$board/ORVANTIS.OUT" 2>/dev/null)" = "$want" ] &&
      grep -q ' Echomail Statistics for Quillhouse BBS ' "$board/WECHO.TXT" && [ "$(totals "$board/WECHO.TXT")" -gt 0 ]; then
      echo "ok the Windows manual's batch file under Wine: the reports, the console text in ORVANTIS.OUT"
    else
      echo "fail the Windows manual's batch file under Wine: $(tr -d '\r' <"$board/ORVANTIS.OUT" 2>/dev/null | tail -n 2)"
    fi
    mv "$board/EZYMAIL.LOG" "$board/EZYMAIL.OLD"
    (cd / && "$wine" cmd /c 'C:\BBS\WEEKLY.BAT' >"$scratch/bat.out" 2>/dev/null </dev/null) || true
    if grep -q '^ORVANTIS failed: see ORVANTIS.OUT' "$scratch/bat.out" &&
      grep -q '^Error opening EZYMAIL.LOG ! Orvantis Aborted!' "$board/ORVANTIS.OUT"; then
      echo "ok the Windows manual's batch file: a failed run sets ERRORLEVEL, its message in ORVANTIS.OUT"
    else
      echo "fail the Windows manual's batch file on a failed run: $(cat "$scratch/bat.out") / $(cat "$board/ORVANTIS.OUT" 2>/dev/null)"
    fi
    mv "$board/EZYMAIL.OLD" "$board/EZYMAIL.LOG"
    # The task's action: cmd.exe with the manual's arguments, started in the
    # board's directory, keeps the console text.
    rm -f "$board/ORVANTIS.OUT"
    grep -qF -- "\`$args\`" "$root/README.md" ||
      echo "fail README's Task Scheduler arguments are not the Windows manual's: $args"
    if [ -z "$args" ]; then
      echo "fail the Windows manual gives no arguments of cmd.exe for Task Scheduler"
    else
      # shellcheck disable=SC2086 # the arguments as the task's field splits them
      (cd "$board" && "$wine" cmd.exe $args >/dev/null 2>&1 </dev/null) || true
      if [ "$(tail -n 1 "$board/ORVANTIS.OUT" 2>/dev/null)" = "$want" ]; then
        echo "ok the Windows manual's Task Scheduler action ($args) keeps the console text"
      else
        echo "fail the Windows manual's Task Scheduler action ($args): no console text in ORVANTIS.OUT"
      fi
    fi
    "$wineserver" -k >/dev/null 2>&1 || true
  ) >"$scratch/wine.results"
  local result
  while IFS= read -r result; do
    case $result in
      ok\ *) ok "${result#ok }" ;;
      *) fail "${result#fail }" ;;
    esac
  done <"$scratch/wine.results"
}

guide
examples
manuals
dosevent
winevent
finish
