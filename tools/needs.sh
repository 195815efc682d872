# Sourced by the scripts of tools/: makes sure Debian packages are there.
#
#   needs PACKAGE...
#
# installs the missing ones when run as root where apt-get is (apt-get update
# first), and otherwise stops the script with one line naming them. Without
# dpkg, packages that bring a command are looked for by that command; the
# others are left to the build to find. NEEDS_RECOMMENDS=1 installs the
# packages' recommendations too.
needs() {
  local missing=() pkg cmd
  for pkg in "$@"; do
    if command -v dpkg >/dev/null 2>&1; then
      dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    else
      case "$pkg" in
        g++) cmd=c++ ;;
        cmake | make | faketime | clang | wine64 | crashmail) cmd=$pkg ;;
        *) cmd= ;;
      esac
      [ -z "$cmd" ] || command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    local lean=--no-install-recommends
    [ "${NEEDS_RECOMMENDS:-}" = 1 ] && lean=
    apt-get install -y $lean "${missing[@]}"
  else
    echo "$(basename "$0"): missing ${missing[*]}: install them, or run this as root on Debian" >&2
    exit 1
  fi
}
