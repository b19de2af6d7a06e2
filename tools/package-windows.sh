#!/usr/bin/env bash
# Writes the players' zip of the Windows program:
#   tools/package-windows.sh [ZIP]   (default: build-windows/veldrakken-windows-x86_64.zip)
# It holds veldrakken.exe, the DLLs it loads that Windows does not bring,
# the overlay's font (DejaVu Sans, Debian's fonts-dejavu-core) and a short
# text of how to start it. Builds the program first (tools/build-windows.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-windows}"
ZIP="$(realpath -m "${1:-$BUILD_DIR/veldrakken-windows-x86_64.zip}")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
TRIPLE=x86_64-w64-mingw32

"$ROOT/tools/setup-windows.sh"
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build-windows.sh" veldrakken >/dev/null \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build-windows.sh" -j 1 veldrakken 2>&1 | tail -40; exit 1; }
[ -f "$FONT" ] || { echo "package-windows: $FONT is missing (fonts-dejavu-core)" >&2; exit 1; }

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
dir="$stage/veldrakken"
mkdir -p "$dir"
cp "$BUILD_DIR/veldrakken.exe" "$dir/"
"$TRIPLE-strip" "$dir/veldrakken.exe"

# The DLLs: every import that is not part of Windows, found beside the
# program or among mingw-w64's run-time libraries, followed through their
# own imports.
system_dll() {
  case "${1,,}" in
    kernel32.dll|user32.dll|gdi32.dll|shell32.dll|ole32.dll|oleaut32.dll|advapi32.dll|imm32.dll|winmm.dll| \
    version.dll|setupapi.dll|msvcrt.dll|ws2_32.dll|bcrypt.dll|opengl32.dll|dwmapi.dll|shlwapi.dll|uuid.dll| \
    cfgmgr32.dll|hid.dll|dinput8.dll|dxgi.dll|d3d11.dll|d3d12.dll|dsound.dll|xinput1_4.dll|comdlg32.dll| \
    api-ms-win-*|ucrtbase.dll|ntdll.dll|userenv.dll|crypt32.dll|secur32.dll|iphlpapi.dll) return 0 ;;
  esac
  return 1
}
find_dll() {
  local name="$1" d
  for d in "$BUILD_DIR" "/usr/$TRIPLE/lib" "/usr/$TRIPLE/bin" /usr/lib/gcc/$TRIPLE/*-posix; do
    [ -f "$d/$name" ] && { echo "$d/$name"; return 0; }
  done
  return 1
}
queue=("$dir/veldrakken.exe")
while [ "${#queue[@]}" -gt 0 ]; do
  file="${queue[0]}"; queue=("${queue[@]:1}")
  while read -r dll; do
    system_dll "$dll" && continue
    [ -f "$dir/$dll" ] && continue
    src="$(find_dll "$dll")" || { echo "package-windows: $dll (needed by $(basename "$file")) not found" >&2; exit 1; }
    cp "$src" "$dir/$dll"
    queue+=("$dir/$dll")
  done < <("$TRIPLE-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

cp "$FONT" "$dir/DejaVuSans.ttf"
sed 's/$/\r/' /usr/share/doc/fonts-dejavu-core/copyright >"$dir/DejaVuSans-licence.txt"
sed 's/$/\r/' >"$dir/README.txt" <<'TEXT'
Veldrakken for Windows (x86-64)

Veldrakken plays Fernmoor Chase and Rimefall from your own Android package
of each game (version 2.0.1). It brings none of the games' data.

Starting it
- Double-click veldrakken.exe. The first time, the setup screen asks for
  the game's 2.0.1 APK: drop the file onto the window or pick it there.
- From a terminal (cmd or PowerShell), in this folder:
      veldrakken.exe --help
      veldrakken.exe --game rimefall --windowed --width 1280 --height 720
      veldrakken.exe --extract-data <the game's APK> [destination folder]
  Messages appear in that terminal.

Saves, settings and key bindings are kept in %APPDATA%\veldrakken
(%APPDATA%\veldrakken-rimefall for Rimefall).

Keep the DLL files beside veldrakken.exe. DejaVuSans.ttf is the tool
overlay's font (its licence: DejaVuSans-licence.txt).
TEXT

mkdir -p "$(dirname "$ZIP")"
rm -f "$ZIP"
(cd "$stage" && zip -q -r -X "$ZIP.partial" veldrakken)
mv "$ZIP.partial" "$ZIP"
echo "package-windows: wrote $ZIP"
unzip -l "$ZIP" | tail -n +4 | head -n -2 | awk '{print "  " $4}'
