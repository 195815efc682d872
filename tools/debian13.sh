#!/usr/bin/env bash
# The Debian package on Debian 13 (trixie), in a minimal Debian 13 made with
# mmdebstrap from Debian's own archive:
#  - that Debian's lintian finds no error and no warning;
#  - in its tree (chroot, no systemd running) the package installs, the
#    timer is enabled as README says, survives an upgrade, and removal and
#    purge leave nothing (no timers.target.wants link, nothing in
#    /usr/lib/systemd/system, no /etc/default/orvantis, no state of
#    deb-systemd-helper): the tree after the purge is the tree before;
#  - with RECIPE, then under that Debian's own systemd, booted as PID 1 of
#    namespaces of its own in the tree: the package installs without
#    starting anything, `systemctl start orvantis.service` runs the
#    confined service on a board in /bbs/ezy as user bbs with README's
#    toss drop-in after it (crashmail tosses the posted packets), on boards
#    under /home (a home of mode 700) and /srv too; a failed run shows its
#    console text in `systemctl status`; the enabled timer is stopped and
#    forgotten by the purge.
#
#   tools/debian13.sh PACKAGE.deb [RECIPE]
#
# RECIPE (tools/recipetest.sh makes it from README) is a directory: files/
# holds files to lay into the tree by their paths (the board in bbs/ezy/,
# its crashmail.prefs, /etc/default/orvantis, the drop-in), asuser.sh
# what the board's user runs once (README's mkdir line).
#
# The minimal Debian 13 (minbase, lintian, systemd, crashmail) is kept as a
# tarball in /var/cache/orvantis/ (ORVANTIS_DEBIAN13_CACHE for another file),
# made when missing or older than a week; every run unpacks a fresh copy. It
# needs root (chroot, mounts), mmdebstrap, unshare and nsenter; without
# them it says that it skipped Debian 13 (in CI, CI=true, it fails).
set -euo pipefail
deb=${1:?usage: tools/debian13.sh PACKAGE.deb [RECIPE]}
recipe=${2:-}
. "$(dirname "$0")/testlib.sh"
[ -f "$deb" ] || skipall "Debian 13" "no package $deb (tools/pkgtest.sh makes it)"
[ "$(id -u)" -eq 0 ] || skipall "Debian 13" "needs root (chroot and mounts)"
for tool in mmdebstrap unshare nsenter chroot pgrep; do
  have "$tool" || skipall "Debian 13" "no $tool (Debian: mmdebstrap, util-linux, coreutils, procps)"
done

# The cache's name tells what it holds, so that another list makes another.
include=lintian,systemd,crashmail
cache=${ORVANTIS_DEBIAN13_CACHE:-/var/cache/orvantis/debian13-${include//,/-}.tar}
if [ ! -s "$cache" ] || [ -n "$(find "$cache" -mtime +7 2>/dev/null)" ]; then
  echo "$me: making the minimal Debian 13 in $cache"
  mkdir -p "$(dirname "$cache")"
  part=$cache.$$.part
  mmdebstrap --quiet --variant=minbase --include="$include" --format=tar trixie "$part" ||
    { rm -f "$part"; skipall "Debian 13" "mmdebstrap could not make a minimal Debian 13 (no access to Debian's archive?)"; }
  mv "$part" "$cache"
fi

work=$scratch
bootpid=
atend() { [ -z "$bootpid" ] || { kill -9 "$bootpid"; wait "$bootpid" || true; } 2>/dev/null; }
# A signal ends the run through the EXIT trap too: no systemd is left.
trap 'exit 1' INT TERM HUP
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
lintianof "$work/lintian.txt" "lintian $(in13 'lintian --version') on Debian 13" \
  in13 'lintian --allow-root --display-info /tmp/orvantis.deb'
sed 's/^/    /' "$work/lintian.txt"
if [ "$lintianstatus" -ne 0 ] || grep -q '^[EW]:' "$work/lintian.txt"; then
  fail "Debian 13's lintian reports errors or warnings (status $lintianstatus)"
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
runner=in13
step() {
  local what=$1 cmd=$2 status=0
  "$runner" "$cmd" >"$work/step.txt" 2>&1 || status=$?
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
[ -n "$recipe" ] || finish

# --- under Debian 13's systemd ---------------------------------------------
# systemd boots as PID 1 of its own PID and mount namespaces in the tree,
# with its own /dev (a few devices, ptys, which PrivateDevices= needs; its
# console a file), /proc, /sys, a
# cgroup2 hierarchy and /run; no getty. unshare kills it when killed.
ln -sf /dev/null "$root/etc/systemd/system/getty.target"
: >"$work/console.txt"
unshare -p -f -m --propagation private --kill-child sh -c '
  r=$1
  mount --bind "$r" "$r" && mount -t tmpfs -o mode=755 dev "$r/dev" || exit 99
  for n in null zero full random urandom tty; do
    : >"$r/dev/$n" && mount --bind "/dev/$n" "$r/dev/$n" || exit 99
  done
  mkdir "$r/dev/shm" "$r/dev/pts" && mount -t tmpfs shm "$r/dev/shm" &&
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$r/dev/pts" && ln -s pts/ptmx "$r/dev/ptmx" || exit 99
  : >"$r/dev/console" && mount --bind "$2" "$r/dev/console" || exit 99
  mount -t proc proc "$r/proc" && mount -t sysfs sys "$r/sys" &&
    mount -t cgroup2 cgroup2 "$r/sys/fs/cgroup" && mount -t tmpfs run "$r/run" || exit 99
  exec chroot "$r" /usr/bin/env -i container=orvantis-test /usr/lib/systemd/systemd --system --log-target=console
' sh "$root" "$work/console.txt" </dev/null >"$work/boot.log" 2>&1 &
bootpid=$!
systemdpid=
# insystemd COMMAND: COMMAND with sh in the booted system, as root.
insystemd() {
  nsenter -t "$systemdpid" -m -p -r -w /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    sh -c "$1" </dev/null
}
state=
for _ in $(seq 120); do
  [ -n "$systemdpid" ] || systemdpid=$(pgrep -P "$bootpid" || true)
  if [ -n "$systemdpid" ]; then
    state=$(insystemd 'systemctl is-system-running' 2>/dev/null || true)
    case $state in running | degraded) break ;; esac
  fi
  kill -0 "$bootpid" 2>/dev/null || break
  sleep 0.5
done
case $state in
  running | degraded) ok "Debian 13's systemd booted ($state: $(insystemd 'systemctl --failed --plain --no-legend' |
    awk '{ printf "%s%s", (n++ ? ", " : "failed "), $1 }'))" ;;
  *)
    tail -n 20 "$work/console.txt" "$work/boot.log" >&2
    fatal "Debian 13's systemd did not boot (${state:-no state})"
    ;;
esac

runner=insystemd
# startservice: starts orvantis.service; what systemctl says in start.txt,
# the unit's status after it in status.txt.
startservice() {
  local status=0
  insystemd 'systemctl start orvantis.service' >"$work/start.txt" 2>&1 || status=$?
  insystemd 'systemctl status --no-pager --lines=20 orvantis.service' >"$work/status.txt" 2>&1 || true
  return "$status"
}

# The install, systemd running: nothing is enabled or started.
# (systemd has a /tmp of its own.)
cp "$deb" "$root/root/orvantis.deb"
step "dpkg -i, systemd running" 'dpkg -i /root/orvantis.deb'
[ "$(insystemd 'systemctl is-enabled orvantis.timer' 2>&1)" = disabled ] &&
  [ "$(insystemd 'systemctl is-active orvantis.timer orvantis.service' 2>&1 | sort -u)" = inactive ] ||
  fail "the install enabled or started a unit: $(insystemd 'systemctl status --no-pager orvantis.timer orvantis.service' 2>&1)"

# README's board in /bbs/ezy, of user bbs, with the toss drop-in.
step "useradd bbs" 'useradd --create-home --shell /bin/sh bbs && chmod 700 /home/bbs'
cp -R "$recipe/files/." "$root/"
cp "$recipe/asuser.sh" "$root/root/asuser.sh"
step "the board's user's own steps" 'chown -R bbs: /bbs && cd / && runuser -u bbs -- sh < /root/asuser.sh'
step "systemctl daemon-reload" 'systemctl daemon-reload'
bbs=$(insystemd 'id -u bbs')
if startservice; then
  if [ "$(stat -c %u "$root/bbs/ezy/WECHO.TXT" 2>/dev/null)" = "$bbs" ] &&
    grep -q $'finished...\r$' "$root/bbs/ezy/ORVANTIS.OUT" &&
    grep -qF "Echomail Statistics for $(sed -n 's/^ORVANTIS_BOARD="\(.*\)"$/\1/p' "$root/etc/default/orvantis") " \
      "$root/bbs/ezy/WECHO.TXT"; then
    ok "Debian 13: systemctl start orvantis.service: the confined run, as bbs, with README's settings"
  else
    fail "Debian 13: the service's run left no reports of user bbs: $(ls -l "$root/bbs/ezy"; tr -d '\r' <"$root/bbs/ezy/ORVANTIS.OUT"; head -n 3 "$root/bbs/ezy/WECHO.TXT")"
  fi
  if [ -z "$(ls -A "$root/bbs/ezy/local")" ] && grep -q 'Weekly echomail statistics' "$root"/bbs/ezy/msgbase/*.jhr &&
    ! grep -q '^%' "$root/bbs/ezy/crashmail.log"; then
    ok "Debian 13: README's drop-in tossed the posted packets with crashmail"
  else
    fail "Debian 13: README's drop-in did not toss: $(ls "$root/bbs/ezy/local") $(cat "$work/status.txt")"
  fi
else
  fail "Debian 13: systemctl start orvantis.service: $(cat "$work/start.txt" "$work/status.txt")"
fi
# Boards under /home (in a home of mode 700) and /srv, without posting.
defaults=$root/etc/default/orvantis
cp "$defaults" "$work/defaults"
for board in /home/bbs/ezy /srv/ezy; do
  mkdir -p "$root$board"
  (cd "$root/bbs/ezy" && cp EZYMAIL.LOG MESSAGES.EZY ORVANTIS.CFG $(ls CONFIG.EZY 2>/dev/null) "$root$board/")
  insystemd "chown -R bbs: $board"
  sed "s|^ORVANTIS_DIR=.*|ORVANTIS_DIR=$board|" "$work/defaults" >"$defaults"
  if startservice && [ "$(stat -c %u "$root$board/WECHO.TXT" 2>/dev/null)" = "$bbs" ]; then
    ok "Debian 13: the service's run on a board in $board"
  else
    fail "Debian 13: the service's run on a board in $board: $(cat "$work/start.txt"; ls -l "$root$board")"
  fi
done
# A failed run: systemctl status shows the console text.
sed 's|^ORVANTIS_LOG=.*|ORVANTIS_LOG=NOLOG.LOG|' "$work/defaults" >"$defaults"
if startservice; then
  fail "Debian 13: the service's run without a log succeeded"
elif grep -qF 'Error opening NOLOG.LOG ! Orvantis Aborted!' "$work/status.txt"; then
  ok "Debian 13: a failed run's message in systemctl status"
  # The check's reason follows the console text in the journal.
  insystemd 'journalctl --no-pager -u orvantis.service' >"$work/journal.txt" 2>&1 || true
  grep -qF 'orvantis: NOLOG.LOG: no such file (in /bbs/ezy)' "$work/journal.txt" &&
    ok "Debian 13: a failed run's reason from orvantis --check in the journal" ||
    fail "Debian 13: the journal of a failed run lacks the check's reason: $(tail -n 20 "$work/journal.txt")"
else
  fail "Debian 13: systemctl status of a failed run lacks its message: $(cat "$work/status.txt")"
fi
# By hand, without the unit's environment, the script reads
# /etc/default/orvantis itself (here pointed at the board in /srv/ezy).
sed "s|^ORVANTIS_DIR=.*|ORVANTIS_DIR=/srv/ezy|" "$work/defaults" >"$defaults"
rm -f "$root/srv/ezy/WECHO.TXT"
if insystemd '/usr/lib/orvantis/orvantis-weekly' >"$work/byhand.txt" 2>&1 &&
  [ "$(stat -c %u "$root/srv/ezy/WECHO.TXT" 2>/dev/null)" = "$bbs" ]; then
  ok "Debian 13: /usr/lib/orvantis/orvantis-weekly by hand reads /etc/default/orvantis"
else
  fail "Debian 13: orvantis-weekly by hand: $(cat "$work/byhand.txt"; ls -l "$root/srv/ezy")"
fi
cp "$work/defaults" "$defaults"
insystemd 'systemd-analyze security --no-pager orvantis.service' >"$work/security.txt" 2>&1 || true
echo "$me: on Debian 13, $(grep 'Overall exposure level' "$work/security.txt")"

# The timer enabled and started, then the purge: stopped, link gone.
step "systemctl enable --now orvantis.timer" 'systemctl enable --now orvantis.timer'
[ "$(insystemd 'systemctl is-active orvantis.timer' 2>&1)" = active ] || fail "the enabled timer is not active"
# An upgrade keeps it enabled and active, and runs no job.
runs=$(grep -c 'finished\.\.\.' "$root/bbs/ezy/ORVANTIS.OUT")
step "dpkg -i over the installed package, systemd running" 'dpkg -i /root/orvantis.deb'
[ "$(insystemd 'systemctl is-enabled orvantis.timer; systemctl is-active orvantis.timer' 2>&1 | tr '\n' ' ')" = "enabled active " ] &&
  [ "$(grep -c 'finished\.\.\.' "$root/bbs/ezy/ORVANTIS.OUT")" = "$runs" ] &&
  ok "Debian 13: an upgrade keeps the enabled timer active and runs no job" ||
  fail "Debian 13: after an upgrade: $(insystemd 'systemctl status --no-pager orvantis.timer orvantis.service' 2>&1)"
rm -rf "$root/etc/systemd/system/orvantis.service.d"
step "systemctl daemon-reload" 'systemctl daemon-reload'
step "dpkg -P, systemd running" 'dpkg -P orvantis'
if [ "$(insystemd 'systemctl is-active orvantis.timer' 2>&1)" != inactive ] || [ -e "$root$wants" ] ||
  [ -L "$root$wants" ] || insystemd 'systemctl list-timers --all --no-legend' | grep -q orvantis; then
  fail "Debian 13: after the purge the timer is still there: $(insystemd 'systemctl status --no-pager orvantis.timer' 2>&1)"
else
  ok "Debian 13: the purge stopped the running timer and removed its link"
fi
finish
