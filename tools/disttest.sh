#!/usr/bin/env bash
# Tests what a sysop installs, the way a sysop meets it:
#
#   package   the Debian package of `cmake --build <dir> --target
#             package`: lintian finds no error (its other findings are
#             shown), its files are where they belong, and the program and
#             the weekly service's script run from it, unpacked with dpkg -x
#             in a scratch root;
#   install   a plain `cmake --install` (under DESTDIR) and the uninstall
#             target, and the cron line of README.md run as cron runs it:
#             `env -i` with cron's environment and PATH, /bin/sh, and cron's
#             rule for `%`;
#   archives  the ZIP archives of tools/archives.sh: their names, every file
#             and the texts' form.
#
#   tools/disttest.sh [package|install|archives]...    # default: all three
#
# A part whose tools are missing (lintian, dpkg-deb, zip, unzip, groff, the
# cross compilers) says SKIPPED and passes; in CI (CI=true) it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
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
  if [ "$lstatus" -ne 0 ] || grep -q '^E:' "$scratch/lintian.txt"; then
    fail "lintian reports errors (status $lstatus)"
  else
    ok "lintian: no error"
  fi

  local pkg=$scratch/pkgroot
  dpkg -x "$deb" "$pkg"
  local f
  for f in usr/bin/orvantis usr/share/man/man1/orvantis.1.gz usr/share/doc/orvantis/copyright \
    usr/share/doc/orvantis/changelog.gz usr/share/doc/orvantis/README.md \
    lib/systemd/system/orvantis.service lib/systemd/system/orvantis.timer etc/default/orvantis \
    usr/lib/orvantis/orvantis-weekly; do
    [ -f "$pkg/$f" ] || fail "the package lacks /$f"
  done
  for f in examples/*.CFG; do
    cmp -s "$f" "$pkg/usr/share/doc/orvantis/examples/$(basename "$f")" ||
      fail "the package lacks the example $f"
  done
  [ ! -e "$pkg/usr/share/doc/orvantis/LICENSE" ] || fail "LICENSE beside the copyright file"
  contains "$pkg/usr/share/doc/orvantis/copyright" "$(cat LICENSE)" || fail "the copyright file lacks LICENSE"
  dpkg-deb -f "$deb" Maintainer | grep -qx 'ORVANTIS developers <orvantis@example.org>' ||
    fail "the maintainer"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | grep -qx /etc/default/orvantis ||
    fail "/etc/default/orvantis is no conffile"
  gzip -t "$pkg/usr/share/man/man1/orvantis.1.gz" && zcat "$pkg/usr/share/man/man1/orvantis.1.gz" |
    grep -q 'ORVANTIS_PHONE' || fail "the man page"
  gzip -t "$pkg/usr/share/doc/orvantis/changelog.gz" || fail "the changelog"
  if have readelf; then
    if readelf -S "$pkg/usr/bin/orvantis" | grep -q '\.symtab'; then fail "the program is not stripped"; fi
  fi
  # The timer: Sundays at 23:55, missed runs not caught up; not enabled.
  grep -qx 'OnCalendar=Sun 23:55' "$pkg/lib/systemd/system/orvantis.timer" || fail "the timer's time"
  grep -qx 'Persistent=false' "$pkg/lib/systemd/system/orvantis.timer" || fail "the timer catches up"
  [ ! -e "$pkg/etc/systemd" ] || fail "the package enables its units"
  grep -qx 'EnvironmentFile=/etc/default/orvantis' "$pkg/lib/systemd/system/orvantis.service" ||
    fail "the service's settings"
  grep -qx 'ExecStart=/usr/lib/orvantis/orvantis-weekly' "$pkg/lib/systemd/system/orvantis.service" ||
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
    env -i PATH=/usr/bin:/bin "${settings[@]}" "$pkg/usr/lib/orvantis/orvantis-weekly" || status=$?
  done
  [ "$status" -eq 0 ] || fail "orvantis-weekly: status $status"
  [ "$(grep -c $'^ORVANTIS [0-9.]* finished...\r$' "$scratch/weekly/ORVANTIS.OUT" || true)" -eq 2 ] ||
    fail "orvantis-weekly: ORVANTIS.OUT does not hold two runs"
  grep -q $'Call Quillhouse on +1-555-0142 for the latest version.\r$' "$scratch/weekly/WECHO.TXT" ||
    fail "orvantis-weekly: ORVANTIS_PHONE"
  status=0
  env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_DIR="$scratch/none" \
    "$pkg/usr/lib/orvantis/orvantis-weekly" 2>"$scratch/weekly.err" || status=$?
  [ "$status" -eq 2 ] && grep -q "no board directory" "$scratch/weekly.err" ||
    fail "orvantis-weekly without a board directory: status $status"
  # As root it runs as the board's user, whose file the console text then is.
  if [ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 && have runuser; then
    newboard "$scratch/weekly-nobody"
    chmod 755 "$scratch" && chmod 777 "$scratch/weekly-nobody"
    env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_DIR="$scratch/weekly-nobody" ORVANTIS_USER=nobody \
      "$pkg/usr/lib/orvantis/orvantis-weekly" || fail "orvantis-weekly as nobody"
    [ "$(stat -c %U "$scratch/weekly-nobody/ORVANTIS.OUT")" = nobody ] &&
      [ "$(stat -c %U "$scratch/weekly-nobody/WECHO.TXT")" = nobody ] || fail "orvantis-weekly did not run as nobody"
  fi
  ok "the package"
  return 0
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
  have aarch64-linux-gnu-g++ ||
    { skip "the arm64 package" "no aarch64-linux-gnu-g++ (Debian: g++-aarch64-linux-gnu)"; return 0; }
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

  # The cron line of README.md, as cron runs it: the command is what
  # follows the five time fields; an unescaped % ends it (the rest, its %
  # signs made line ends, is its standard input) and \% is a %. The board's
  # directory and the program's full path are pointed into the scratch tree.
  local line
  line=$(grep -E '^    [0-9*]+ [0-9*]+ [0-9*]+ [0-9*]+ [0-9*A-Za-z]+ +cd ' README.md | head -n 1 | sed 's/^    //')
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
    read -r minute hour _ _ weekday command <<<"$line"
    [ "$minute $hour $weekday" = "55 23 0" ] || fail "the cron line does not run on Sunday at 23:55: $line"
    local cmd input=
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
    [[ "$cmd" == *"$prefix/bin/orvantis "* ]] || fail "the cron line does not name $prefix/bin/orvantis"
    newboard "$scratch/cronboard"
    cmd=${cmd//"$prefix/bin/orvantis"/"$dest$prefix/bin/orvantis"}
    cmd=${cmd//"$board"/"$scratch/cronboard"}
    local status=0 before=$failures
    (cd / && env -i HOME="$scratch" LOGNAME="$(id -un)" SHELL=/bin/sh PATH=/usr/bin:/bin "${cronenv[@]}" \
      /bin/sh -c "$cmd" <"$scratch/cron.stdin" >"$scratch/cron.out" 2>&1) || status=$?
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
      *.TXT | *.DIZ | *.DOC | *.CFG)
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
  for name in examples/*.CFG; do
    dostext "$name" | cmp -s - "$dir/$(basename "$name")" || fail "$(basename "$zipfile"): $name"
  done
}

archives() {
  local tool
  for tool in zip unzip groff; do
    have "$tool" || { skip archives "no $tool (Debian: zip, unzip, groff-base)"; return 0; }
  done
  local dist=$scratch/dist
  tools/archives.sh "$dist" 2>&1 | grep -v '^\[' || true
  local examples=()
  for f in examples/*.CFG; do examples+=("$(basename "$f")"); done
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
    skip "ORVWIN$short.ZIP" "not made (see above)"
  fi

  if [ -f "$dist/ORVDOS$short.ZIP" ]; then
    checkzip "$dist/ORVDOS$short.ZIP" "${common[@]}" CWSDPMI.EXE
    local dir=$scratch/ORVDOS$short
    local prefix=${DJGPP_PREFIX:-}
    [ -n "$prefix" ] || prefix=$(cd "$(dirname "$(command -v i586-pc-msdosdjgpp-g++ || echo /opt/djgpp/bin/x)")/.." && pwd)
    cmp -s "$dir/CWSDPMI.EXE" "$prefix/bin/CWSDPMI.EXE" || fail "ORVDOS$short.ZIP: CWSDPMI.EXE is not DJGPP's"
    cmp -s "$dir/ORVANTIS.EXE" "$(find build-dos -maxdepth 1 -iname orvantis.exe | head -n 1)" || fail "ORVDOS$short.ZIP: ORVANTIS.EXE is not the DOS build's"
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
    ok "ORVDOS$short.ZIP: $(cd "$dir" && echo *)"
  elif [ -f cmake/djgpp.cmake ]; then
    skip "ORVDOS$short.ZIP" "not made (see above)"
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
