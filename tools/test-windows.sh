#!/usr/bin/env bash
# Cross-builds the Windows program and its tests and runs them under Wine:
# first the program itself on a virtual display, on a sample package in a
# folder named "Jäger", with a picture of a frame and the saves folder
# checked in Wine's own roaming application-data folder; then, without a
# display, the test programs through CTest (Wine is the build's
# cross-compiling emulator), less those listed in tests/wine-excluded.txt.
# Ends with CTest's summary line of the Wine run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-windows}"
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
JOBS="${JOBS:-$(vk_jobs)}"

if [ -z "${VK_WINDOWS_UNDER_XVFB:-}" ]; then
  start=$SECONDS
  echo "test-windows: dependencies"
  "$ROOT/tools/setup-windows.sh"
  vk_stage_done "Windows dependencies" $((SECONDS - start))
  start=$SECONDS
  echo "test-windows: building ($BUILD_DIR)"
  BUILD_DIR="$BUILD_DIR" "$ROOT/tools/build-windows.sh" -j "$JOBS" >/dev/null \
    || { BUILD_DIR="$BUILD_DIR" "$ROOT/tools/build-windows.sh" -j 1 2>&1 | tail -40; exit 1; }
  vk_stage_done "Windows build (build-windows)" $((SECONDS - start))
  # -noreset as in tools/test.sh: every Wine process is a client of the display.
  VK_WINDOWS_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

# shellcheck disable=SC1091
. "$DEPS_ROOT/windows.env"
export WINEPREFIX="$VELDRAKKEN_WINE_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export SDL_AUDIO_DRIVER=dummy
# One Wine server for the processes of each part, ended after it; a server
# left running on this prefix (an earlier run that was stopped) is ended first.
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

fail() { echo "test-windows: $*" >&2; exit 1; }

start=$SECONDS
# 1. The program on a sample package in a folder whose name holds a letter
#    outside ASCII, writing a picture of its 30th frame (the main menu); its
#    saves folder is the roaming one of Wine's user.
run="$BUILD_DIR/wine-run"
rm -rf "$run"; mkdir -p "$run/Jäger"
roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
rm -rf "$roaming/veldrakken"
wine "$BUILD_DIR/veldrakken-samplepack.exe" --game fernmoor --folder "Z:$run/Jäger/data" \
  || fail "the sample-package tool failed under Wine"
printf '30 shot %s\n31 quit\n' "Z:$run/Jäger/frame 30.bmp" >"$run/Jäger/script.txt"
status=0
env -u APPDATA VELDRAKKEN_DATA="Z:$run/Jäger/data" VELDRAKKEN_SCRIPT="Z:$run/Jäger/script.txt" \
  VELDRAKKEN_GL=desktop timeout 300 wine "$BUILD_DIR/veldrakken.exe" --windowed --width 640 --height 360 \
  >"$run/out.txt" 2>"$run/err.txt" || status=$?
if [ "$status" != 0 ] || [ ! -s "$run/Jäger/frame 30.bmp" ]; then
  cat "$run/err.txt" >&2
  fail "the program did not write its picture under Wine (exit $status)"
fi
[ -d "$roaming/veldrakken" ] || fail "no saves folder in Wine's roaming folder ($roaming/veldrakken)"
echo "test-windows: the program ran under Wine on $run/Jäger/data: picture 'frame 30.bmp', saves in $roaming/veldrakken"

wineserver -k; wineserver -w
vk_stage_done "Windows program under Wine" $((SECONDS - start))
start=$SECONDS

# 2. The test programs, without a display (the concurrency label repeats
#    tests for the Linux ThreadSanitizer build).
excluded="$(grep -v -e '^#' -e '^$' "$ROOT/tests/wine-excluded.txt" | sed -e 's/[][\\.^$*+?(){}|]/\\&/g' | paste -sd'|')"
(
  unset DISPLAY WAYLAND_DISPLAY
  wineserver -p
  # The first Wine process of a server starts Wine's own services, which
  # would hold on to the output pipe of CTest's first test listing.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # A Wine process that fails to start under load ends a test at once with
  # no output; such a test runs once more (the Linux run has no retries).
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" -LE concurrency --timeout 300 --repeat until-pass:2 \
    ${excluded:+-E "^($excluded)( |\$)"} "$@"
) || { vk_stage_done "Windows tests under Wine" $((SECONDS - start)); exit 1; }
vk_stage_done "Windows tests under Wine" $((SECONDS - start))
