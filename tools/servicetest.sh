#!/usr/bin/env bash
# The weekly service of the Debian package, confined as its unit says, so
# far as that can be without systemd as PID 1 (tools/debian13.sh runs it
# under a real systemd), with README's drop-in tossing what it posted.
#
#   tools/servicetest.sh PACKAGE.deb    # tools/pkgtest.sh makes it in build-disttest/
#
# The package is unpacked with dpkg -x in a scratch root. Without the
# package, dpkg-deb, systemd-analyze, util-linux's setpriv, unshare and
# runuser, root, a user nobody or crashmail it says what it skipped; in CI
# (CI=true) that is a failure.
set -euo pipefail
deb=${1:?usage: tools/servicetest.sh PACKAGE.deb}
case $deb in /*) ;; *) deb=$PWD/$deb ;; esac
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/boards.sh
capjobs 4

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
  header=$(dropin)
  block=$(readmeblock "# $header")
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

[ -f "$deb" ] || skipall "the confined service" "no package $deb (tools/pkgtest.sh makes it)"
have dpkg-deb || skipall "the confined service" "no dpkg-deb (Debian: dpkg)"
distbuild
dpkg -x "$deb" "$scratch/pkgroot"
confined "$scratch/pkgroot"
finish
