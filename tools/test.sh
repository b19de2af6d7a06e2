#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs the whole
# test suite under a virtual display; the concurrency tests run again
# under ThreadSanitizer. Ends with CTest's summary line.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"

JOBS="${JOBS:-$(nproc)}"
export SDL_AUDIO_DRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"

BUILD_DIR="$ROOT/build-tsan" BUILD_TYPE=Thread "$ROOT/tools/build.sh" -j "$JOBS" concurrency_tests >/dev/null \
  || { echo "test: the ThreadSanitizer build failed" >&2; exit 1; }
BUILD_DIR="$ROOT/build-test" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j "$JOBS" >/dev/null \
  || { BUILD_DIR="$ROOT/build-test" BUILD_TYPE=Sanitize "$ROOT/tools/build.sh" -j 1 2>&1 | tail -40; exit 1; }

# -noreset: the server otherwise resets whenever its last client leaves, and a
# test that connects during the reset finds no display.
run_ctest() { # build-dir [ctest args]
  local dir="$1"; shift
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir "$dir" --output-on-failure -j "$JOBS" "$@"
}
run_ctest "$ROOT/build-tsan" -L concurrency
run_ctest "$ROOT/build-test"
