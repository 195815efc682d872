#!/usr/bin/env bash
# Tests what a sysop installs, the way a sysop meets it:
#
#   package   the Debian package of `cmake --build <dir> --target
#             package`: lintian finds no error and no warning (its other
#             findings are shown), its files are where they belong, and the
#             program and the weekly service's script run from it, unpacked
#             with dpkg -x in a scratch root, also as the confined service
#             runs it; README's settings and toss recipe as files in
#             build-disttest/debian13-recipe/ for tools/debian13.sh, which
#             tools/check.sh runs next on the package (lintian,
#             install, enable, purge; the service under Debian 13's own
#             systemd with README's settings and toss recipe);
#   install   a plain `cmake --install` (under DESTDIR) and the uninstall
#             target, and the cron line of README.md run as cron runs it:
#             `env -i` with cron's environment and PATH, /bin/sh, and cron's
#             rule for `%`;
#   archives  the ZIP archives that tools/archives.sh made in build-dist/
#             (tools/check.sh runs it first): their names, every file, the
#             texts' form, and that unpacked over a board (unzip -o) they
#             create or change no file the program reads.
#
#   tools/disttest.sh [package|install|archives]...    # default: all three
#
# A part whose tools are missing (lintian, dpkg-deb, zip, unzip, groff, the
# cross compilers) says SKIPPED and passes; in CI (CI=true) it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/toolchains.sh
root=$PWD
parts=("${@:-package install archives}")
parts=(${parts[*]})
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 4 ] && jobs=4
version=$(sed -n 's/^project(orvantis VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
short=${version//./}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvdist.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "disttest.sh: FAIL: $*" >&2
  failures=$((failures + 1))
}
passes=0
ok() {
  echo "disttest.sh: ok   $*"
  passes=$((passes + 1))
}
# skip PART WHY: passes outside CI, fails in it.
skip() {
  if [ "${CI:-}" = true ]; then
    fail "$1 cannot be tested: $2"
  else
    echo "disttest.sh: SKIPPED $1: $2" >&2
  fi
}
have() { command -v "$1" >/dev/null 2>&1; }
# contains FILE TEXT: FILE holds TEXT, line ends and runs of blanks aside.
contains() { tr -s '\r\n\t ' ' ' <"$1" | grep -qF -- "$(printf '%s' "$2" | tr -s '\r\n\t ' ' ')"; }
dostext() { sed 's/\r$//; s/$/\r/' "$@"; }

# One build for the package and the plain install: the program, the demo
# board generator for boards to run on, warnings as errors.
build=build-disttest
configure() {
  [ -n "${configured:-}" ] && return 0
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON -DORVANTIS_DEMO=ON >/dev/null
  cmake --build "$build" -j "$jobs"
  configured=1
}

# newboard DIR: a demo board whose log ends today.
newboard() {
  mkdir -p "$1"
  cp demo/ORVANTIS.CFG "$1/"
  (cd "$1" && "$root/$build/demo/mkboard" "$root/demo/areas.txt" >/dev/null)
}

# The reports a run of the build's own program leaves on a fresh board.
reference() {
  if [ ! -d "$scratch/reference" ]; then
    newboard "$scratch/reference"
    (cd "$scratch/reference" && ORVANTIS_BOARD= ORVANTIS_PHONE= "$root/$build/orvantis" EZYMAIL.LOG >console.txt)
  fi
}

# samereports DIR: DIR holds the reports of the reference run, byte for byte.
samereports() {
  reference
  local r n=0
  for r in "$scratch"/reference/*ECHO.TXT; do
    n=$((n + 1))
    cmp -s "$r" "$1/$(basename "$r")" || return 1
  done
  [ "$n" -gt 0 ]
}

# --- the Debian package ---------------------------------------------------
package() {
  local tool
  for tool in dpkg-deb lintian; do
    have "$tool" || { skip package "no $tool (Debian: dpkg, lintian)"; return 0; }
  done
  configure
  cmake --build "$build" -j "$jobs" --target package >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "the package target"; return 0; }
  local deb=$build/orvantis_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { fail "no $deb"; return 0; }

  local lflags=()
  [ "$(id -u)" -eq 0 ] && lflags=(--allow-root)
  local lstatus=0
  lintian "${lflags[@]}" --display-info "$deb" >"$scratch/lintian.txt" 2>&1 || lstatus=$?
  echo "disttest.sh: lintian $(basename "$deb"): $(grep -c '^[EWIPX]:' "$scratch/lintian.txt" || true) finding(s)"
  sed 's/^/    /' "$scratch/lintian.txt"
  if [ "$lstatus" -ne 0 ] || grep -q '^[EW]:' "$scratch/lintian.txt"; then
    fail "lintian reports errors or warnings (status $lstatus)"
  else
    ok "lintian: no error, no warning"
  fi

  local pkg=$scratch/pkgroot
  dpkg -x "$deb" "$pkg"
  local f
  for f in usr/bin/orvantis usr/share/man/man1/orvantis.1.gz usr/share/doc/orvantis/copyright \
    usr/share/doc/orvantis/changelog.gz usr/share/doc/orvantis/README.md \
    usr/lib/systemd/system/orvantis.service usr/lib/systemd/system/orvantis.timer etc/default/orvantis \
    usr/lib/orvantis/orvantis-weekly; do
    [ -f "$pkg/$f" ] || fail "the package lacks /$f"
  done
  for f in examples/*.CFG; do
    cmp -s "$f" "$pkg/usr/share/doc/orvantis/examples/$(basename "$f")" ||
      fail "the package lacks the example $f"
  done
  # Nothing under /lib: a link to /usr/lib on Debian 12 and later.
  [ ! -e "$pkg/lib" ] || fail "the package has files under /lib: $(cd "$pkg" && find lib -type f | tr '\n' ' ')"
  [ ! -e "$pkg/usr/share/doc/orvantis/LICENSE" ] || fail "LICENSE beside the copyright file"
  contains "$pkg/usr/share/doc/orvantis/copyright" "$(cat LICENSE)" || fail "the copyright file lacks LICENSE"
  dpkg-deb -f "$deb" Maintainer | grep -qx 'ORVANTIS developers <orvantis@example.org>' ||
    fail "the maintainer"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/default/orvantis ||
    fail "/etc/default/orvantis is no conffile"
  # The maintainer scripts: shell scripts, executable, and on purge the
  # enabled timer is forgotten (tools/debian13.sh runs them).
  mkdir "$scratch/control"
  dpkg-deb -e "$deb" "$scratch/control"
  for f in postinst prerm postrm; do
    [ -x "$scratch/control/$f" ] && sh -n "$scratch/control/$f" || fail "the maintainer script $f"
  done
  grep -q "deb-systemd-helper purge 'orvantis.timer'" "$scratch/control/postrm" ||
    fail "postrm does not forget the timer on purge"
  # A start would run the weekly job at once, on settings not yet made.
  if grep -Eq 'deb-systemd-invoke (\$_dh_action|start|restart) ' "$scratch/control/postinst"; then
    fail "postinst starts the units"
  fi
  gzip -t "$pkg/usr/share/man/man1/orvantis.1.gz" && zcat "$pkg/usr/share/man/man1/orvantis.1.gz" |
    grep -q 'ORVANTIS_PHONE' || fail "the man page"
  gzip -t "$pkg/usr/share/doc/orvantis/changelog.gz" || fail "the changelog"
  if have readelf; then
    if readelf -S "$pkg/usr/bin/orvantis" | grep -q '\.symtab'; then fail "the program is not stripped"; fi
  fi
  # The timer: Sundays at 23:55, missed runs not caught up; not enabled.
  grep -qx 'OnCalendar=Sun 23:55' "$pkg/usr/lib/systemd/system/orvantis.timer" || fail "the timer's time"
  grep -qx 'Persistent=false' "$pkg/usr/lib/systemd/system/orvantis.timer" || fail "the timer catches up"
  [ ! -e "$pkg/etc/systemd" ] || fail "the package enables its units"
  grep -qx 'EnvironmentFile=/etc/default/orvantis' "$pkg/usr/lib/systemd/system/orvantis.service" ||
    fail "the service's settings"
  grep -qx 'ExecStart=/usr/lib/orvantis/orvantis-weekly' "$pkg/usr/lib/systemd/system/orvantis.service" ||
    fail "the service's program"
  if have systemd-analyze; then
    systemd-analyze calendar 'Sun 23:55' >/dev/null || fail "systemd-analyze calendar"
  fi
  # Every line of the settings is a comment or NAME=value, as systemd reads it.
  if grep -Ev '^(#.*|[A-Z_]+=.*|)$' "$pkg/etc/default/orvantis"; then fail "a line of /etc/default/orvantis"; fi

  # The program from the unpacked package, on a board.
  "$pkg/usr/bin/orvantis" --version | grep -q "^ORVANTIS $version " || fail "orvantis --version"
  newboard "$scratch/pkgboard"
  (cd "$scratch/pkgboard" && ORVANTIS_BOARD= ORVANTIS_PHONE= "$pkg/usr/bin/orvantis" EZYMAIL.LOG >/dev/null) ||
    fail "the packaged program's run"
  samereports "$scratch/pkgboard" && ok "the packaged program's reports" || fail "the packaged program's reports"

  # The service's script, with the settings of /etc/default/orvantis pointed
  # at a scratch board, twice: the console text is appended.
  newboard "$scratch/weekly"
  local settings=(ORVANTIS_DIR="$scratch/weekly" ORVANTIS_LOG=EZYMAIL.LOG ORVANTIS_OUTPUT=ORVANTIS.OUT
    ORVANTIS_USER="$(id -un)" ORVANTIS_BOARD= ORVANTIS_PHONE="+1-555-0142")
  local status=0
  for _ in 1 2; do
    env -i PATH=/usr/bin:/bin "${settings[@]}" "$pkg/usr/lib/orvantis/orvantis-weekly" 2>>"$scratch/weekly.err" ||
      status=$?
  done
  [ "$status" -eq 0 ] || fail "orvantis-weekly: status $status"
  [ ! -s "$scratch/weekly.err" ] || fail "orvantis-weekly writes to standard error on success: $(cat "$scratch/weekly.err")"
  [ "$(grep -c $'^ORVANTIS [0-9.]* finished...\r$' "$scratch/weekly/ORVANTIS.OUT" || true)" -eq 2 ] ||
    fail "orvantis-weekly: ORVANTIS.OUT does not hold two runs"
  grep -q $'Call Quillhouse on +1-555-0142 for the latest version.\r$' "$scratch/weekly/WECHO.TXT" ||
    fail "orvantis-weekly: ORVANTIS_PHONE"
  status=0
  env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_DIR="$scratch/none" \
    "$pkg/usr/lib/orvantis/orvantis-weekly" 2>"$scratch/weekly.err" || status=$?
  [ "$status" -eq 2 ] && grep -q "no board directory" "$scratch/weekly.err" ||
    fail "orvantis-weekly without a board directory: status $status"
  # A failed run: its console text (and only this run's) goes to standard
  # error too, without CRs, for the journal; the file keeps it as well.
  status=0
  env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_LOG=NOLOG.LOG \
    "$pkg/usr/lib/orvantis/orvantis-weekly" 2>"$scratch/weekly.err" || status=$?
  local want
  want=$(printf '\nORVANTIS %s - Ezycom 1.02 Echomail Statistic Generator\n\nError opening NOLOG.LOG ! Orvantis Aborted!\n\n' "$version" | od -An -c)
  if [ "$status" -eq 2 ] && [ "$(od -An -c <"$scratch/weekly.err")" = "$want" ] &&
    tail -n 2 "$scratch/weekly/ORVANTIS.OUT" | grep -q $'^Error opening NOLOG.LOG ! Orvantis Aborted!\r$'; then
    ok "orvantis-weekly: a failed run's console text on standard error"
  else
    fail "orvantis-weekly, a failed run: status $status, standard error: $(cat -A "$scratch/weekly.err")"
  fi
  # As root it runs as the board's user, whose file the console text then is.
  if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 && have runuser; then
    newboard "$scratch/weekly-nobody"
    chmod 755 "$scratch" && chmod 777 "$scratch/weekly-nobody"
    env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_DIR="$scratch/weekly-nobody" ORVANTIS_USER=nobody \
      "$pkg/usr/lib/orvantis/orvantis-weekly" || fail "orvantis-weekly as nobody"
    [ "$(stat -c %U "$scratch/weekly-nobody/ORVANTIS.OUT")" = nobody ] &&
      [ "$(stat -c %U "$scratch/weekly-nobody/WECHO.TXT")" = nobody ] || fail "orvantis-weekly did not run as nobody"
  fi
  confined "$pkg"
  ok "the package"

  # README's settings and toss recipe as files for tools/debian13.sh, which
  # tools/check.sh runs next on this package in a minimal Debian 13.
  rm -rf "$build/debian13-recipe"
  makerecipe "$build/debian13-recipe" || fail "README's recipe for tools/debian13.sh"
  return 0
}

# --- the toss recipe of README.md ----------------------------------------
# The recipe of README's Posting, as written there, on a scratch board for
# /bbs/ezy: CrashMail II's settings (the block that names its own file,
# written where the toss's SETTINGS says), the line that makes its
# directories, then the cron line with the toss behind it (plaininstall) or
# the drop-in's ExecStartPost= after the confined service's run (confined).
# The board's ORVPOST.CFG is examples/ORVPOST.CFG with `Inbound
# /bbs/ezy/local`, as README says; Debian's crashmail tosses the real
# packets that the run posts.

# readmeblock FIRST: the indented block of README.md whose first line is
# FIRST (without the indent), indent taken off.
readmeblock() {
  awk -v first="    $1" '$0 == first { on = 1 } on && !/^    / { exit } on { sub(/^    /, ""); print }' README.md
}
# readmeline PREFIX: the first indented line of README.md starting with PREFIX.
readmeline() { grep -F -- "    $1" README.md | head -n 1 | sed 's/^    //'; }
# tosscronline: README's cron line with the toss behind it.
tosscronline() {
  grep -E '^    [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' README.md | grep crashmail | head -n 1 | sed 's/^    //'
}

tossboard_path=/bbs/ezy
# tossboard DIR [USER]: a demo board that posts into DIR/local, with the
# recipe's CrashMail settings and directories (made as USER, as root).
tossboard() {
  local dir=$1 user=${2:-} line settings block
  newboard "$dir"
  [ -z "$user" ] || chmod 777 "$dir"
  tr -d '\r' <examples/ORVPOST.CFG | sed "s|^Inbound .*|Inbound  $tossboard_path/local|" |
    sed "s|$tossboard_path|$dir|g" | dostext >"$dir/ORVPOST.CFG"
  line=$(tosscronline)
  settings=$(printf '%s' "$line" | sed -n 's/.* SETTINGS \([^ ]*\) .*/\1/p')
  block=$(readmeblock "; $settings: CrashMail II tosses what ORVANTIS posts")
  [ -n "$settings" ] && [ -n "$block" ] ||
    { fail "README's toss recipe: no crashmail settings named with SETTINGS (${settings:-none})"; return 1; }
  printf '%s\n' "$block" | sed "s|$tossboard_path|$dir|g" >"${settings//"$tossboard_path"/"$dir"}"
  line=$(readmeline "mkdir -p $tossboard_path/")
  [ -n "$line" ] || { fail "README's toss recipe: no mkdir line"; return 1; }
  line=${line//"$tossboard_path"/"$dir"}
  if [ -n "$user" ]; then (cd / && runuser -u "$user" -- sh -c "$line"); else sh -c "$line"; fi ||
    fail "README's toss recipe: $line"
}
# makerecipe DIR: README's settings of the weekly job and its toss recipe
# as files for tools/debian13.sh, each at its path on the board's system:
# the board in /bbs/ezy (with ORVPOST.CFG, Inbound /bbs/ezy/local),
# crashmail's settings, /etc/default/orvantis, the drop-in; and the mkdir
# line for the board's user.
makerecipe() {
  local dir=$1 files=$1/files line settings header
  newboard "$files$tossboard_path"
  tr -d '\r' <examples/ORVPOST.CFG | sed "s|^Inbound .*|Inbound  $tossboard_path/local|" |
    dostext >"$files$tossboard_path/ORVPOST.CFG"
  line=$(tosscronline)
  settings=$(printf '%s' "$line" | sed -n 's/.* SETTINGS \([^ ]*\) .*/\1/p')
  readmeblock "; $settings: CrashMail II tosses what ORVANTIS posts" >"$files$settings"
  mkdir -p "$files/etc/default"
  readmeblock "ORVANTIS_DIR=$tossboard_path" >"$files/etc/default/orvantis"
  header=$(grep -m 1 -E '^    # /etc/systemd/system/orvantis\.service\.d/[^ /]+\.conf$' README.md | sed 's/^    # //')
  mkdir -p "$files$(dirname "$header")"
  readmeblock "# $header" >"$files$header"
  readmeline "mkdir -p $tossboard_path/" >"$dir/asuser.sh"
  local f
  for f in "$files$settings" "$files/etc/default/orvantis" "$files$header" "$dir/asuser.sh"; do
    [ -s "$f" ] || { fail "README's recipe: nothing for ${f#"$files"}"; return 1; }
  done
}

# tossed DIR WHAT: the run's packets are gone from DIR/local and their
# messages are in the JAM bases of WN.STATS and FIDO.STATS, the log says no
# error.
tossed() {
  local dir=$1 what=$2 base
  local title=" Echomail Statistics for "
  if [ -n "$(ls -A "$dir/local" 2>/dev/null)" ] || [ ! -d "$dir/local" ]; then
    fail "$what: the packets were not tossed: $(ls "$dir/local" 2>&1 | tr '\n' ' ')"
    return 0
  fi
  for base in wnstats fidostats; do
    grep -qF 'Weekly echomail statistics' "$dir/msgbase/$base.jhr" 2>/dev/null &&
      grep -qaF "$title" "$dir/msgbase/$base.jdt" ||
      { fail "$what: no message in the base $base"; return 0; }
  done
  if grep '^%' "$dir/crashmail.log"; then fail "$what: crashmail's log has errors"; return 0; fi
  ok "$what: the posted packets tossed into WN.STATS and FIDO.STATS by crashmail"
}

# confined PKGROOT: the service of the unpacked package, as systemd runs it
# so far as it can be without systemd as PID 1: the unit as systemd reads
# it (systemd-analyze verify, nothing to say; its ExecStart pointed into
# PKGROOT), its exposure (systemd-analyze security), and its ExecStart run
# as root the unit's way: from /, no standard input, systemd's PATH and the
# settings of its EnvironmentFile (the package's own, the board pointed at
# a scratch board of user nobody), NoNewPrivileges= and the
# CapabilityBoundingSet= of the unit (setpriv), ProtectSystem=full (/usr,
# /boot, /efi and /etc read-only) and PrivateNetwork= (namespaces of
# unshare). PrivateTmp=, PrivateDevices=, the system call filter, the
# address families and the kernel's protections are not reproduced here:
# tools/debian13.sh runs the service under a real systemd with all of them.
confined() {
  local pkg=$1 unit=$1/usr/lib/systemd/system/orvantis.service
  have systemd-analyze || { skip "the confined service" "no systemd-analyze (Debian: systemd)"; return 0; }
  mkdir -p "$scratch/units"
  sed "s|^ExecStart=/|ExecStart=$pkg/|" "$unit" >"$scratch/units/orvantis.service"
  cp "$pkg/usr/lib/systemd/system/orvantis.timer" "$scratch/units/"
  systemd-analyze verify --man=no "$scratch/units/orvantis.service" "$scratch/units/orvantis.timer" \
    >"$scratch/verify.txt" 2>&1 || true
  [ ! -s "$scratch/verify.txt" ] && ok "systemd-analyze verify: the units" ||
    fail "systemd-analyze verify: $(cat "$scratch/verify.txt")"
  local exposure
  exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  if [ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
    ok "systemd-analyze security: exposure $exposure"
  else
    fail "systemd-analyze security: exposure ${exposure:-unknown}, more than 2.0"
  fi

  local tool
  for tool in setpriv unshare runuser; do
    have "$tool" || { skip "the confined service's run" "no $tool (Debian: util-linux)"; return 0; }
  done
  [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 ||
    { skip "the confined service's run" "needs root and a user nobody"; return 0; }
  local value caps=-all nnp=() execstart
  grep -qx 'NoNewPrivileges=yes' "$unit" && nnp=(--no-new-privs)
  for value in $(sed -n 's/^CapabilityBoundingSet=//p' "$unit"); do
    value=${value#CAP_}
    caps+=",+${value,,}"
  done
  # Boards and inbounds under /srv and /home stay writable.
  grep -qx 'ProtectSystem=full' "$unit" && grep -qx 'ProtectHome=no' "$unit" &&
    grep -qx 'PrivateNetwork=yes' "$unit" ||
    fail "the service lost ProtectSystem=full, ProtectHome=no or PrivateNetwork=yes"
  if grep -E '^(ReadOnlyPaths|InaccessiblePaths|TemporaryFileSystem)=' "$unit"; then
    fail "the service hides or freezes more of the file system than /usr, /boot and /etc"
  fi
  execstart=$pkg$(sed -n 's/^ExecStart=//p' "$unit")
  # The settings file the way systemd reads it: NAME=value, one pair of
  # quotes around the value taken off; comments and empty lines skipped.
  chmod 755 "$scratch"
  local toss=
  if have crashmail; then
    tossboard "$scratch/confined" nobody && toss=1
  else
    skip "README's drop-in for the toss" "no crashmail (Debian: crashmail)"
    newboard "$scratch/confined" && chmod 777 "$scratch/confined"
  fi
  sed -e "s|^ORVANTIS_DIR=.*|ORVANTIS_DIR=$scratch/confined|" -e 's/^ORVANTIS_USER=.*/ORVANTIS_USER=nobody/' \
    "$pkg/etc/default/orvantis" >"$scratch/confined.env"
  local environment=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin LANG=C.UTF-8) line
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    value=${line#*=}
    value=${value#\"} value=${value%\"}
    environment+=("${line%%=*}=$value")
  done <"$scratch/confined.env"
  # confinedrun COMMAND...: COMMAND as the unit runs its Exec lines.
  confinedrun() {
    (cd / && unshare -m -n --propagation private sh -c '
      for d in /usr /boot /efi /etc; do
        [ -d "$d" ] || continue
        mount --bind "$d" "$d" && mount -o remount,bind,ro "$d" || exit 99
      done
      exec "$@"' sh setpriv "${nnp[@]}" --bounding-set "$caps" \
      env -i "${environment[@]}" "$@" </dev/null)
  }
  local status=0
  confinedrun "$execstart" >"$scratch/confined.out" 2>&1 || status=$?
  if [ "$status" -eq 0 ] && [ ! -s "$scratch/confined.out" ] && samereports "$scratch/confined" &&
    [ "$(stat -c %U "$scratch/confined/WECHO.TXT")" = nobody ] &&
    grep -q $'finished...\r$' "$scratch/confined/ORVANTIS.OUT"; then
    ok "the confined service's run (${nnp[*]} --bounding-set $caps, read-only /usr and /etc, no network)"
  else
    fail "the confined service's run: status $status: $(cat "$scratch/confined.out")"
    return 0
  fi
  [ -n "$toss" ] || return 0

  # README's drop-in: systemd takes it, and its ExecStartPost= tosses what
  # the run posted, run as the unit runs it (the board's user nobody).
  local header block post
  header=$(grep -m 1 -E '^    # /etc/systemd/system/orvantis\.service\.d/[^ /]+\.conf$' README.md | sed 's/^    //')
  block=$(readmeblock "$header")
  # Its lines as systemd reads them: a line ending in \ goes on in the next.
  post=$(printf '%s\n' "$block" | sed -e ':a' -e '/\\$/{N; s/\\\n/ /; ba' -e '}' | sed -n 's/^ExecStartPost=//p')
  if [ -z "$header" ] || [ -z "$post" ]; then
    fail "README has no drop-in with ExecStartPost="
    return 0
  fi
  mkdir -p "$scratch/units/orvantis.service.d"
  printf '%s\n' "$block" >"$scratch/units/orvantis.service.d/$(basename "$header")"
  SYSTEMD_UNIT_PATH="$scratch/units:" systemd-analyze verify --man=no orvantis.service >"$scratch/verify.txt" 2>&1 ||
    true
  [ ! -s "$scratch/verify.txt" ] || fail "systemd-analyze verify with README's drop-in: $(cat "$scratch/verify.txt")"
  [[ "$post" == *" -u bbs "* ]] || fail "README's drop-in does not run the toss as the board's user bbs"
  post=${post//" -u bbs "/" -u nobody "}
  post=${post//"$tossboard_path"/"$scratch/confined"}
  local words
  read -ra words <<<"$post"
  status=0
  confinedrun "${words[@]}" >"$scratch/confined.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    fail "README's drop-in, ExecStartPost=: status $status: $(cat "$scratch/confined.out")"
  else
    tossed "$scratch/confined" "README's drop-in, ExecStartPost= after the confined run"
  fi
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
  [ -n "$board" ] || fail "the cron line does not cd to the board's directory"
  cmd=${cmd//"$readmeprogram"/"$dest$prefix/bin/orvantis"}
  cmd=${cmd//"$board"/"$dir"}
  (cd / && env -i HOME="$scratch" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin "$@" \
    /bin/sh -c "$cmd" <"$scratch/cron.stdin" >"$scratch/cron.out" 2>&1)
}

# --- the Debian package for arm64 ------------------------------------------
# Cross-built with cmake/aarch64-linux-gnu.cmake, checked against the amd64
# package of package() above: the same files, every one but the program
# byte for byte the same, the same control fields but the architecture and
# what follows from it, lintian's findings the same; the program is arm64,
# stripped, and runs from it under qemu-user with the same reports.
packagearm64() {
  local amd=$scratch/pkgroot
  [ -d "$amd" ] || { skip "the arm64 package" "no amd64 package to hold it to"; return 0; }
  findaarch64 || { skip "the arm64 package" "$missing"; return 0; }
  have qemu-aarch64 || { skip "the arm64 package" "no qemu-aarch64 (Debian: qemu-user)"; return 0; }
  local abuild=build-disttest-arm64
  { cmake -S . -B "$abuild" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DCMAKE_BUILD_TYPE=Release -DORVANTIS_WERROR=ON &&
    cmake --build "$abuild" -j "$jobs" --target package; } >"$scratch/cpack-arm64.log" 2>&1 ||
    { cat "$scratch/cpack-arm64.log" >&2; fail "the arm64 package target"; return 0; }
  local deb=$abuild/orvantis_${version}_arm64.deb
  [ -f "$deb" ] || { fail "no $deb"; return 0; }
  local amddeb=$build/orvantis_${version}_$(dpkg --print-architecture).deb field
  [ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "the arm64 package's architecture"
  for field in Package Version Maintainer Section Priority Description; do
    [ "$(dpkg-deb -f "$deb" "$field")" = "$(dpkg-deb -f "$amddeb" "$field")" ] ||
      fail "the arm64 package's $field differs from the amd64 one's"
  done
  dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "the arm64 package's dependencies"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/default/orvantis ||
    fail "arm64: /etc/default/orvantis is no conffile"

  local lflags=() lstatus=0
  [ "$(id -u)" -eq 0 ] && lflags=(--allow-root)
  lintian "${lflags[@]}" --display-info "$deb" >"$scratch/lintian-arm64.txt" 2>&1 || lstatus=$?
  echo "disttest.sh: lintian $(basename "$deb"): $(grep -c '^[EWIPX]:' "$scratch/lintian-arm64.txt" || true) finding(s)"
  if [ "$lstatus" -ne 0 ] || ! diff <(sort "$scratch/lintian.txt") <(sort "$scratch/lintian-arm64.txt") >&2; then
    fail "lintian finds in the arm64 package what it does not in the amd64 one (status $lstatus)"
  else
    ok "lintian: the arm64 package's findings are the amd64 one's"
  fi

  local arm=$scratch/pkgroot-arm64 f
  dpkg -x "$deb" "$arm"
  if ! diff <(cd "$amd" && find . | sort) <(cd "$arm" && find . | sort) >&2; then
    fail "the arm64 package's files are not the amd64 one's"
  fi
  while IFS= read -r f; do
    [ "$f" = ./usr/bin/orvantis ] || cmp -s "$amd/$f" "$arm/$f" || fail "arm64: $f differs"
  done < <(cd "$amd" && find . -type f)
  if have readelf; then
    readelf -h "$arm/usr/bin/orvantis" | grep -q 'AArch64' || fail "the arm64 program is no arm64 program"
    if readelf -S "$arm/usr/bin/orvantis" | grep -q '\.symtab'; then fail "the arm64 program is not stripped"; fi
  fi
  "$root/tools/qemu-run.sh" "$arm/usr/bin/orvantis" --version | grep -q "^ORVANTIS $version " ||
    fail "arm64: orvantis --version"
  newboard "$scratch/pkgboard-arm64"
  (cd "$scratch/pkgboard-arm64" && ORVANTIS_BOARD= ORVANTIS_PHONE= "$root/tools/qemu-run.sh" \
    "$arm/usr/bin/orvantis" EZYMAIL.LOG >/dev/null) || fail "the packaged arm64 program's run"
  samereports "$scratch/pkgboard-arm64" && ok "the packaged arm64 program's reports" ||
    fail "the packaged arm64 program's reports"
  ok "the arm64 package"
  return 0
}

# --- the plain install and the cron line ---------------------------------
plaininstall() {
  configure
  local dest=$scratch/dest
  DESTDIR=$dest cmake --install "$build" >/dev/null
  local prefix=/usr/local f
  for f in bin/orvantis share/doc/orvantis/README.md share/doc/orvantis/LICENSE; do
    [ -f "$dest$prefix/$f" ] || fail "cmake --install: no $prefix/$f"
  done
  ls "$dest$prefix"/share/man/man1/orvantis.1* >/dev/null 2>&1 || fail "cmake --install: no man page"
  for f in examples/*.CFG; do
    [ -f "$dest$prefix/share/doc/orvantis/examples/$(basename "$f")" ] || fail "cmake --install: no $f"
  done
  [ ! -e "$dest/etc" ] && [ ! -e "$dest/lib" ] || fail "cmake --install wrote outside its prefix"

  # The cron line of README.md's weekly job (not the one with the toss
  # behind it: tossrecipe), as cron runs it (cronrun). The board's directory
  # and the program's full path are pointed into the scratch tree.
  local line
  line=$(grep -E '^    [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' README.md | grep -v crashmail | head -n 1 |
    sed 's/^    //')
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
    line=$(tosscronline)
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

  DESTDIR=$dest cmake --build "$build" --target uninstall >/dev/null
  left=$(find "$dest" -type f | sed "s|^$dest||")
  [ -z "$left" ] || fail "uninstall left $left"
  [ ! -e "$dest$prefix/share/doc/orvantis" ] || fail "uninstall left the documentation directory"
  ok "cmake --install and the uninstall target"
  return 0
}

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
  elif [ -f cmake/djgpp.cmake ]; then
    skip "ORVDOS$short.ZIP" "not made (run tools/archives.sh, and see what it says)"
  else
    echo "disttest.sh: SKIPPED ORVDOS$short.ZIP: this tree has no DOS build yet" >&2
  fi
  return 0
}

for part in "${parts[@]}"; do
  case $part in
    package) package && packagearm64 ;;
    install) plaininstall ;;
    archives) archives ;;
    *) echo "disttest.sh: no part $part" >&2; exit 1 ;;
  esac
done
# The closing line counts the checks in the form test summaries use.
echo "disttest: $passes passed, $failures failed"
[ "$failures" -eq 0 ] || exit 1
