#!/usr/bin/env bash
# The plain install of README's Building and installing: `cmake --install`
# (under DESTDIR) puts the program, its man page, README.md, LICENSE and the
# examples under /usr/local and nothing outside it, and the uninstall
# target takes every file away again. tools/recipetest.sh runs README's
# cron line on such an install.
#
#   tools/installtest.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/boards.sh
capjobs 4

distbuild
dest=$scratch/dest
DESTDIR=$dest cmake --install "$build" >/dev/null
prefix=/usr/local
for f in bin/orvantis share/doc/orvantis/README.md share/doc/orvantis/LICENSE; do
  [ -f "$dest$prefix/$f" ] || fail "cmake --install: no $prefix/$f"
done
ls "$dest$prefix"/share/man/man1/orvantis.1* >/dev/null 2>&1 || fail "cmake --install: no man page"
for f in examples/*.CFG; do
  [ -f "$dest$prefix/share/doc/orvantis/examples/$(basename "$f")" ] || fail "cmake --install: no $f"
done
[ ! -e "$dest/etc" ] && [ ! -e "$dest/lib" ] || fail "cmake --install wrote outside its prefix"
[ "$failures" -gt 0 ] || ok "cmake --install: the program, the man page, README.md, LICENSE, the examples"

before=$failures
DESTDIR=$dest cmake --build "$build" --target uninstall >/dev/null
left=$(find "$dest" -type f | sed "s|^$dest||")
[ -z "$left" ] || fail "uninstall left $left"
[ ! -e "$dest$prefix/share/doc/orvantis" ] || fail "uninstall left the documentation directory"
[ "$failures" -gt "$before" ] || ok "the uninstall target: nothing left"
finish
