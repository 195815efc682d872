#!/usr/bin/env bash
# The ZIP archives that tools/archives.sh made in build-dist/, as a sysop
# meets them: their names, every file (8.3 names, DOS text, plain ASCII),
# FILE_ID.DIZ, ORVANTIS.DOC and the licence texts, the programs the builds'
# own, and that unpacked over a board (unzip -o) they create or change no
# file the program reads.
#
#   tools/archivetest.sh
#
# Without zip, unzip or groff, or an archive not made, it says what it
# skipped; in CI (CI=true) that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
root=$PWD
short=${version//./}

# --- the ZIP archives -----------------------------------------------------
# checkzip ZIP NAMES...: ZIP holds exactly NAMES (8.3, upper case), its text
# files are ASCII DOS text, FILE_ID.DIZ fits its 10 lines of 45 characters.
checkzip() {
  local zipfile=$1
  shift
  local dir=$scratch/$(basename "$zipfile" .ZIP)
  rm -rf "$dir" && mkdir -p "$dir"
  unzip -q "$zipfile" -d "$dir" || { fail "unzip $zipfile"; return 0; }
  local want got
  want=$(printf '%s\n' "$@" | sort)
  got=$(cd "$dir" && find . -mindepth 1 | sed 's|^\./||' | sort)
  [ "$want" = "$got" ] || fail "$(basename "$zipfile") holds $(echo $got), not $(echo $want)"
  local name
  for name in $got; do
    [[ "$name" =~ ^[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?$ ]] || fail "$name is no 8.3 name"
    case $name in
      *.TXT | *.DIZ | *.DOC | *.SMP)
        local file=$dir/$name
        [ "$(tr -cd '\n' <"$file" | wc -c)" -eq "$(grep -c $'\r$' "$file")" ] &&
          [ "$(tr -cd '\r' <"$file" | wc -c)" -eq "$(tr -cd '\n' <"$file" | wc -c)" ] &&
          [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$name is no DOS text"
        if LC_ALL=C grep -q '[^[:print:][:space:]]' "$file"; then fail "$name is not plain ASCII"; fi
        ;;
    esac
  done
  local diz=$dir/FILE_ID.DIZ
  [ "$(wc -l <"$diz")" -le 10 ] || fail "FILE_ID.DIZ has more than 10 lines"
  [ "$(tr -d '\r' <"$diz" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')" -le 45 ] ||
    fail "FILE_ID.DIZ has lines over 45 characters"
  grep -q "ORVANTIS $version" "$diz" || fail "FILE_ID.DIZ names no version"
  local doc=$dir/ORVANTIS.DOC
  [ "$(tr -d '\r' <"$doc" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }')" -le 80 ] ||
    fail "ORVANTIS.DOC is wider than 80 columns"
  for want in NAME SYNOPSIS ENVIRONMENT ORVANTIS_PHONE 'EXIT STATUS'; do
    grep -q "$want" "$doc" || fail "ORVANTIS.DOC lacks $want"
  done
  contains "$dir/LICENSE.TXT" "$(cat LICENSE)" || fail "LICENSE.TXT lacks the MIT licence"
  # The examples' names are no board's: the texts say to copy them.
  contains "$diz" 'copy ORVANTIS.SMP to ORVANTIS.CFG' || fail "FILE_ID.DIZ says not to copy ORVANTIS.SMP"
  contains "$doc" 'Copy ORVANTIS.SMP to ORVANTIS.CFG and edit it' || fail "ORVANTIS.DOC says not to copy ORVANTIS.SMP"
  for name in examples/*.CFG; do
    dostext "$name" | cmp -s - "$dir/$(basename "$name" .CFG).SMP" || fail "$(basename "$zipfile"): $name"
  done
  overboard "$zipfile"
}

# The Windows format of program $1: "PE32 i386", "PE32+ x86-64", or what
# its headers say otherwise. A PE file's MZ header gives at 0x3C where the
# PE header starts: "PE\0\0", the machine (0x14C i386, 0x8664 x86-64), and
# 20 bytes on the optional header's magic (0x10B PE32, 0x20B PE32+).
peformat() {
  local at sig machine magic
  at=$(od -An -j 60 -N 4 -t u4 "$1" 2>/dev/null | tr -d ' ')
  sig=$(od -An -j "${at:-0}" -N 4 -t x1 "$1" 2>/dev/null | tr -d ' ')
  machine=$(od -An -j "$((${at:-0} + 4))" -N 2 -t x2 "$1" 2>/dev/null | tr -d ' ')
  magic=$(od -An -j "$((${at:-0} + 24))" -N 2 -t x2 "$1" 2>/dev/null | tr -d ' ')
  [ "$sig" = 50450000 ] || { echo "no PE file"; return; }
  case "$magic" in
    010b) printf 'PE32 ' ;;
    020b) printf 'PE32+ ' ;;
    *) printf 'PE of optional header %s ' "$magic" ;;
  esac
  case "$machine" in
    014c) echo i386 ;;
    8664) echo x86-64 ;;
    *) echo "machine $machine" ;;
  esac
}

# overboard ZIP: ZIP unpacked with unzip -o in a board's directory, as a
# sysop updates the program, creates or changes none of the files the
# program reads or writes there, whatever their case (an ORVPOST.CFG landing
# there would start posting; an ORVANTIS.CFG would replace the networks).
overboard() {
  local zipname board
  zipname=$(basename "$1")
  board=$scratch/board-${zipname%.ZIP}
  rm -rf "$board" && mkdir -p "$board"
  # A board without ORVPOST.CFG: the archive must not bring one either.
  local name
  for name in ORVANTIS.CFG MESSAGES.EZY CONFIG.EZY EZYMAIL.LOG ORVANTIS.OUT WECHO.TXT ORVANTIS.EXE; do
    printf 'the board of %s\r\n' "$name" >"$board/$name"
  done
  local before=$scratch/before.txt after=$scratch/after.txt
  (cd "$board" && md5sum -- * | LC_ALL=C sort -k 2) >"$before"
  (cd "$board" && unzip -o -q "$1") || { fail "unzip -o $zipname over a board"; return 0; }
  (cd "$board" && md5sum -- * | LC_ALL=C sort -k 2) >"$after"
  # Replaced may be the program alone; created, no name the program reads.
  local changed created
  changed=$(LC_ALL=C join -1 2 -2 2 -a 1 -o 0,1.1,2.1 "$before" "$after" | awk '$2 != $3 && $1 != "ORVANTIS.EXE" { print $1 }')
  created=$(LC_ALL=C join -1 2 -2 2 -v 2 -o 0 "$before" "$after" |
    grep -Eix 'ORVANTIS\.CFG|ORVPOST\.CFG|MESSAGES\.EZY|CONFIG\.EZY|.ECHO\.TXT|.*\.(LOG|PKT|OUT)' || true)
  if [ -n "$changed$created" ]; then
    fail "unzip -o $zipname over a board: changed $(echo $changed), created $(echo $created)"
  else
    ok "unzip -o $zipname over a board leaves the board's files and creates none the program reads"
  fi
}

archives() {
  local tool
  for tool in zip unzip groff; do
    have "$tool" || { skip archives "no $tool (Debian: zip, unzip, groff-base)"; return 0; }
  done
  local dist=$root/build-dist
  local examples=()
  for f in examples/*.CFG; do examples+=("$(basename "$f" .CFG).SMP"); done
  local common=(ORVANTIS.EXE ORVANTIS.DOC LICENSE.TXT FILE_ID.DIZ "${examples[@]}")

  if [ -f "$dist/ORVWIN$short.ZIP" ]; then
    checkzip "$dist/ORVWIN$short.ZIP" "${common[@]}"
    local dir=$scratch/ORVWIN$short
    head -c 2 "$dir/ORVANTIS.EXE" | grep -q MZ || fail "ORVWIN$short.ZIP: ORVANTIS.EXE is no Windows program"
    # The one program for every Windows: 32-bit Windows runs no other.
    local format
    format=$(peformat "$dir/ORVANTIS.EXE")
    [ "$format" = "PE32 i386" ] ||
      fail "ORVWIN$short.ZIP: ORVANTIS.EXE is $format, not PE32 i386 (which 32-bit Windows runs)"
    for want in 'MinGW-w64' 'winpthreads' 'GCC Runtime Library Exception'; do
      contains "$dir/LICENSE.TXT" "$want" || fail "ORVWIN$short.ZIP: LICENSE.TXT lacks $want"
    done
    ok "ORVWIN$short.ZIP: $(cd "$dir" && echo *)"
  else
    skip "ORVWIN$short.ZIP" "not made (run tools/archives.sh, and see what it says)"
  fi

  if [ -f "$dist/ORVDOS$short.ZIP" ]; then
    checkzip "$dist/ORVDOS$short.ZIP" "${common[@]}" CWSDPMI.EXE
    local dir=$scratch/ORVDOS$short
    local prefix=
    finddjgpp && prefix=$djgpp_prefix
    cmp -s "$dir/CWSDPMI.EXE" "$prefix/bin/CWSDPMI.EXE" || fail "ORVDOS$short.ZIP: CWSDPMI.EXE is not DJGPP's"
    cmp -s "$dir/ORVANTIS.EXE" "$(find build-dist-dos -maxdepth 1 -iname orvantis.exe | head -n 1)" || fail "ORVDOS$short.ZIP: ORVANTIS.EXE is not the DOS build's"
    local lic=$dir/LICENSE.TXT
    for want in 'built with DJGPP' 'https://www.delorie.com/djgpp/' \
      'This product includes software developed by the University of California, Berkeley and its contributors' \
      'http://sandmann.dotster.com/cwsdpmi/' 'GNU GENERAL PUBLIC LICENSE'; do
      contains "$lic" "$want" || fail "ORVDOS$short.ZIP: LICENSE.TXT lacks: $want"
    done
    # CWSDPMI's licence verbatim (as DOS text).
    local cws=$prefix/share/doc/djgpp-gcc12/licences/cwsdpmi/COPYING.CWS start
    start=$(grep -n -m 1 -F "$(head -n 1 "$cws")" "$lic" | cut -d: -f1)
    [ -n "$start" ] && sed -n "$start,$((start + $(wc -l <"$cws") - 1))p" "$lic" | cmp -s - <(dostext "$cws") ||
      fail "ORVDOS$short.ZIP: LICENSE.TXT lacks COPYING.CWS verbatim"
    # The processor it needs, the same in every text: a 386, which
    # tools/dostest.sh checks (no Pentium or 586 said to be needed).
    grep -q '(386 or later' "$dir/FILE_ID.DIZ" || fail "ORVDOS$short.ZIP: FILE_ID.DIZ names no 386"
    contains "$dir/ORVANTIS.DOC" 'It runs on a 386 or later' || fail "ORVANTIS.DOC names no 386"
    contains README.md 'It runs on a 386 or later' || fail "README.md names no 386"
    if grep -Eiq '(needs|requires) a (Pentium|586)|586 or later' "$dir/FILE_ID.DIZ" "$dir/ORVANTIS.DOC" README.md; then
      fail "FILE_ID.DIZ, ORVANTIS.DOC or README.md says a 586 is needed"
    fi
    ok "ORVDOS$short.ZIP: $(cd "$dir" && echo *)"
  else
    skip "ORVDOS$short.ZIP" "not made (run tools/archives.sh, and see what it says)"
  fi
  return 0
}

archives
finish
