#!/usr/bin/env bash
# Installs everything the project needs to build and test on Debian:
# the Debian packages, and SDL3 and Dear ImGui built from Debian's source
# packages into a cache folder outside the clone. Quiet and quick when
# everything is already in place.
set -euo pipefail

SDL3_VERSION="3.2.10+ds-1"      # from trixie
IMGUI_VERSION="1.92.2b+ds-1"    # from sid
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"
SDL3_PREFIX="$DEPS_ROOT/sdl3-${SDL3_VERSION%%+*}"
IMGUI_DIR="$DEPS_ROOT/imgui-${IMGUI_VERSION%%+*}"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev xz-utils
  libepoxy-dev liblua5.4-dev libzip-dev zlib1g-dev libboost-dev rapidjson-dev nettle-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev libgl-dev
  ffmpeg
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libdecor-0-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev libdrm-dev libgbm-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev unzip
  clang-14 libclang-rt-14-dev
  fonts-dejavu-core
)

fail() { echo "setup: $*" >&2; exit 1; }

SUDO=""
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || fail "run this as root or install sudo, so that the Debian packages can be installed."
  SUDO="sudo"
fi

SRC_LIST=/etc/apt/sources.list.d/veldrakken-src.sources
apt_updated=0
apt_update() {
  if [ "$apt_updated" = 0 ]; then
    $SUDO apt-get update -q >"$DEPS_ROOT/apt-update.log" 2>&1 \
      || fail "apt-get update failed (see $DEPS_ROOT/apt-update.log); check the network and the package lists."
    apt_updated=1
  fi
}

mkdir -p "$DEPS_ROOT"

# 1. Debian packages.
# One query for all of them: dpkg-query prints a line for each package it
# knows and says nothing of the others, so whatever is not listed as
# installed is missing.
declare -A installed_pkgs=()
while read -r name status; do
  [ "$status" = "installed" ] && installed_pkgs["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed_pkgs[$p]:-}" ] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${#missing[@]} Debian packages: ${missing[*]}"
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >"$DEPS_ROOT/apt-install.log" 2>&1 \
    || fail "installing the Debian packages failed (see $DEPS_ROOT/apt-install.log)."
fi

# Source lines only: no binary package comes from a newer release.
need_sources() {
  if [ ! -f "$SRC_LIST" ]; then
    $SUDO tee "$SRC_LIST" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: trixie sid
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    apt_updated=0
  fi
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

# 2. SDL3, built once into its own prefix.
if [ ! -f "$SDL3_PREFIX/.built" ]; then
  echo "setup: building SDL3 ${SDL3_VERSION} (once, into $SDL3_PREFIX)"
  need_sources
  work="$DEPS_ROOT/work-sdl3"
  fetch_source libsdl3 "$SDL3_VERSION" "$work"
  rm -rf "$SDL3_PREFIX"
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$SDL3_PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
      -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
      -DSDL_INSTALL_DOCS=OFF >"$work/configure.log" 2>&1 \
    || fail "configuring SDL3 failed (see $work/configure.log)."
  cmake --build "$work/build" >"$work/build.log" 2>&1 \
    || fail "building SDL3 failed (see $work/build.log)."
  cmake --install "$work/build" >"$work/install.log" 2>&1 \
    || fail "installing SDL3 into $SDL3_PREFIX failed (see $work/install.log)."
  touch "$SDL3_PREFIX/.built"
  rm -rf "$work"
fi

# 3. Dear ImGui: the project compiles its sources itself; keep the unpacked tree.
if [ ! -f "$IMGUI_DIR/.built" ]; then
  echo "setup: unpacking Dear ImGui ${IMGUI_VERSION} (once, into $IMGUI_DIR)"
  need_sources
  work="$DEPS_ROOT/work-imgui"
  fetch_source imgui "$IMGUI_VERSION" "$work"
  rm -rf "$IMGUI_DIR"
  mv "$work/src" "$IMGUI_DIR"
  for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp \
           backends/imgui_impl_sdl3.cpp backends/imgui_impl_opengl3.cpp backends/imgui_impl_sdlrenderer3.cpp; do
    [ -f "$IMGUI_DIR/$f" ] || fail "the Dear ImGui source package lacks $f."
  done
  touch "$IMGUI_DIR/.built"
  rm -rf "$work"
fi

# Where the build finds them.
cat >"$DEPS_ROOT/deps.env" <<ENV
VELDRAKKEN_SDL3_PREFIX=$SDL3_PREFIX
VELDRAKKEN_IMGUI_DIR=$IMGUI_DIR
ENV
