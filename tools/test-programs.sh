#!/usr/bin/env bash
# Runs every test program of a build folder (its tests_* programs) as one
# process for each game (the programs' --game), as a developer runs one
# directly: a test that leaves state behind for the next fails here, where
# CTest's one process a test hides it. Each run has a virtual display of its
# own, so the tests that click the tool overlay's widgets keep the focus.
# Ends with a table (program, game, passed, failed, seconds) and the line
# "programs: N passed, N failed"; fails when a run failed or crashed.
#   tools/test-programs.sh BUILD_DIR [PROGRAM...]
# JOBS runs go on at once (default: tools/run-common.sh's vk_jobs). The
# sanitizers' options come from the caller (tools/test.sh sets them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
DIR="$(cd "${1:?usage: tools/test-programs.sh BUILD_DIR [PROGRAM...]}" && pwd)"
shift
JOBS="${JOBS:-$(vk_jobs)}"
export SDL_AUDIO_DRIVER="${SDL_AUDIO_DRIVER:-dummy}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
# The leak check is CTest's, a test at a time: here the game's singletons
# that a later test of the process sets up again (its first frame, the
# menus) would show as the whole process's leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}:detect_leaks=0"

programs=("$@")
if [ "${#programs[@]}" = 0 ]; then
  # The biggest first: they run longest.
  while IFS= read -r p; do programs+=("$(basename "$p")"); done < <(
    find "$DIR" -maxdepth 1 -type f -name 'tests_*' -perm -u+x -printf '%s %p\n' | sort -rn | cut -d' ' -f2-)
fi
[ "${#programs[@]}" != 0 ] || { echo "programs: no tests_* programs in $DIR" >&2; exit 1; }

LOGS="$DIR/programs"
rm -rf "$LOGS"
mkdir -p "$LOGS"

# The sample packages the tests copy or link, written as CTest's set-up
# steps write them, in a folder of this run's own (a CTest run of the same
# build keeps its own).
export VKTEST_SAMPLE_CACHE="$LOGS/sample-cache"
for g in fernmoor rimefall; do
  "$DIR/veldrakken-samplepack" --game "$g" --folder "$VKTEST_SAMPLE_CACHE/$g/data" >/dev/null \
    && "$DIR/veldrakken-samplepack" --game "$g" --apk "$VKTEST_SAMPLE_CACHE/$g/package.apk" >/dev/null \
    || { echo "programs: the sample packages were not written" >&2; exit 1; }
done

# One program in one game: its log and a result line
# "program game passed failed seconds note".
run_one() { # program game
  local program="$1" game="$2" log="$LOGS/$1.$2.log" start=$SECONDS rc=0
  local args=(--game "$game")
  # -noreset: the server otherwise resets whenever its last client leaves.
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$DIR/$program" "${args[@]}" >"$log" 2>&1 || rc=$?
  local passed failed note=""
  passed="$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$log" | tail -1)"
  failed="$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:.*/\1/p' "$log" | tail -1)"
  if [ -z "$passed" ]; then
    # No summary: the process ended in the middle of a test.
    passed="$(grep -c '^\[       OK \]' "$log" || true)"
    failed="$(( $(grep -c '^\[  FAILED  \] .*(.* ms)$' "$log" || true) + 1 ))"
    note="ended with exit code $rc in $(sed -nE 's/^\[ RUN      \] (.*)/\1/p' "$log" | tail -1)"
  else
    failed="${failed:-0}"
    if [ "$rc" != 0 ] && [ "$failed" = 0 ]; then
      failed=1
      note="exit code $rc after the tests (a sanitizer's report at the exit?)"
    fi
  fi
  echo "$program $game $passed $failed $((SECONDS - start)) $note" >"$log.result"
}
export -f run_one
export DIR LOGS

for p in "${programs[@]}"; do
  for g in fernmoor rimefall; do printf '%s %s\n' "$p" "$g"; done
done | xargs -P "$JOBS" -L 1 bash -c 'run_one "$0" "$1"'

cache_changed=0
for g in fernmoor rimefall; do
  "$DIR/veldrakken-samplepack" --game "$g" --check "$VKTEST_SAMPLE_CACHE/$g/data" >/dev/null 2>&1 || cache_changed=1
done

total_passed=0
total_failed=0
printf 'programs: %-36s %-9s %7s %7s %8s\n' program game passed failed seconds
for p in "${programs[@]}"; do
  for g in fernmoor rimefall; do
    read -r program game passed failed seconds note <"$LOGS/$p.$g.log.result"
    printf 'programs: %-36s %-9s %7s %7s %8s %s\n' "$program" "$game" "$passed" "$failed" "$seconds" "$note"
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    if [ "$failed" != 0 ]; then
      grep -E '^\[  FAILED  \] .*\(.* ms\)$' "$LOGS/$p.$g.log" | sed 's/^/programs:     /' || true
    fi
  done
done
if [ "$cache_changed" = 1 ]; then
  echo "programs: a test wrote into the sample packages' cache ($VKTEST_SAMPLE_CACHE)"
  total_failed=$((total_failed + 1))
fi
echo "programs: logs in $LOGS"
echo "programs: $total_passed passed, $total_failed failed"
[ "$total_failed" = 0 ]
