#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every benchmark program under a
# virtual display with SDL's dummy audio driver; ends with a table of each
# ratio beside its goal.
#   BUILD_DIR     build folder (default: build, or build-bench when build
#                 holds another build type)
#   BENCH_FILTER  a regular expression of the benchmarks to run (default: all)
#   JOBS          parallel build jobs (default: the processor count)
# Extra arguments go to every benchmark program (--benchmark_repetitions=3, say).
# A missed goal is shown in the table, not an error: the exit status only
# tells whether the build and every run succeeded.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"

if [ -z "${BUILD_DIR:-}" ]; then
  BUILD_DIR="$ROOT/build"
  if [ -f "$BUILD_DIR/.build-type" ] && [ "$(cat "$BUILD_DIR/.build-type")" != Release ]; then
    BUILD_DIR="$ROOT/build-bench"
  fi
fi
JOBS="${JOBS:-$(nproc)}"
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" -j "$JOBS" benchmarks >/dev/null \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" -j 1 benchmarks 2>&1 | tail -40; exit 1; }

mapfile -t programs < <(find "$BUILD_DIR" -maxdepth 2 -type f -name 'benchmarks*' -perm -u+x | sort)
[ "${#programs[@]}" -gt 0 ] || { echo "bench: no benchmark program in $BUILD_DIR" >&2; exit 1; }

OUT="$(mktemp -d "${TMPDIR:-/tmp}/veldrakken-bench.XXXXXX")"
trap 'rm -rf "$OUT"' EXIT

export SDL_AUDIO_DRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
# The game's own log lines would bury the benchmarks' table.
export VELDRAKKEN_LOG_LEVEL="${VELDRAKKEN_LOG_LEVEL:-7}"
status=0
for p in "${programs[@]}"; do
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$p" --benchmark_filter="${BENCH_FILTER:-.}" \
    --benchmark_out="$OUT/$(basename "$p").json" --benchmark_out_format=json "$@" \
    || { echo "bench: $p failed" >&2; status=1; }
done

# The table: every benchmark that reports a ratio with a goal. The JSON
# writer puts one key a line, so a line-wise reading is enough.
shopt -s nullglob
results=("$OUT"/*.json)
[ "${#results[@]}" -gt 0 ] || { echo "bench: no results" >&2; exit 1; }
echo
awk '
  function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/^"|"$/, "", line); return line }
  BEGIN { printf "%-44s %10s  %-8s %-6s %s\n", "benchmark", "ratio", "goal", "", "ratio of" }
  /^    \{/ { name = ""; ratio = ""; goal = ""; max = ""; label = ""; error = ""; aggregate = 0 }
  /^      "name":/ { name = value($0) }
  /^      "run_type": "aggregate"/ { aggregate = 1 }
  /^      "ratio":/ { ratio = value($0) }
  /^      "goal":/ { goal = value($0) }
  /^      "goal_is_max":/ { max = value($0) }
  /^      "label":/ { label = value($0) }
  /^      "error_message":/ { error = value($0) }
  /^    \}/ {
    gsub(/\/(min_time|iterations|manual_time)[^\/]*/, "", name)
    if (error != "") { printf "%-44s %10s  %s\n", name, "-", "skipped: " error; next }
    if (ratio == "" || aggregate) next
    atMost = max + 0 == 1
    met = atMost ? (ratio + 0 <= goal + 0) : (ratio + 0 >= goal + 0)
    printf "%-44s %10.4g  %-8s %-6s %s\n", name, ratio, (atMost ? "<= " : ">= ") goal + 0, met ? "met" : "MISSED", label
  }
' "${results[@]}"
exit "$status"
