#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every benchmark program under a
# virtual display with SDL's dummy audio driver; ends with a table of each
# comparison's ratio beside its goal, "met" or "MISSED", and the figures
# the benchmarks show without a goal (the program's hunt frame). A
# comparison's two sides take turns within one benchmark
# (tests/Support/BenchmarkGoal.h); the benchmark runs several times, and the
# table shows the median of those runs' ratios with their lowest and highest.
#   BUILD_DIR     build folder (default: build, or build-bench when build
#                 holds another build type)
#   BENCH_FILTER  a regular expression of the benchmarks to run (default: all)
#   BENCH_RUNS    runs of each benchmark (default: 5)
#   JOBS          parallel build jobs (default: the processor count)
# Extra arguments go to every benchmark program.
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
RUNS="${BENCH_RUNS:-5}"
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
    --benchmark_repetitions="$RUNS" --benchmark_display_aggregates_only=true \
    --benchmark_out="$OUT/$(basename "$p").json" --benchmark_out_format=json "$@" \
    || { echo "bench: $p failed" >&2; status=1; }
done

# The table, from the runs themselves (not Google Benchmark's aggregates):
# per benchmark the median, lowest and highest of its runs' ratios; the
# counters named "figure N NAME" are shown the same way without a goal. The
# JSON writer puts one key a line, so a line-wise reading is enough.
shopt -s nullglob
results=("$OUT"/*.json)
[ "${#results[@]}" -gt 0 ] || { echo "bench: no results" >&2; exit 1; }
echo
awk '
  function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); gsub(/^"|"$/, "", line); return line }
  function key(line) { sub(/^ *"/, "", line); sub(/": .*$/, "", line); return line }
  # The median of the space-separated numbers in list.
  function median(list,   n, v, i, j, t) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  function lowest(list,   n, v, i, m) { n = split(list, v, " "); m = v[1]; for (i = 2; i <= n; ++i) if (v[i] + 0 < m + 0) m = v[i]; return m }
  function highest(list,   n, v, i, m) { n = split(list, v, " "); m = v[1]; for (i = 2; i <= n; ++i) if (v[i] + 0 > m + 0) m = v[i]; return m }
  function runs(list,   v) { return split(list, v, " ") }
  /^    \{/ { name = ""; aggregate = 0; error = ""; ratio = ""; goal = ""; max = ""; label = ""; nf = 0 }
  /^      "run_name":/ { name = value($0); gsub(/\/(min_time|iterations|repeats|manual_time|real_time)[^\/]*/, "", name) }
  /^      "run_type": "aggregate"/ { aggregate = 1 }
  /^      "ratio":/ { ratio = value($0) }
  /^      "goal":/ { goal = value($0) }
  /^      "goal_is_max":/ { max = value($0) }
  /^      "label":/ { label = value($0) }
  /^      "error_message":/ { error = value($0) }
  /^      "figure [0-9]+ / { ++nf; fk[nf] = key($0); fv[nf] = value($0) }
  /^    \}/ {
    if (aggregate || name == "") next
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    if (error != "") { errors[name] = error; next }
    if (ratio != "") {
      ratios[name] = ratios[name] " " ratio; goals[name] = goal; maxes[name] = max; labels[name] = label
    }
    for (i = 1; i <= nf; ++i) {
      k = name SUBSEP fk[i]
      if (!(k in figures)) { figureNames[name] = figureNames[name] SUBSEP fk[i] }
      figures[k] = figures[k] " " fv[i]
    }
  }
  END {
    printf "%-36s %9s  %-21s %-8s %-6s %s\n", "benchmark", "median", "(lowest-highest)", "goal", "", "ratio of"
    for (o = 1; o <= names; ++o) {
      name = order[o]
      if (name in errors) { printf "%-36s %9s  %-21s %s\n", name, "-", "", "skipped: " errors[name]; continue }
      if (name in ratios) {
        r = median(ratios[name])
        atMost = maxes[name] + 0 == 1
        met = atMost ? (r + 0 <= goals[name] + 0) : (r + 0 >= goals[name] + 0)
        range = sprintf("(%.4g-%.4g)", lowest(ratios[name]), highest(ratios[name]))
        printf "%-36s %9.4g  %-21s %-8s %-6s %s\n", name, r, range, (atMost ? "<= " : ">= ") goals[name] + 0,
               met ? "met" : "MISSED", labels[name] " (" runs(ratios[name]) " runs)"
      }
      if (name in figureNames) {
        n = split(substr(figureNames[name], 2), fn, SUBSEP)
        # The shares of the parts of a frame: the figures measured in ms a frame.
        total = 0
        for (i = 1; i <= n; ++i) if (fn[i] ~ /ms a frame/) total += median(figures[name SUBSEP fn[i]])
        for (i = 1; i <= n; ++i) {
          list = figures[name SUBSEP fn[i]]
          m = median(list)
          what = fn[i]; sub(/^figure [0-9]+ /, "", what)
          share = (what ~ /ms a frame/ && total > 0) ? sprintf(", %.1f%% of the frame", 100 * m / total) : ""
          range = sprintf("(%.4g-%.4g)", lowest(list), highest(list))
          printf "%-36s %9.4g  %-21s %-8s %-6s %s\n", name, m, range, "-", "", what share " (" runs(list) " runs)"
        }
      }
    }
  }
' "${results[@]}"
exit "$status"
