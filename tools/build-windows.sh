#!/usr/bin/env bash
# Cross-builds the Windows program, the sample-package tool and the tests
# with mingw-w64 (cmake/mingw-w64.cmake), against the dependencies that
# tools/setup-windows.sh built.
#   BUILD_DIR   build folder (default: build-windows)
#   BUILD_TYPE  Release (default) or Debug
#   Extra arguments are handed to the build tool (targets, -j N).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-windows}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"
TRIPLE=x86_64-w64-mingw32

[ -f "$DEPS_ROOT/deps.env" ] && [ -f "$DEPS_ROOT/windows.env" ] \
  || { echo "build-windows: run tools/setup-windows.sh first" >&2; exit 1; }
# shellcheck disable=SC1091
. "$DEPS_ROOT/deps.env"
# shellcheck disable=SC1091
. "$DEPS_ROOT/windows.env"
case "$BUILD_TYPE" in
  Debug|Release) ;;
  *) echo "build-windows: BUILD_TYPE must be Debug or Release" >&2; exit 2 ;;
esac

# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
vk_compiler_cache "$ROOT"

# pkg-config sees only the Windows libraries.
pc=""
IFS=';' read -r -a prefixes <<<"$VELDRAKKEN_WINDOWS_PREFIXES"
for p in "${prefixes[@]}"; do pc="$pc${pc:+:}$p/lib/pkgconfig"; done
export PKG_CONFIG_LIBDIR="$pc" PKG_CONFIG_PATH=""

mkdir -p "$BUILD_DIR"
if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/.build-type" 2>/dev/null)" != "$BUILD_TYPE" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DVELDRAKKEN_WINDOWS_PREFIXES="$VELDRAKKEN_WINDOWS_PREFIXES" \
    -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
    -DVELDRAKKEN_BENCHMARKS=OFF \
    -DVELDRAKKEN_IMGUI_DIR="$VELDRAKKEN_IMGUI_DIR" \
    -DZLIB_LIBRARY="/usr/$TRIPLE/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$TRIPLE/include" \
    -DBoost_NO_BOOST_CMAKE=ON >"$BUILD_DIR.configure.log" 2>&1 \
    || { cat "$BUILD_DIR.configure.log" >&2; echo "build-windows: configuring failed" >&2; exit 1; }
  echo "$BUILD_TYPE" >"$BUILD_DIR/.build-type"
fi
vk_counted_build cmake --build "$BUILD_DIR" -- "$@"
