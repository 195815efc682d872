#!/usr/bin/env bash
# The Debian package on Debian 13 (trixie), in a minimal Debian 13 made with
# mmdebstrap from Debian's own archive: that Debian's lintian finds no error
# and no warning; the package installs; an enabled timer survives an
# upgrade; removal and purge leave nothing (no timers.target.wants link,
# nothing in /usr/lib/systemd/system, no /etc/default/orvantis, no state of
# deb-systemd-helper): the tree after the purge is the tree before the
# install.
#
#   tools/debian13.sh PACKAGE.deb
#
# The minimal Debian 13 (minbase, lintian, systemd) is kept as a tarball in
# /var/cache/orvantis (ORVANTIS_DEBIAN13_CACHE for another file), made when
# missing or older than a week; every run unpacks a fresh copy. It needs
# root (chroot, mounts), mmdebstrap and unshare. Exit status 0 passed, 1
# failed, 77 skipped (why on standard error; in CI, CI=true, a missing tool
# fails instead).
set -euo pipefail
me=debian13.sh
deb=${1:?usage: tools/debian13.sh PACKAGE.deb}
failures=0
fail() {
  echo "$me: FAIL: $*" >&2
  failures=$((failures + 1))
}
ok() { echo "$me: ok   $*"; }
skip() {
  if [ "${CI:-}" = true ]; then
    echo "$me: FAIL: Debian 13 cannot be tried: $*" >&2
    exit 1
  fi
  echo "$me: SKIPPED Debian 13: $*" >&2
  exit 77
}
[ -f "$deb" ] || { echo "$me: no package $deb" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || skip "needs root (chroot and mounts)"
for tool in mmdebstrap unshare chroot; do
  command -v "$tool" >/dev/null 2>&1 || skip "no $tool (Debian: mmdebstrap, util-linux, coreutils)"
done

cache=${ORVANTIS_DEBIAN13_CACHE:-/var/cache/orvantis/debian13-lintian.tar}
if [ ! -s "$cache" ] || [ -n "$(find "$cache" -mtime +7 2>/dev/null)" ]; then
  echo "$me: making the minimal Debian 13 in $cache"
  mkdir -p "$(dirname "$cache")"
  mmdebstrap --quiet --variant=minbase --include=lintian,systemd --format=tar trixie "$cache.part" ||
    { rm -f "$cache.part"; skip "mmdebstrap could not make a minimal Debian 13 (no access to Debian's archive?)"; }
  mv "$cache.part" "$cache"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orvdeb13.XXXXXX")
trap 'rm -rf --one-file-system "$work"' EXIT
root=$work/root
mkdir "$root"
tar -C "$root" -xf "$cache"
grep -q '^VERSION_CODENAME=trixie$' "$root/etc/os-release" || fail "the cached system is no Debian 13: $cache"
cp "$deb" "$root/tmp/orvantis.deb"

# in13 COMMAND: runs COMMAND with sh in the Debian 13 tree, as root, with
# its own /proc and /dev; the mounts go with the private mount namespace.
in13() {
  unshare -m --propagation private sh -c '
    r=$1; shift
    mount --bind /dev "$r/dev" && mount -t proc proc "$r/proc" || exit 99
    exec chroot "$r" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 sh -c "$1"' \
    sh "$root" "$1" </dev/null
}

# lintian of Debian 13: errors and warnings fail.
status=0
in13 'lintian --allow-root --display-info /tmp/orvantis.deb' >"$work/lintian.txt" 2>&1 || status=$?
echo "$me: lintian $(in13 'lintian --version') on Debian 13: $(grep -c '^[EWIPX]:' "$work/lintian.txt" || true) finding(s)"
sed 's/^/    /' "$work/lintian.txt"
if [ "$status" -ne 0 ] || grep -q '^[EW]:' "$work/lintian.txt"; then
  fail "Debian 13's lintian reports errors or warnings (status $status)"
else
  ok "Debian 13's lintian: no error, no warning"
fi

# The tree as dpkg leaves it: every path but dpkg's own records, logs,
# caches and scratch space.
snapshot() {
  in13 'find / -xdev \( -path /var/lib/dpkg -o -path /var/log -o -path /var/cache -o -path /tmp -o -path /run \
\) -prune -o -print' | sort
}
snapshot >"$work/before.txt"

# Install, enable the timer as README says, upgrade over it, remove, purge.
# dpkg must not warn (as it did for a /lib/systemd/system left not empty).
step() {
  local what=$1 cmd=$2 status=0
  in13 "$cmd" >"$work/step.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -qi 'warning' "$work/step.txt"; then
    sed 's/^/    /' "$work/step.txt" >&2
    fail "$what (status $status)"
  fi
}
unitdir=/usr/lib/systemd/system
wants=/etc/systemd/system/timers.target.wants/orvantis.timer
step "dpkg -i" 'dpkg -i /tmp/orvantis.deb'
in13 "dpkg -S $unitdir/orvantis.timer $unitdir/orvantis.service" | grep -q '^orvantis: ' ||
  fail "dpkg -S does not find the units under $unitdir"
[ -f "$root$unitdir/orvantis.timer" ] && [ -f "$root$unitdir/orvantis.service" ] || fail "no units under $unitdir"
[ ! -e "$root$wants" ] || fail "the install enabled the timer"
# Debian 13's systemd takes the units as they are installed.
step "systemd-analyze verify of Debian 13" \
  "systemd-analyze verify --man=no $unitdir/orvantis.service $unitdir/orvantis.timer"
step "systemctl enable orvantis.timer" 'systemctl enable orvantis.timer'
[ -L "$root$wants" ] || fail "systemctl enable orvantis.timer made no $wants"
step "dpkg -i over the installed package" 'dpkg -i /tmp/orvantis.deb'
[ -L "$root$wants" ] || fail "the upgrade dropped the enabled timer"
step "dpkg -r" 'dpkg -r orvantis'
[ -f "$root/etc/default/orvantis" ] || fail "dpkg -r removed the settings (a conffile)"
[ ! -e "$root$unitdir/orvantis.timer" ] || fail "dpkg -r left the timer"
step "dpkg -P" 'dpkg -P orvantis'
[ ! -e "$root$wants" ] && [ ! -L "$root$wants" ] || fail "the purge left $wants"
[ -z "$(ls -A "$root$unitdir" 2>/dev/null | grep orvantis)" ] || fail "the purge left units in $unitdir"
[ ! -e "$root/etc/default/orvantis" ] || fail "the purge left /etc/default/orvantis"
snapshot >"$work/after.txt"
if diff "$work/before.txt" "$work/after.txt" >"$work/left.txt"; then
  ok "Debian 13: install, enable, upgrade, remove, purge: nothing left"
else
  sed 's/^/    /' "$work/left.txt" >&2
  fail "Debian 13: the tree after the purge differs from before the install (< gone, > left)"
fi
[ "$failures" -eq 0 ]
