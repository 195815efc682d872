#!/usr/bin/env bash
# Tests the manuals a sysop reads, as a sysop reads and pastes them:
#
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
#             console text kept in ORVANTIS.OUT, ERRORLEVEL on a failure;
#             README gives the same batch files and arguments.
#
# It builds the program and the demo board generator in build-doctest/
# (docbuild of tools/boards.sh) and takes the archives from build-dist/
# (tools/check.sh makes them first). Whatever it cannot test for want of a
# tool (DOSBox, Wine, unzip) or an archive it says SKIPPED and passes,
# except in CI (CI=true), where it fails.
#
#   tools/manualtest.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/needs.sh
. tools/testlib.sh
. tools/boards.sh
capjobs 4
short=${version//./}

needs cmake g++ make groff-base

docbuild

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

manuals
dosevent
winevent
finish
