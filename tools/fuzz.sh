#!/usr/bin/env bash
# Builds the fuzz targets in the sanitizer build (clang-14, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; the build the tests run
# in, so nothing of the game is compiled again) and runs every fuzz target for SECONDS each
# (default 180), starting from seeds written from the sample packages and
# the corpus earlier runs kept, all on one virtual display (xvfb-run: the
# targets of readers that hand their results to GL make a context). Fails when no seed of a target reaches its
# reader ("fuzz: TARGET never reached its reader"), and when a target crashed, leaked, hit
# undefined behaviour or ran out of time or memory on an input, and names
# the target and the input it kept.
#   tools/fuzz.sh [SECONDS]
#   tools/fuzz.sh --build-only       builds the targets and stops
#   tools/fuzz.sh --no-build SECONDS runs the targets as built
#   BUILD_DIR     the sanitizer build (default: build-test)
#   JOBS          build jobs (default: nproc)
#   FUZZ_TARGETS  the targets to run, blank-separated (default: all)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
STEP=all
case "${1:-}" in
  --build-only) STEP=build; shift ;;
  --no-build) STEP=run; shift ;;
esac
EACH="${1:-180}"
case "$EACH" in
  ''|*[!0-9]*|0) echo "usage: tools/fuzz.sh [--build-only | --no-build] [SECONDS]  (a whole number of seconds a target, at least 1)" >&2; exit 2 ;;
esac
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"

JOBS="${JOBS:-$(vk_jobs)}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-test}"
if [ -z "${VK_FUZZ_UNDER_XVFB:-}" ] && [ "$STEP" != run ]; then
  "$ROOT/tools/setup.sh"
  start=$SECONDS
  echo "fuzz: building the fuzz targets ($BUILD_DIR)"
  mkdir -p "$BUILD_DIR"
  BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j "$JOBS" fuzz_all >"$BUILD_DIR.fuzz-build.log" 2>&1 \
    || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j 1 fuzz_all 2>&1 | tail -40; exit 1; }
  vk_stage_done "fuzz targets' build ($(basename "$BUILD_DIR"))" $((SECONDS - start))
  [ "$STEP" != build ] || exit 0
fi
if [ -z "${VK_FUZZ_UNDER_XVFB:-}" ]; then
  # The targets whose readers hand their textures and shaders to GL make a
  # context on a display: every target runs on one virtual display
  # (-noreset as in tools/test.sh: each target is a client of it).
  VK_FUZZ_UNDER_XVFB=1 JOBS="$JOBS" BUILD_DIR="$BUILD_DIR" \
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$ROOT/tools/fuzz.sh" "$@"
fi
start=$SECONDS

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export SDL_AUDIO_DRIVER=dummy
# Mesa's software renderer draws on the calling thread, as in the tests.
export LP_NUM_THREADS=0

read -r -a targets <<<"${FUZZ_TARGETS:-$("$BUILD_DIR/veldrakken-fuzz-seeds" --list | tr '\n' ' ')}"
for t in "${targets[@]}"; do
  [ -x "$BUILD_DIR/fuzz_$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
done

# One target: its verdict goes to the work folder's "result" file, as lines
# to print.
run_target() { # name
  local t="$1" program="$BUILD_DIR/fuzz_$1" work="$BUILD_DIR/fuzz-run/$1" corpus="$BUILD_DIR/corpus/$1"
  local rc=0 runs found slow
  rm -rf "$work"
  mkdir -p "$work/seeds" "$work/crashes" "$work/tmp" "$corpus"
  "$BUILD_DIR/veldrakken-fuzz-seeds" "$work/seeds" "$t" >/dev/null
  # The seeds first, each once: a target none of whose inputs reaches its
  # reader tests nothing, however long it runs and however clean.
  if ! VKTEST_FUZZ_REACH_CHECK=1 TMPDIR="$work/tmp" "$program" -runs=0 -timeout=25 -rss_limit_mb=2048 \
       -close_fd_mask=1 "$work/seeds/$t" >"$work/seed-log" 2>&1; then
    {
      echo "FAILED"
      if grep -q '^fuzz: .* never reached ' "$work/seed-log"; then
        grep '^fuzz: .* never reached ' "$work/seed-log"
      else
        echo "fuzz: $t FAILED on its seeds; log: $work/seed-log"
        { grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz: )" "$work/seed-log" || true; } | head -5 | sed 's/^/fuzz:   /'
      fi
    } >"$work/result"
    rm -rf "$work/tmp"
    return
  fi
  TMPDIR="$work/tmp" "$program" -max_total_time="$EACH" -timeout=25 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" "$corpus" "$work/seeds/$t" \
    >"$work/log" 2>&1 || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
  # Inputs that took more than 10 s are kept as slow-unit-*: worth a look,
  # but on a loaded machine no failure.
  found="$(find "$work/crashes" -type f ! -name 'slow-unit-*' | head -1)"
  slow="$(find "$work/crashes" -type f -name 'slow-unit-*' | head -1)"
  {
    if [ "$rc" != 0 ] || [ -n "$found" ]; then
      echo "FAILED"
      echo "fuzz: $t FAILED (exit $rc) on ${found:-an input, see the log}; log: $work/log"
      { grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz: )" "$work/log" || true; } | head -5 | sed 's/^/fuzz:   /'
    else
      echo "clean"
      [ -z "$slow" ] || echo "fuzz: $t: a slow input: $slow"
      echo "fuzz: $t: ${runs:-?} inputs in ${EACH} s"
    fi
  } >"$work/result"
  rm -rf "$work/tmp"
}

# The targets run side by side, one a build job, each on its own core.
echo "fuzz: ${#targets[@]} targets, $EACH s each, $JOBS at a time"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait
passed=0
failed=0
for t in "${targets[@]}"; do
  result="$BUILD_DIR/fuzz-run/$t/result"
  if [ -f "$result" ] && [ "$(head -1 "$result")" = clean ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    [ -f "$result" ] || echo "fuzz: $t FAILED: the run left no verdict (log: $BUILD_DIR/fuzz-run/$t/log)"
  fi
  [ -f "$result" ] && tail -n +2 "$result"
done
vk_stage_done "fuzz targets, $EACH s each" $((SECONDS - start))
echo "fuzz: $passed targets clean, $failed failing"
[ "$failed" = 0 ]
