#!/usr/bin/env bash
# Builds the fuzzing build (clang-14, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzz target for SECONDS each
# (default 180), starting from seeds written from the sample packages and
# the corpus earlier runs kept. Fails when a target crashed, leaked, hit
# undefined behaviour or ran out of time or memory on an input, and names
# the target and the input it kept.
#   tools/fuzz.sh [SECONDS]
#   BUILD_DIR     the fuzzing build (default: build-fuzz)
#   JOBS          build jobs (default: nproc)
#   FUZZ_TARGETS  the targets to run, blank-separated (default: all)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
EACH="${1:-180}"
case "$EACH" in
  ''|*[!0-9]*|0) echo "usage: tools/fuzz.sh [SECONDS]  (a whole number of seconds a target, at least 1)" >&2; exit 2 ;;
esac
"$ROOT/tools/setup.sh"
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"

JOBS="${JOBS:-$(vk_jobs)}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-fuzz}"
start=$SECONDS
echo "fuzz: building the fuzz targets ($BUILD_DIR)"
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Fuzz "$ROOT/tools/build.sh" -j "$JOBS" fuzz_all >/dev/null \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Fuzz "$ROOT/tools/build.sh" -j 1 fuzz_all 2>&1 | tail -40; exit 1; }
vk_stage_done "fuzzing build (build-fuzz)" $((SECONDS - start))
start=$SECONDS

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export SDL_AUDIO_DRIVER=dummy

read -r -a targets <<<"${FUZZ_TARGETS:-$("$BUILD_DIR/veldrakken-fuzz-seeds" --list | tr '\n' ' ')}"
passed=0
failed=0
for t in "${targets[@]}"; do
  program="$BUILD_DIR/fuzz_$t"
  [ -x "$program" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  work="$BUILD_DIR/fuzz-run/$t"
  corpus="$BUILD_DIR/corpus/$t"
  rm -rf "$work"
  mkdir -p "$work/seeds" "$work/crashes" "$work/tmp" "$corpus"
  "$BUILD_DIR/veldrakken-fuzz-seeds" "$work/seeds" "$t" >/dev/null
  rc=0
  TMPDIR="$work/tmp" "$program" -max_total_time="$EACH" -timeout=25 -rss_limit_mb=2048 -close_fd_mask=3 \
    -print_final_stats=1 -artifact_prefix="$work/crashes/" "$corpus" "$work/seeds/$t" \
    >"$work/log" 2>&1 || rc=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
  # Inputs that took more than 10 s are kept as slow-unit-*: worth a look,
  # but on a loaded machine no failure.
  found="$(find "$work/crashes" -type f ! -name 'slow-unit-*' | head -1)"
  slow="$(find "$work/crashes" -type f -name 'slow-unit-*' | head -1)"
  if [ "$rc" != 0 ] || [ -n "$found" ]; then
    failed=$((failed + 1))
    echo "fuzz: $t FAILED (exit $rc) on ${found:-an input, see the log}; log: $work/log"
    { grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz: )" "$work/log" || true; } | head -5 | sed 's/^/fuzz:   /'
  else
    [ -z "$slow" ] || echo "fuzz: $t: a slow input: $slow"
    passed=$((passed + 1))
    echo "fuzz: $t: ${runs:-?} inputs in ${EACH} s"
  fi
  rm -rf "$work/tmp"
done
vk_stage_done "fuzz targets, $EACH s each" $((SECONDS - start))
echo "fuzz: $passed targets clean, $failed failing"
[ "$failed" = 0 ]
