#!/usr/bin/env bash
# The Debian packages of `cmake --build <dir> --target package`, as a sysop
# meets them:
#
#   amd64  (build-disttest/) lintian finds no error and no warning (its
#          other findings are shown), its files are where they belong, its
#          control fields and maintainer scripts are right, and the program
#          and the weekly service's script run from it, unpacked with dpkg -x
#          in a scratch root, on demo boards;
#   arm64  (build-disttest-arm64/, cross-built with
#          cmake/aarch64-linux-gnu.cmake) held to the amd64 one, below.
#
#   tools/pkgtest.sh
#
# tools/servicetest.sh runs the amd64 package's service confined, and
# tools/debian13.sh tries it on Debian 13. Without dpkg-deb or lintian, the
# cross compiler or qemu-user it says what it skipped; in CI (CI=true) that
# is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
. tools/boards.sh
capjobs 4

# lintiancheck DEB FINDINGS: this machine's lintian on DEB.
lintiancheck() {
  local flags=()
  [ "$(id -u)" -eq 0 ] && flags=(--allow-root)
  lintianof "$2" "lintian $(basename "$1")" lintian "${flags[@]}" --display-info "$1"
}

# --- the Debian package ---------------------------------------------------
package() {
  local tool
  for tool in dpkg-deb lintian; do
    have "$tool" || { skip "the package" "no $tool (Debian: dpkg, lintian)"; return 0; }
  done
  distbuild
  cmake --build "$build" -j "$jobs" --target package >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "the package target"; return 0; }
  local deb=$build/orvantis_${version}_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || { fail "no $deb"; return 0; }

  lintiancheck "$deb" "$scratch/lintian.txt"
  sed 's/^/    /' "$scratch/lintian.txt"
  if [ "$lintianstatus" -ne 0 ] || grep -q '^[EW]:' "$scratch/lintian.txt"; then
    fail "lintian reports errors or warnings (status $lintianstatus)"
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
  # error too, without CRs, for the journal, and then the reason that
  # orvantis --check gives; the file keeps the console text as well.
  status=0
  env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_LOG=NOLOG.LOG \
    "$pkg/usr/lib/orvantis/orvantis-weekly" 2>"$scratch/weekly.err" || status=$?
  local want
  want=$(printf '\nORVANTIS %s - Ezycom 1.02 Echomail Statistic Generator\n\nError opening NOLOG.LOG ! Orvantis Aborted!\n\norvantis: NOLOG.LOG: no such file (in %s)\n' \
    "$version" "$(cd "$scratch/weekly" && pwd -P)" | od -An -c)
  if [ "$status" -eq 2 ] && [ "$(od -An -c <"$scratch/weekly.err")" = "$want" ] &&
    tail -n 2 "$scratch/weekly/ORVANTIS.OUT" | grep -q $'^Error opening NOLOG.LOG ! Orvantis Aborted!\r$'; then
    ok "orvantis-weekly: a failed run's console text on standard error"
  else
    fail "orvantis-weekly, a failed run: status $status, standard error: $(cat -A "$scratch/weekly.err")"
  fi
  # The check's warnings reach standard error before a run that succeeds.
  newboard "$scratch/weekly-warned"
  printf 'W World Net\r\nF Fidonet\r\n' >"$scratch/weekly-warned/ORVANTIS.CFG"
  status=0
  env -i PATH=/usr/bin:/bin "${settings[@]}" ORVANTIS_DIR="$scratch/weekly-warned" \
    "$pkg/usr/lib/orvantis/orvantis-weekly" 2>"$scratch/weekly.err" || status=$?
  if [ "$status" -eq 0 ] && grep -qx 'orvantis: warning: ORVANTIS.CFG line 1 gave two networks, W World and N et: a network.s name is one word' "$scratch/weekly.err" &&
    ! grep -qv '^orvantis: warning: ' "$scratch/weekly.err" && [ -f "$scratch/weekly-warned/WECHO.TXT" ]; then
    ok "orvantis-weekly: the check's warnings on standard error"
  else
    fail "orvantis-weekly, a board with a warning: status $status, standard error: $(cat -A "$scratch/weekly.err")"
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

  lintiancheck "$deb" "$scratch/lintian-arm64.txt"
  if [ "$lintianstatus" -ne 0 ] || ! diff <(sort "$scratch/lintian.txt") <(sort "$scratch/lintian-arm64.txt") >&2; then
    fail "lintian finds in the arm64 package what it does not in the amd64 one (status $lintianstatus)"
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

package && packagearm64
finish
