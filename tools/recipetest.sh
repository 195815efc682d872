#!/usr/bin/env bash
# README's recipes as a sysop pastes them, for a board in /bbs/ezy pointed
# at a scratch board:
#  - the cron line of the weekly job, with its settings lines, run as cron
#    runs it (`env -i` with cron's environment and PATH, /bin/sh, and cron's
#    rule for `%`) on the program of a plain install (under DESTDIR): the
#    reports of the program's own run with those settings;
#  - the cron line with the toss behind it, with README's CrashMail II
#    settings and directories, on a board that posts: Debian's crashmail
#    tosses the real packets of the run;
#  - the settings of /etc/default/orvantis, the toss recipe and the drop-in
#    as files in build-disttest/debian13-recipe/ for tools/debian13.sh,
#    which tools/check.sh runs next on the package (the service under
#    Debian 13's own systemd with README's settings and toss recipe).
#
#   tools/recipetest.sh
#
# Without crashmail it says that it skipped the toss; in CI (CI=true) that
# is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/boards.sh
capjobs 4

# makerecipe DIR: README's settings of the weekly job and its toss recipe
# as files for tools/debian13.sh, each at its path on the board's system:
# the board in /bbs/ezy (with ORVPOST.CFG, Inbound /bbs/ezy/local),
# crashmail's settings, /etc/default/orvantis, the drop-in; and the mkdir
# line for the board's user.
makerecipe() {
  local dir=$1 files=$1/files line settings header
  newboard "$files$tossboard_path"
  postcfg "$tossboard_path/local" >"$files$tossboard_path/ORVPOST.CFG"
  line=$(cronline toss)
  settings=$(printf '%s' "$line" | sed -n 's/.* SETTINGS \([^ ]*\) .*/\1/p')
  readmeblock "; $settings: CrashMail II tosses what ORVANTIS posts" >"$files$settings"
  mkdir -p "$files/etc/default"
  readmeblock "ORVANTIS_DIR=$tossboard_path" >"$files/etc/default/orvantis"
  header=$(dropin)
  mkdir -p "$files$(dirname "$header")"
  readmeblock "# $header" >"$files$header"
  readmeline "mkdir -p $tossboard_path/" >"$dir/asuser.sh"
  local f
  for f in "$files$settings" "$files/etc/default/orvantis" "$files$header" "$dir/asuser.sh"; do
    [ -s "$f" ] || { fail "README's recipe: nothing for ${f#"$files"}"; return 1; }
  done
}

# cronrun LINE BOARD DEST [NAME=value]...: runs the crontab LINE as cron
# runs it, with the settings given: the command is what follows the five
# time fields (Sunday at 23:55, or it fails); an unescaped % ends it (the
# rest, its % signs made line ends, is its standard input) and \% is a %.
# The board's directory (that of its `cd`) is pointed at BOARD, the
# program, named by the Debian package's path as README gives it, at the
# plain install under DESTDIR DEST. Its status is cronrun's; what cron would
# mail is in $scratch/cron.out.
cronrun() {
  local line=$1 dir=$2 dest=$3 prefix=/usr/local readmeprogram=/usr/bin/orvantis minute hour weekday command
  shift 3
  read -r minute hour _ _ weekday command <<<"$line"
  [ "$minute $hour $weekday" = "55 23 0" ] || fail "the cron line does not run on Sunday at 23:55: $line"
  local cmd
  cmd=$(printf '%s' "$command" | awk '{
    out = ""; input = ""; inin = 0
    for (i = 1; i <= length($0); i++) {
      c = substr($0, i, 1)
      if (c == "\\" && substr($0, i + 1, 1) == "%") { c = "%"; i++ }
      else if (c == "%") { if (inin) { input = input "\n" } else { inin = 1 }; continue }
      if (inin) input = input c; else out = out c
    }
    print out > "/dev/stdout"; printf "%s", input > "/dev/stderr"
  }' 2>"$scratch/cron.stdin")
  local board
  board=$(printf '%s' "$cmd" | sed -n 's/^cd \([^ ]*\) .*/\1/p')
  [[ "$cmd" == *"$readmeprogram "* ]] || fail "the cron line does not name $readmeprogram"
  [[ "$cmd" == *"$readmeprogram --check "* ]] || fail "the cron line does not check the board first"
  [ -n "$board" ] || fail "the cron line does not cd to the board's directory"
  cmd=${cmd//"$readmeprogram"/"$dest$prefix/bin/orvantis"}
  cmd=${cmd//"$board"/"$dir"}
  (cd / && env -i HOME="$scratch" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin "$@" \
    /bin/sh -c "$cmd" <"$scratch/cron.stdin" >"$scratch/cron.out" 2>&1)
}

# cronjobs DEST PREFIX: README's cron lines on the install under DESTDIR DEST.
cronjobs() {
  local dest=$1 prefix=$2
  # The cron line of README.md's weekly job (not the one with the toss
  # behind it: below), as cron runs it (cronrun). The board's directory
  # and the program's full path are pointed into the scratch tree.
  local line
  line=$(cronline plain)
  if [ -z "$line" ]; then
    fail "README.md has no cron line"
  else
    # The settings lines just before it, as cron reads them: NAME = value,
    # blanks around both trimmed, one pair of quotes around the value taken off.
    local cronenv=() setting name value
    while IFS= read -r setting; do
      name=$(printf '%s' "${setting%%=*}" | sed 's/^ *//; s/ *$//')
      value=$(printf '%s' "${setting#*=}" | sed 's/^ *//; s/ *$//; s/^"\(.*\)"$/\1/; s/^'"'"'\(.*\)'"'"'$/\1/')
      cronenv+=("$name=$value")
    done < <(grep -B 10 -xF "    $line" README.md | sed 's/^    //' | awk -v cron="$line" '
      $0 == cron { for (i = 0; i < n; i++) print kept[i]; exit }
      /^[A-Za-z_][A-Za-z0-9_]* *=/ { kept[n++] = $0; next }
      { n = 0 }')
    newboard "$scratch/cronboard"
    local status=0 before=$failures
    cronrun "$line" "$scratch/cronboard" "$dest" "${cronenv[@]}" || status=$?
    [ "$status" -eq 0 ] || fail "the cron line: status $status"
    [ ! -s "$scratch/cron.out" ] || fail "the cron line prints what cron would mail: $(cat "$scratch/cron.out")"
    # The same reports as a run of the build's program with those settings.
    newboard "$scratch/cronref"
    (cd "$scratch/cronref" && env -u ORVANTIS_BOARD -u ORVANTIS_PHONE "${cronenv[@]}" \
      "$root/$build/orvantis" EZYMAIL.LOG >/dev/null)
    local r n=0
    for r in "$scratch"/cronref/*ECHO.TXT; do
      n=$((n + 1))
      cmp -s "$r" "$scratch/cronboard/$(basename "$r")" || fail "the cron line's $(basename "$r")"
    done
    [ "$n" -gt 0 ] || fail "the cron line's reports"
    local v
    for v in "${cronenv[@]}"; do
      case $v in
        ORVANTIS_BOARD=*) grep -qF " Echomail Statistics for ${v#*=} " "$scratch/cronboard/WECHO.TXT" ||
          fail "the cron line's ORVANTIS_BOARD" ;;
        ORVANTIS_PHONE=*) grep -qF "Call Quillhouse on ${v#*=} for" "$scratch/cronboard/WECHO.TXT" ||
          fail "the cron line's ORVANTIS_PHONE" ;;
      esac
    done
    ls "$scratch"/cronboard/*.OUT >/dev/null 2>&1 && grep -q $'finished...\r$' "$scratch"/cronboard/*.OUT ||
      fail "the cron line keeps no console text"
    # Without the full path, cron's PATH does not find a program in /usr/local/bin.
    env -i PATH=/usr/bin:/bin /bin/sh -c 'command -v orvantis' >/dev/null 2>&1 &&
      [ "$(env -i PATH=/usr/bin:/bin /bin/sh -c 'command -v orvantis')" = "$prefix/bin/orvantis" ] &&
      fail "cron's PATH holds $prefix/bin"
    true
    if [ "$failures" -eq "$before" ]; then ok "the cron line: $line (with ${cronenv[*]:-no settings})"; fi
  fi

  # The cron line with the toss behind it, on a board that posts.
  if have crashmail; then
    line=$(cronline toss)
    if [ -z "$line" ]; then
      fail "README.md has no cron line with the toss"
    elif tossboard "$scratch/crontoss"; then
      local status=0
      cronrun "$line" "$scratch/crontoss" "$dest" || status=$?
      if [ "$status" -ne 0 ] || [ -s "$scratch/cron.out" ]; then
        fail "the cron line with the toss: status $status: $(cat "$scratch/cron.out")"
      else
        tossed "$scratch/crontoss" "the cron line with the toss"
      fi
    fi
  else
    skip "README's toss recipe" "no crashmail (Debian: crashmail)"
  fi
}

distbuild
# The plain install that the cron lines run, as README's Building and
# installing makes it (tools/installtest.sh tests it).
DESTDIR=$scratch/dest cmake --install "$build" >/dev/null
cronjobs "$scratch/dest" /usr/local

# README's settings and toss recipe as files for tools/debian13.sh.
rm -rf "$build/debian13-recipe"
makerecipe "$build/debian13-recipe" && ok "README's recipe for tools/debian13.sh in $build/debian13-recipe" ||
  fail "README's recipe for tools/debian13.sh"
finish
