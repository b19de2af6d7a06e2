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
  build-essential cmake ninja-build pkg-config ccache dpkg-dev xz-utils python3
  libepoxy-dev liblua5.4-dev libzip-dev zlib1g-dev libboost-dev rapidjson-dev nettle-dev
  xvfb xauth libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev libgl-dev
  ffmpeg
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev
  libxtst-dev libxkbcommon-dev libwayland-dev wayland-protocols libdecor-0-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev libdrm-dev libgbm-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev unzip
  clang-14 libclang-rt-14-dev lld
  fonts-dejavu-core
)

SETUP_NAME=setup
SETUP_LOG=""
SOURCE_SUITES=("trixie sid")
# shellcheck source=tools/setup-common.sh
. "$(dirname "${BASH_SOURCE[0]}")/setup-common.sh"

mkdir -p "$DEPS_ROOT"

# 1. Debian packages.
install_packages "${PACKAGES[@]}"

# 2. SDL3, built once into its own prefix, with what the program uses: no
#    tests or examples, and none of the GPU interface, Vulkan or cameras
#    (SDL 3.2 cannot leave out its joysticks and what they build on). A
#    prefix built with other options is built again.
SDL3_OPTIONS=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF
  -DSDL_GPU=OFF -DSDL_RENDER_GPU=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF -DSDL_CAMERA=OFF)
if [ ! -f "$SDL3_PREFIX/.built" ] || [ "$(cat "$SDL3_PREFIX/.built")" != "${SDL3_OPTIONS[*]}" ]; then
  echo "setup: building SDL3 ${SDL3_VERSION} (once, into $SDL3_PREFIX)"
  need_sources
  work="$DEPS_ROOT/work-sdl3"
  fetch_source libsdl3 "$SDL3_VERSION" "$work"
  rm -rf "$SDL3_PREFIX"
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$SDL3_PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
      "${SDL3_OPTIONS[@]}" >"$work/configure.log" 2>&1 \
    || fail "configuring SDL3 failed (see $work/configure.log)."
  cmake --build "$work/build" >"$work/build.log" 2>&1 \
    || fail "building SDL3 failed (see $work/build.log)."
  cmake --install "$work/build" >"$work/install.log" 2>&1 \
    || fail "installing SDL3 into $SDL3_PREFIX failed (see $work/install.log)."
  echo "${SDL3_OPTIONS[*]}" >"$SDL3_PREFIX/.built"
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
