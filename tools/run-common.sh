# Sourced by the build and test scripts, not run: the number of build jobs
# the machine can take, and the table of a run's stages.
#
# With VK_STAGE_LOG naming a file, every finished stage appends one line to
# it: name, seconds, and for a stage that built something the compiler
# cache's hits and misses of that build (tools/build.sh and
# tools/build-windows.sh add their counts to "$VK_STAGE_LOG.cache", which the
# stage around them takes). .ci/run prints the table at its end.

# Build jobs: one a processor, and no more than the memory holds when every
# job compiles one of the heaviest files (a sanitizer build of a test file
# takes up to about 1.5 GiB; 2 GiB a job leaves room for the linker).
vk_jobs() {
  local cpus mem_kib by_mem
  cpus="$(nproc 2>/dev/null || echo 2)"
  mem_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)"
  if [ -n "$mem_kib" ]; then
    by_mem=$((mem_kib / (2 * 1024 * 1024)))
    [ "$by_mem" -ge 1 ] || by_mem=1
    [ "$by_mem" -lt "$cpus" ] && cpus="$by_mem"
  fi
  echo "$cpus"
}

# The compiler cache serves every clone of the project: paths below the
# clone's root are hashed relative to it, and the build folder (the debug
# builds' working directory) and the locale are left out of the key, so a
# clone in another folder, as CI's is, finds what a developer's build put
# there. The size leaves room for every configuration's objects (Release,
# the two sanitizer builds, the fuzzing and the Windows builds).
vk_compiler_cache() { # root of the clone
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=true
  # The locale only changes the language of the compiler's messages: a
  # build run under another locale (tools/test-windows.sh sets LC_ALL, a
  # shell may not) finds the same objects.
  export CCACHE_SLOPPINESS=locale
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
}

# The compiler cache's hits and misses so far: "HITS MISSES".
vk_cache_counts() {
  if ! command -v ccache >/dev/null 2>&1; then
    echo "0 0"
    return 0
  fi
  ccache --print-stats 2>/dev/null | awk '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
    $1 == "cache_miss" { m += $2 }
    END { print h + 0, m + 0 }'
}

# Runs a build command and adds its cache counts for the stage around it.
vk_counted_build() { # command...
  local before after rc=0 h0 m0 h1 m1 h=0 m=0
  if [ -z "${VK_STAGE_LOG:-}" ]; then
    "$@"
    return
  fi
  before="$(vk_cache_counts)"
  "$@" || rc=$?
  after="$(vk_cache_counts)"
  read -r h0 m0 <<<"$before"
  read -r h1 m1 <<<"$after"
  [ -f "$VK_STAGE_LOG.cache" ] && read -r h m <"$VK_STAGE_LOG.cache"
  echo "$((h + h1 - h0)) $((m + m1 - m0))" >"$VK_STAGE_LOG.cache"
  return "$rc"
}

vk_stage_done() { # name seconds
  [ -n "${VK_STAGE_LOG:-}" ] || return 0
  local hits=- misses=-
  if [ -f "$VK_STAGE_LOG.cache" ]; then
    read -r hits misses <"$VK_STAGE_LOG.cache"
    rm -f "$VK_STAGE_LOG.cache"
  fi
  printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$hits" "$misses" >>"$VK_STAGE_LOG"
}

# The table of VK_STAGE_LOG, with the cache's hit rate of each build.
vk_stage_table() {
  [ -n "${VK_STAGE_LOG:-}" ] && [ -s "$VK_STAGE_LOG" ] || return 0
  # Two passes over the log: the first finds the widest stage name.
  awk -F '\t' '
    FNR == NR { if (length($1) > w) w = length($1); next }
    FNR == 1 { printf "%-*s %7s %8s %8s %6s\n", w, "stage", "seconds", "hits", "misses", "hit %" }
    {
      rate = "";
      if ($3 != "-" && $3 + $4 > 0) rate = sprintf("%.1f", 100 * $3 / ($3 + $4));
      printf "%-*s %7d %8s %8s %6s\n", w, $1, $2, $3, $4, rate;
      total += $2;
    }
    END { printf "%-*s %7d\n", w, "all stages", total }' "$VK_STAGE_LOG" "$VK_STAGE_LOG"
}
