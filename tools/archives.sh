#!/usr/bin/env bash
# Makes the ZIP archives of a release, the way BBS files travel, in
# build-dist/ (or the directory given):
#
#   ORVWIN<vv>.ZIP  ORVANTIS.EXE (the 32-bit Windows build, build-dist-win32/,
#                   which runs on 32-bit and 64-bit Windows), ORVANTIS.DOC,
#                   the example configuration files, LICENSE.TXT, FILE_ID.DIZ
#   ORVDOS<vv>.ZIP  ORVANTIS.EXE (the DOS build, build-dist-dos/), CWSDPMI.EXE as
#                   DJGPP ships it, ORVANTIS.DOC, the examples, LICENSE.TXT,
#                   FILE_ID.DIZ
#
# Sysops unpack an archive in the board's directory, often with unzip -o or
# PKUNZIP -o: so it holds no file the program reads. The examples of
# examples/*.CFG go in as *.SMP (ORVANTIS.SMP, ORVPOST.SMP), which the sysop
# copies to .CFG and edits; an ORVPOST.CFG landing unasked would start
# posting, an ORVANTIS.CFG would replace the board's networks.
#
# <vv> is the version without its dot (1.1: 11). Names are 8.3 and text files
# DOS text (CR LF); ORVANTIS.DOC is the manual of the archive's own system,
# rendered from the man page's one source as 80-column text; LICENSE.TXT
# the licence of ORVANTIS and the notices that the libraries linked into the
# program, and CWSDPMI, ask for. Each archive is made when its toolchain is
# there (MinGW-w64 for i686; DJGPP with cmake/djgpp.cmake, found as
# tools/toolchains.sh says); otherwise the script says that it skipped it (in
# CI, CI=true, that is a failure), and so without zip or groff. The builds are
# release builds with the default settings, in trees of the script's own
# (build-dist-win32/, build-dist-dos/).
#
#   tools/archives.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/testlib.sh
. tools/toolchains.sh
root=$PWD
out=${1:-build-dist}
mkdir -p "$out"
out=$(cd "$out" && pwd)
capjobs 4
short=${version//./}

# An archive skipped leaves no older one behind.
rm -f "$out/ORVWIN$short.ZIP" "$out/ORVDOS$short.ZIP"

for tool in zip groff; do
  have "$tool" || skipall "the archives" "no $tool (Debian: zip, groff-base)"
done
# Plain ASCII, as any DOS code page shows it: letters beyond it (in names of
# the licence texts) spelt the nearest way.
ascii() { iconv -f UTF-8 -t ASCII//TRANSLIT; }

# manpage PAGE SYSTEM: the manual of SYSTEM (orvwin, orvdos) from the man
# page of a build, whose text for that system alone the register SYSTEM
# turns on, as plain 80-column text: no bold, underline or other
# overstrikes, lines of at most 78 characters.
manpage() {
  groff -t -man -Tascii -rLL=78n "-r$2=1" -P-c -P-b -P-u -P-o "$1" 2>/dev/null | sed 's/[[:space:]]*$//' | dostext
}

# pack ZIP STAGE: the files of STAGE, flat, without extra attributes.
pack() {
  rm -f "$1"
  (cd "$2" && zip -q -X -D "$1" -- *)
  ok "made $1"
}

# The files both archives share, into $1; $2 is the build's man page, $3 the
# directory of the archive's own texts (packaging/dos, packaging/win), $4 the
# register of the system's manual (orvdos, orvwin).
common() {
  local stage=$1
  manpage "$2" "$4" >"$stage/ORVANTIS.DOC"
  for cfg in examples/*.CFG; do dostext "$cfg" >"$stage/$(basename "$cfg" .CFG).SMP"; done
  sed "s/@VERSION@/$version/g" "$3/FILE_ID.DIZ" | dostext >"$stage/FILE_ID.DIZ"
}

gccversion() { "$1" -dumpfullversion 2>/dev/null || "$1" -dumpversion; }

# --- Windows -------------------------------------------------------------
windows() {
  if ! findmingw i686; then
    skip ORVWIN$short.ZIP "$missing"
    return 0
  fi
  local mingwcopyright=/usr/share/doc/mingw-w64-common/copyright
  if [ ! -f "$mingwcopyright" ]; then
    skip ORVWIN$short.ZIP "no $mingwcopyright, the notices of the MinGW-w64 runtime"
    return 0
  fi
  cmake --no-warn-unused-cli -S . -B build-dist-win32 "-DCMAKE_TOOLCHAIN_FILE=$mingw_toolchain" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-dist-win32 -j "$jobs" --target orvantis
  local stage=$scratch/win
  mkdir "$stage"
  "$mingw_triple-strip" -o "$stage/ORVANTIS.EXE" build-dist-win32/orvantis.exe
  common "$stage" build-dist-win32/orvantis.1 packaging/win orvwin
  {
    cat LICENSE
    printf '\n\n'
    sed "s/@GCC_VERSION@/$(gccversion "$mingw_cxx")/" packaging/win/NOTICES.TXT
    printf '\n'
    cat "$mingwcopyright"
  } | ascii | dostext >"$stage/LICENSE.TXT"
  pack "$out/ORVWIN$short.ZIP" "$stage"
}

# --- DOS -----------------------------------------------------------------
dos() {
  if [ ! -f cmake/djgpp.cmake ]; then
    skip ORVDOS$short.ZIP "no DOS build in this tree (cmake/djgpp.cmake)"
    return 0
  fi
  if ! finddjgpp; then
    skip ORVDOS$short.ZIP "$missing"
    return 0
  fi
  local prefix=$djgpp_prefix
  local cwsdpmi=$prefix/bin/CWSDPMI.EXE
  local licences=$prefix/share/doc/djgpp-gcc12/licences
  for f in "$cwsdpmi" "$licences/cwsdpmi/COPYING.CWS" "$licences/cwsdpmi/COPYING" \
    "$licences/djgpp/copying.dj"; do
    [ -f "$f" ] || fatal "the DJGPP toolchain lacks $f"
  done
  cmake --no-warn-unused-cli -S . -B build-dist-dos -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake \
    -DCMAKE_BUILD_TYPE=Release "-DDJGPP_PREFIX=$prefix" >/dev/null
  cmake --build build-dist-dos -j "$jobs" --target orvantis
  local stage=$scratch/dos
  mkdir "$stage"
  local exe
  exe=$(find build-dist-dos -maxdepth 1 -iname orvantis.exe | head -n 1)
  [ -n "$exe" ] || fatal "the DOS build made no ORVANTIS.EXE"
  cp "$exe" "$stage/ORVANTIS.EXE"
  # CWSDPMI.EXE as its author released it: copied, never changed.
  cp "$cwsdpmi" "$stage/CWSDPMI.EXE"
  common "$stage" build-dist-dos/orvantis.1 packaging/dos orvdos
  {
    cat LICENSE
    printf '\n\n'
    sed "s/@GCC_VERSION@/$(gccversion "$djgpp_cxx")/" packaging/dos/NOTICES.TXT |
      awk -v bsd="$root/packaging/bsd-time.txt" '
        $0 == "@BSD_TEXT@" { while ((getline line < bsd) > 0) print line; next } { print }'
    printf '\n'
    cat "$licences/cwsdpmi/COPYING.CWS"
    printf '\n'
    cat "$licences/cwsdpmi/COPYING"
    printf '\n\nDJGPP: copying.dj\n-----------------\n\n'
    cat "$licences/djgpp/copying.dj"
  } | ascii | dostext >"$stage/LICENSE.TXT"
  pack "$out/ORVDOS$short.ZIP" "$stage"
}

windows
dos
finish
