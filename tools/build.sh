#!/usr/bin/env bash
# Configures and builds the project.
#   BUILD_DIR   build folder (default: build)
#   BUILD_TYPE  Debug, Release (default), Sanitize (clang-14 with
#               AddressSanitizer + UndefinedBehaviorSanitizer: the tests and
#               the libFuzzer targets of fuzz/, the game's code with their
#               coverage hooks) or Thread (ThreadSanitizer)
#   Extra arguments are handed to the build tool (targets, -j N).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"

[ -f "$DEPS_ROOT/deps.env" ] || { echo "build: run tools/setup.sh first" >&2; exit 1; }
# shellcheck disable=SC1091
. "$DEPS_ROOT/deps.env"

# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
vk_compiler_cache "$ROOT"

extra=()
case "$BUILD_TYPE" in
  Debug|Release) cmake_type="$BUILD_TYPE"; sanitizer="" ;;
  Sanitize) cmake_type=Debug; sanitizer=address
    extra=(-DVELDRAKKEN_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  Thread) cmake_type=Debug; sanitizer=thread ;;
  *) echo "build: BUILD_TYPE must be Debug, Release, Sanitize or Thread" >&2; exit 2 ;;
esac
# What the folder's configuration is: the build type, and the compiler
# where it is not the default one.
kind="$BUILD_TYPE"
[ "$BUILD_TYPE" = Sanitize ] && kind="$BUILD_TYPE clang-14"

if [ ! -f "$BUILD_DIR/build.ninja" ] || [ "$(cat "$BUILD_DIR/.build-type" 2>/dev/null)" != "$kind" ]; then
  # Another compiler cannot take over a configured folder.
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE="$cmake_type" \
    -DVELDRAKKEN_SANITIZER="$sanitizer" \
    -DCMAKE_PREFIX_PATH="$VELDRAKKEN_SDL3_PREFIX" \
    -DVELDRAKKEN_IMGUI_DIR="$VELDRAKKEN_IMGUI_DIR" "${extra[@]}" >"$BUILD_DIR.configure.log" 2>&1 \
    || { cat "$BUILD_DIR.configure.log" >&2; echo "build: configuring failed" >&2; exit 1; }
  echo "$kind" >"$BUILD_DIR/.build-type"
fi
vk_counted_build cmake --build "$BUILD_DIR" -- "$@"
