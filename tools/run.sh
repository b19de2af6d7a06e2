#!/usr/bin/env bash
# Builds the program (Release) and runs it: tools/run.sh [ARGS]
# With no arguments and no installed game data it plays the sample package.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/tools/setup.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" >/dev/null \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build.sh" -j 1 2>&1 | tail -40; exit 1; }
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

if [ "$#" -eq 0 ] \
   && ! installed data veldrakken fernchase.tag VELDRAKKEN_DATA VELDRAKKEN_APK \
   && ! installed data-rimefall veldrakken-rimefall rimefall.tag VELDRAKKEN_RF_DATA VELDRAKKEN_RF_APK; then
  SAMPLE="$BUILD_DIR/sample"
  for game in fernmoor rimefall; do
    rm -rf "$SAMPLE/$game.partial"
    "$BUILD_DIR/veldrakken-samplepack" --game "$game" --folder "$SAMPLE/$game.partial"
    rm -rf "$SAMPLE/$game"; mv "$SAMPLE/$game.partial" "$SAMPLE/$game"
  done
  echo "run: no game data installed, playing the project's sample packages ($SAMPLE)"
  export VELDRAKKEN_DATA="$SAMPLE/fernmoor" VELDRAKKEN_RF_DATA="$SAMPLE/rimefall"
fi
exec "$EXE" "$@"
