#!/usr/bin/env bash
# Cross-builds the Windows program and its tests and runs them under Wine:
# first the program itself on a virtual display, on a sample package in a
# folder named "Jäger", through the daily-reward greeting and the main menu
# into a hunt by clicks, on recorded time, its pictures compared byte for
# byte with the Linux program's pictures of the same script (the Linux
# program of build-test, built here when missing) and its saves folder
# checked in Wine's own roaming application-data folder; its console form
# veldrakken.com at a command prompt; then, on the same virtual display,
# the test programs through CTest (Wine is the build's cross-compiling
# emulator), less those listed in tests/wine-excluded.txt: those that run
# alone first, then the rest. Ends with CTest's summary line of each of the
# two runs (one run when CTest arguments are given).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-windows}"
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
JOBS="${JOBS:-$(vk_jobs)}"
# Wine turns a program's file names into the Unix names in the locale's
# character set: under the C locale a name such as "Jäger" cannot be
# made, and the program's writes there fail. The run, and every program
# under Wine in it, uses UTF-8, as the names of the project's files are.
export LC_ALL=C.UTF-8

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
  # The Linux program whose pictures the Wine run's are compared with (in
  # .ci/run tools/test.sh has built it already).
  start=$SECONDS
  BUILD_DIR="$ROOT/build-test" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j "$JOBS" veldrakken vk_probe >/dev/null \
    || { BUILD_DIR="$ROOT/build-test" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j 1 veldrakken vk_probe 2>&1 | tail -40; exit 1; }
  vk_stage_done "Linux program for the pictures (build-test)" $((SECONDS - start))
  # Whoever waits for the builds (.ci/run's fuzz runs) hears of them here.
  [ -z "${VK_WINDOWS_BUILT:-}" ] || : >"$VK_WINDOWS_BUILT"
  # -noreset as in tools/test.sh: every Wine process is a client of the display.
  # Its number is looked for from 150 up, away from the fuzz targets' display
  # (from 99), which .ci/run starts beside this run.
  VK_WINDOWS_UNDER_XVFB=1 exec xvfb-run -a -n 150 -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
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
# A process that crashes gets Wine's debugger, which on a display opens its
# crash dialog and waits for a click that never comes: the debugger writes
# its backtrace to the error stream and ends the process instead.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 \
  || fail "cannot turn off Wine's crash dialog"

# Some test programs under Wine leave their first temporary folder behind
# in Wine's temporary folder (a sample package, some 100 MB each; hundreds
# a run): those of earlier runs go (an hour old: no test of a run still
# uses them).
find "$WINEPREFIX/drive_c/users/$(id -un)/Temp" -maxdepth 1 -name 'vktest-*' -mmin +60 -exec rm -rf {} + 2>/dev/null || true

start=$SECONDS
# 1. The program on a sample package in a folder whose name holds a letter
#    outside ASCII: the first game's first start, by clicks through the
#    daily-reward greeting (frame 10), the main menu (frame 60) and the hunt
#    set-up into a hunt on area 1 (frame 370), with the window of the
#    program tests (the clicks' places are those of
#    tests/Port/App/GameMainTest.cpp's HuntByClicks). Both programs run on
#    recorded time with a fixed random seed (VELDRAKKEN_RECORD), on desktop
#    GL through the same Mesa, so the pictures are the same byte for byte.
#    The Windows program's saves folder is the roaming one of Wine's user.
run="$BUILD_DIR/wine-run"
rm -rf "$run"; mkdir -p "$run/Jäger" "$run/linux"
roaming="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
rm -rf "$roaming/veldrakken"
wine "$BUILD_DIR/veldrakken-samplepack.exe" --game fernmoor --folder "Z:$run/Jäger/data" \
  || fail "the sample-package tool failed under Wine"
shots=(greeting menu hunt)
script() { # folder of the pictures, as the program names it
  printf '10 shot %s\n20 click 0.5 0.75\n60 shot %s\n' "$1/greeting.bmp" "$1/menu.bmp"
  printf '80 click 0.36 0.515\n120 click 0.8398 0.9656\n160 click 0.0889 0.2566\n'
  printf '200 click 0.8398 0.9656\n240 click 0.8398 0.9656\n370 shot %s\n371 quit\n' "$1/hunt.bmp"
}
script "Z:$run/Jäger" >"$run/Jäger/script.txt"
script "$run/linux" >"$run/linux/script.txt"
window=(--game fernmoor --windowed --width 320 --height 200)
# Recorded time without a video: the encoder each program finds first is
# the test probe under ffmpeg's name, which ends at once (the recorder's
# own tests look at the video), so no frame is encoded or, where there is
# no ffmpeg, tried again every frame.
mkdir -p "$run/encoder" "$run/linux/encoder"
cp "$BUILD_DIR/vk_probe.exe" "$run/encoder/ffmpeg.exe"
ln -sf "$ROOT/build-test/vk_probe" "$run/linux/encoder/ffmpeg"
status=0
env -u APPDATA VELDRAKKEN_DATA="Z:$run/Jäger/data" VELDRAKKEN_SCRIPT="Z:$run/Jäger/script.txt" \
  WINEPATH="Z:$run/encoder;Z:$BUILD_DIR" VKTEST_PROBE_EXIT=0 \
  VELDRAKKEN_RECORD="Z:$run/Jäger/take" VELDRAKKEN_GL=desktop timeout 300 wine "$BUILD_DIR/veldrakken.exe" \
  "${window[@]}" >"$run/out.txt" 2>"$run/err.txt" || status=$?
for shot in "${shots[@]}"; do
  if [ "$status" != 0 ] || [ ! -s "$run/Jäger/$shot.bmp" ]; then
    cat "$run/err.txt" >&2
    fail "the program did not write its picture $shot.bmp under Wine (exit $status)"
  fi
done
[ -d "$roaming/veldrakken" ] || fail "no saves folder in Wine's roaming folder ($roaming/veldrakken)"
status=0
env -u VELDRAKKEN_LOG_LEVEL -u VELDRAKKEN_TEST_SWITCH XDG_DATA_HOME="$run/linux/xdg" HOME="$run/linux" \
  VELDRAKKEN_DATA="$run/Jäger/data" VELDRAKKEN_SCRIPT="$run/linux/script.txt" VELDRAKKEN_RECORD="$run/linux/take" \
  PATH="$run/linux/encoder:$PATH" VKTEST_PROBE_EXIT=0 VELDRAKKEN_GL=desktop ASAN_OPTIONS=detect_leaks=0 timeout 300 "$ROOT/build-test/veldrakken" "${window[@]}" \
  >"$run/linux/out.txt" 2>"$run/linux/err.txt" || status=$?
[ "$status" = 0 ] || { cat "$run/linux/err.txt" >&2; fail "the Linux program's run of the script failed (exit $status)"; }
# The three pictures differ from each other (the clicks went where they
# should), and each is the Linux program's picture of the same frame.
cmp -s "$run/Jäger/greeting.bmp" "$run/Jäger/menu.bmp" && fail "the greeting was not closed: frame 60 is frame 10"
cmp -s "$run/Jäger/menu.bmp" "$run/Jäger/hunt.bmp" && fail "no hunt was started: frame 370 is the main menu"
for shot in "${shots[@]}"; do
  if ! cmp -s "$run/Jäger/$shot.bmp" "$run/linux/$shot.bmp"; then
    differing="$(cmp -l "$run/Jäger/$shot.bmp" "$run/linux/$shot.bmp" 2>/dev/null | wc -l || true)"
    fail "the Wine run's $shot.bmp is not the Linux program's ($differing bytes differ; $run)"
  fi
done
echo "test-windows: the program ran under Wine on $run/Jäger/data into a hunt: its pictures of frames 10, 60" \
  "and 370 are the Linux program's, saves in $roaming/veldrakken"

# The console form at a command prompt: cmd finds veldrakken.com for
# "veldrakken", which hands on the program's message and its exit code.
status=0
(cd "$BUILD_DIR" && wine cmd /c "veldrakken --bogus" >"$run/cmd-out.txt" 2>&1) || status=$?
[ "$status" = 2 ] && grep -q 'unknown option "--bogus"' "$run/cmd-out.txt" \
  || { cat "$run/cmd-out.txt" >&2; fail "veldrakken.com at a command prompt: exit $status, not 2 with the message"; }
objdump_subsystem() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }
[ "$(objdump_subsystem "$BUILD_DIR/veldrakken.com")" = "(Windows CUI)" ] \
  && [ "$(objdump_subsystem "$BUILD_DIR/veldrakken.exe")" = "(Windows GUI)" ] \
  || fail "veldrakken.com must be a console program and veldrakken.exe a windowed one"
echo "test-windows: veldrakken.com at a command prompt gave the program's message and exit code"

wineserver -k; wineserver -w
vk_stage_done "Windows program under Wine" $((SECONDS - start))
start=$SECONDS

# 2. The test programs on the virtual display, where the program's own
#    tests open its window and the overlay's tests their GL contexts (the
#    concurrency label repeats tests for the Linux ThreadSanitizer build).
excluded="$(grep -v -e '^#' -e '^$' "$ROOT/tests/wine-excluded.txt" | sed -e 's/[][\\.^$*+?(){}|]/\\&/g' | paste -sd'|')"
(
  unset WAYLAND_DISPLAY
  wineserver -p
  # The first Wine process of a server starts Wine's own services, which
  # would hold on to the output pipe of CTest's first test listing.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Wine's desktop process (explorer.exe /desktop) lives while a program of
  # the run does, and keeps the error stream of the program that started it
  # as its own: started by the first test with a window, it would hold that
  # test's output pipe open, and CTest would wait on it to the test's time
  # limit. A prompt that waits for its line through the whole run keeps the
  # one started just now, on no test's streams.
  rm -f "$run/keeper"; mkfifo "$run/keeper"
  wine cmd /c "set /p line=" <"$run/keeper" >/dev/null 2>&1 &
  exec 9>"$run/keeper"
  # CTest lists each test program's tests (one Wine process a program)
  # before the first test, and a listing that fails ends the whole run. A
  # Wine process now and then fails to start under load, with no output:
  # the lists are made first, each tried up to three times, and CTest's run
  # reads them as made (a program's list is made again only once the
  # program is newer).
  for try in 1 2 3; do
    ctest --test-dir "$BUILD_DIR" -N >"$run/listing.txt" 2>&1 9>&- && break
    if [ "$try" = 3 ]; then
      cat "$run/listing.txt" >&2
      echo "test-windows: listing the test programs' tests failed three times" >&2
      vk_stage_done "Windows tests under Wine" $((SECONDS - start))
      exit 1
    fi
    echo "test-windows: listing the test programs' tests failed ($(grep -m1 "Path: " "$run/listing.txt" | sed "s/^ *//")): again"
  done
  # A Wine process that fails to start under load ends a test at once with
  # no output; such a test runs once more (the Linux run has no retries).
  # Three tests a job (each takes two slots) where tools/test.sh has one: a
  # test under Wine spends about half its time waiting on the Wine server
  # and the display.
  wine_tests() { # ctest arguments...
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$((6 * JOBS))" --timeout 300 --repeat until-pass:2 \
      ${excluded:+-E "^($excluded)( |\$)"} "$@" 9>&-
  }
  status=0
  if [ "$#" != 0 ]; then
    wine_tests -LE concurrency "$@" || status=$?
    vk_stage_done "Windows tests under Wine" $((SECONDS - start))
    exit "$status"
  fi
  # The tests that run alone (label "serial": the pointer's and the network
  # tests that move megabytes) first, with the sample cache's set-up: CTest
  # starts such a test only when no other runs, which in one run of all
  # the tests leaves them at its end, one at a time on an idle machine. Here
  # the fuzz targets that .ci/run starts once this part's builds are done
  # (no Wine processes, no requests to the Wine server) use the processors
  # meanwhile. Then the rest, with the cache's checks and clean-up after the
  # last test.
  wine_tests -L serial -FC sample_cache || status=$?
  vk_stage_done "Windows tests under Wine that run alone" $((SECONDS - start))
  start=$SECONDS
  wine_tests -LE 'concurrency|serial|sample-setup' -FS sample_cache || status=$?
  vk_stage_done "Windows tests under Wine" $((SECONDS - start))
  exit "$status"
) || exit 1
