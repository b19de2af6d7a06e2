#!/usr/bin/env bash
# Builds the program (Release) and runs it: tools/run.sh [ARGS]
# Only the program and the sample-package tool are built, no tests.
# Without installed game data (and no data folder or package named on the
# command line or in the environment) it plays the project's sample
# packages, written into build/sample.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
TARGETS=(veldrakken veldrakken-samplepack)
# JOBS=N: the build's parallel jobs (unset: Ninja's default).
PARALLEL=()
if [ -n "${JOBS:-}" ]; then PARALLEL=(-j "$JOBS"); fi
mkdir -p "$BUILD_DIR"
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" "${PARALLEL[@]}" "${TARGETS[@]}" \
    >"$BUILD_DIR.build.log" 2>&1 \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" -j 1 "${TARGETS[@]}" 2>&1 | tail -40
       echo "run: the build failed (whole log: $BUILD_DIR.build.log)" >&2; exit 1; }
EXE="$BUILD_DIR/veldrakken"

# The program's rule: $XDG_DATA_HOME only when it is an absolute path.
case "${XDG_DATA_HOME:-}" in
  /*) DATA_HOME="$XDG_DATA_HOME" ;;
  *) DATA_HOME="${HOME:-}/.local/share" ;;
esac

installed() { # data-folder-name saves-folder-name tag env-data env-apk
  local d
  [ -n "${!4:-}" ] || [ -n "${!5:-}" ] && return 0
  for d in "$BUILD_DIR/$1" "$DATA_HOME/$2/data"; do
    [ -f "$d/common.tag" ] && [ -f "$d/$3" ] && return 0
  done
  return 1
}

# Does the command line name its own data (a folder or package) or not play
# at all? Options that take a value skip it.
names_data() {
  local skip=0 a
  for a in "$@"; do
    if [ "$skip" = 1 ]; then skip=0; continue; fi
    case "$a" in
      --game|--width|--height|--fps) skip=1 ;;
      --extract-data|--help|-h) return 0 ;;
      -*) ;;
      *) return 0 ;;
    esac
  done
  return 1
}

if ! names_data "$@" \
   && ! installed data veldrakken fernchase.tag VELDRAKKEN_DATA VELDRAKKEN_APK \
   && ! installed data-rimefall veldrakken-rimefall rimefall.tag VELDRAKKEN_RF_DATA VELDRAKKEN_RF_APK; then
  SAMPLE="$BUILD_DIR/sample"
  for game in fernmoor rimefall; do
    # Written again only when the tool changed since the last time.
    if [ ! -f "$SAMPLE/$game/common.tag" ] || [ "$BUILD_DIR/veldrakken-samplepack" -nt "$SAMPLE/$game/common.tag" ]; then
      rm -rf "$SAMPLE/$game.partial"
      "$BUILD_DIR/veldrakken-samplepack" --game "$game" --folder "$SAMPLE/$game.partial"
      rm -rf "$SAMPLE/$game"; mv "$SAMPLE/$game.partial" "$SAMPLE/$game"
      touch "$SAMPLE/$game/common.tag"
    fi
  done
  echo "run: no game data installed, playing the project's sample packages ($SAMPLE)"
  export VELDRAKKEN_DATA="$SAMPLE/fernmoor" VELDRAKKEN_RF_DATA="$SAMPLE/rimefall"
fi
exec "$EXE" "$@"
