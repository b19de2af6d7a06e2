# The part tools/setup.sh and tools/setup-windows.sh share: sourced, not run.
# Before sourcing, set SETUP_NAME (the prefix of every message), DEPS_ROOT
# and SETUP_LOG (the word in the names of the apt logs); SOURCE_SUITES lists
# the Debian suites whose deb-src lines need_sources writes, one file each.

fail() { echo "$SETUP_NAME: $*" >&2; exit 1; }

SUDO=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || fail "run this as root or install sudo, so that the Debian packages can be installed."
  SUDO="sudo"
fi

apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then
    $SUDO apt-get update -q >"$DEPS_ROOT/apt-update$SETUP_LOG.log" 2>&1 \
      || fail "apt-get update failed (see $DEPS_ROOT/apt-update$SETUP_LOG.log); check the network and the package lists."
    apt_updated=1
  fi
}

# Installs whichever of the Debian packages named are missing. One query for
# all of them: dpkg-query prints a line for each package it knows and says
# nothing of the others, so whatever is not listed as installed is missing.
install_packages() { # package...
  local -A installed=()
  local name status p
  local -a missing=()
  while read -r name status; do
    [ "$status" = "installed" ] && installed["${name%%:*}"]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null || true)
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  [ "${#missing[@]}" -gt 0 ] || return 0
  echo "$SETUP_NAME: installing ${#missing[@]} Debian packages: ${missing[*]}"
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >"$DEPS_ROOT/apt-install$SETUP_LOG.log" 2>&1 \
    || fail "installing the Debian packages failed (see $DEPS_ROOT/apt-install$SETUP_LOG.log)."
}

# Source lines only: no binary package comes from another release. The
# file of the suites "trixie sid" keeps the name it always had.
need_sources() {
  local suites list
  for suites in "${SOURCE_SUITES[@]}"; do
    list=/etc/apt/sources.list.d/veldrakken-src.sources
    [ "$suites" = "trixie sid" ] || list="/etc/apt/sources.list.d/veldrakken-src-${suites// /-}.sources"
    if [ ! -f "$list" ]; then
      $SUDO tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
      apt_updated=0
    fi
  done
  apt_update
}

fetch_source() { # package version workdir
  local pkg="$1" ver="$2" work="$3"
  rm -rf "$work"; mkdir -p "$work"
  ( cd "$work" && apt-get source -q --download-only "$pkg=$ver" >"$work/fetch.log" 2>&1 ) \
    || fail "downloading the source package $pkg $ver failed (see $work/fetch.log)."
  ( cd "$work" && dpkg-source --no-check -x ./*.dsc src >"$work/unpack.log" 2>&1 ) \
    || fail "unpacking the source package $pkg $ver failed (see $work/unpack.log)."
}
