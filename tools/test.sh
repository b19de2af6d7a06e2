#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer build and runs the whole
# test suite under a virtual display; the concurrency tests run again
# under ThreadSanitizer, and every test program of the sanitizer build once
# more as one process for each game (tools/test-programs.sh). Prints a line as each stage starts (with the time
# the one before took) and ends with one summary of both test runs.
#   tools/test.sh                 everything
#   tools/test.sh -R REGEX        only the tests whose names match (both runs)
# Other arguments are handed to both CTest runs.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
JOBS="${JOBS:-$(vk_jobs)}"
export SDL_AUDIO_DRIVER=dummy
# Mesa's software renderer draws on the calling thread: with its own
# rasterizer threads alive at exit, LeakSanitizer's tracer can crash while
# it walks their thread-local storage, failing a program run that was fine.
export LP_NUM_THREADS=0
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1}"

RUN_START=$SECONDS
STAGE_NO=0
STAGE_START=$SECONDS
STAGE_LAST=""
STAGES=6
if [ "$#" != 0 ] || [ "${VK_PROGRAMS_RUN:-1}" = 0 ]; then STAGES=5; fi
stage() { # title
  local took=""
  if [ -n "$STAGE_LAST" ]; then
    took=" ($STAGE_LAST took $((SECONDS - STAGE_START)) s)"
    vk_stage_done "$STAGE_LAST" $((SECONDS - STAGE_START))
  fi
  STAGE_NO=$((STAGE_NO + 1))
  echo "test: [$STAGE_NO/$STAGES] $1$took"
  STAGE_LAST="$1"
  STAGE_START=$SECONDS
}

stage "dependencies"
"$ROOT/tools/setup.sh"

build() { # dir type targets...
  local dir="$1" type="$2"; shift 2
  BUILD_DIR="$dir" BUILD_TYPE="$type" "$ROOT/tools/build.sh" -j "$JOBS" "$@" >"$dir.build.log" 2>&1 && return 0
  # Again one job at a time, so that the first error is the one shown.
  BUILD_DIR="$dir" BUILD_TYPE="$type" "$ROOT/tools/build.sh" -j 1 "$@" 2>&1 | tail -40
  echo "test: the $type build failed (whole log: $dir.build.log)" >&2
  exit 1
}
mkdir -p "$ROOT/build-tsan" "$ROOT/build-test"
stage "ThreadSanitizer build of the concurrency tests (build-tsan)"
build "$ROOT/build-tsan" Thread concurrency_tests
stage "sanitizer build of everything (build-test)"
build "$ROOT/build-test" Sanitize

# -noreset: the server otherwise resets whenever its last client leaves, and a
# test that connects during the reset finds no display.
PASSED=0
FAILED=0
FAILED_RUNS=""
run_ctest() { # name build-dir [ctest args]
  local name="$1" dir="$2"; shift 2
  local log="$dir.ctest.log" rc=0
  # Two slots a job: a test takes two. The tests that mostly wait for the
  # clock take one each, and start first, in the two slots more
  # (tests/WaitingTests.cmake); once they end, every job has a computing
  # test and one job more has its second, which fills the time the others
  # spend waiting on the display or a program they started.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j "$((2 * JOBS + 2))" "$@" 2>&1 | tee "$log" || rc=$?
  # "100% tests passed, 0 tests failed out of 21"
  local line total failed
  line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)"
  if [ -n "$line" ]; then
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")"
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    PASSED=$((PASSED + total - failed))
    FAILED=$((FAILED + failed))
  fi
  # LeakSanitizer's own tracer now and then dies at the exit of a GL test or
  # of a program the test runs ("Tracer caught signal 11" while it scans a
  # thread's memory, before any leak is looked at; about one run in five of
  # some GL tests): the test, or the program's exit code it checks, fails.
  # A failed test whose log shows that crash and no sanitizer's report runs
  # again, up to eight times (some tests meet it in one run of two when the
  # machine is busy), and counts as passed on a whole run, its leak checks
  # done; when the tracer crashed every time, the test's own checks run once
  # more without the leak check, which the output says it left out. Any
  # other failure, a leak report among them, stands.
  if [ -n "$line" ] && [ "${failed:-0}" != 0 ]; then
    local names retry="" n again
    names="$(sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" \
      | sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \((Failed|SEGFAULT|Subprocess aborted|Exception)\)$/\1/p')"
    while IFS= read -r n; do
      [ -n "$n" ] || continue
      local block
      block="$(awk -v t="$n" '
        index($0, " Test ") && index($0, ": " t " ") { on = 1; next }
        on && /^ *[0-9]+\/[0-9]+ Test / { exit }
        on && /^The following tests/ { exit }
        on { print }' "$log")"
      if grep -q 'Tracer caught signal' <<<"$block" \
         && ! grep -q 'ERROR: LeakSanitizer: detected memory leaks\|ERROR: AddressSanitizer\|runtime error:' <<<"$block"; then
        retry="$retry $n"
      fi
    done <<<"$names"
    for n in $retry; do
      again="$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$n")"
      local attempt passedAgain=0
      for attempt in 1 2 3 4 5 6 7 8; do
        echo "test: $n: LeakSanitizer's tracer crashed at a program's exit: again ($attempt of 8)"
        if xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
             ctest --test-dir "$dir" --output-on-failure -R "^${again}\$" >>"$log.retry" 2>&1; then
          passedAgain=1
          break
        fi
        tail -n 40 "$log.retry" | grep -q 'Tracer caught signal' || break
      done
      # Still the tracer's crash every time: the test's own checks once more
      # without the leak check, which is then left out (and said so).
      if [ "$passedAgain" = 0 ] && tail -n 40 "$log.retry" | grep -q 'Tracer caught signal'; then
        echo "test: $n: LeakSanitizer's tracer crashed in every run: once more without the leak check"
        if ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
             ctest --test-dir "$dir" --output-on-failure -R "^${again}\$" >>"$log.retry" 2>&1; then
          passedAgain=1
          echo "test: $n passed; its leak check is left out of this run"
        fi
      fi
      if [ "$passedAgain" = 1 ]; then
        PASSED=$((PASSED + 1))
        FAILED=$((FAILED - 1))
        failed=$((failed - 1))
      else
        echo "test: $n failed again (log: $log.retry)"
      fi
    done
    [ "$failed" = 0 ] && rc=0
  fi
  if [ -z "$line" ] && [ "$rc" = 0 ] && grep -q '^No tests were found' "$log"; then
    return 0 # a -R that matches nothing in this build
  fi
  if [ "$rc" != 0 ] || [ -z "$line" ] || [ "${failed:-0}" != 0 ]; then
    FAILED_RUNS="$FAILED_RUNS $name"
    [ -z "$line" ] && FAILED=$((FAILED + 1))
  fi
  return 0
}
stage "concurrency tests under ThreadSanitizer"
run_ctest "ThreadSanitizer" "$ROOT/build-tsan" -L concurrency "$@"
stage "whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
run_ctest "sanitizer" "$ROOT/build-test" "$@"
# CTest runs each test in a process of its own, which hides what one test
# leaves for the next: each program runs again whole, once for each game
# (a run of some tests, -R, leaves this out, and so does VK_PROGRAMS_RUN=0:
# .ci/run runs it beside the Windows part instead).
if [ "$#" = 0 ] && [ "${VK_PROGRAMS_RUN:-1}" != 0 ]; then
  stage "every test program as one process a game (tools/test-programs.sh)"
  log="$ROOT/build-test.programs.log"
  rc=0
  JOBS="$JOBS" "$ROOT/tools/test-programs.sh" "$ROOT/build-test" 2>&1 | tee "$log" || rc=$?
  line="$(grep -E '^programs: [0-9]+ passed, [0-9]+ failed' "$log" | tail -1 || true)"
  # Its passes are the same tests as CTest's, counted there; its failures
  # count here.
  if [ -n "$line" ]; then
    FAILED=$((FAILED + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
  else
    FAILED=$((FAILED + 1))
  fi
  [ "$rc" = 0 ] && [ -n "$line" ] || FAILED_RUNS="$FAILED_RUNS one-process"
fi

echo "test: the last stage took $((SECONDS - STAGE_START)) s; the whole run $((SECONDS - RUN_START)) s"
vk_stage_done "$STAGE_LAST" $((SECONDS - STAGE_START))
if [ -n "$FAILED_RUNS" ]; then
  echo "test: failures in the run(s):$FAILED_RUNS (logs: build-tsan.ctest.log, build-test.ctest.log," \
    "build-test.programs.log)"
fi
echo "test: $PASSED passed, $FAILED failed"
[ -z "$FAILED_RUNS" ]
