#!/usr/bin/env bash
# Writes the players' zip of the Windows program:
#   tools/package-windows.sh [ZIP]   (default: build-windows/veldrakken-windows-x86_64.zip)
# It holds veldrakken.exe, its console form veldrakken.com, the DLLs they
# load that Windows does not bring, the overlay's font (DejaVu Sans,
# Debian's fonts-dejavu-core), the licence texts of everything linked into
# the program (licences\) and a short text of how to start it. Builds the
# programs first (tools/build-windows.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-windows}"
ZIP="$(realpath -m "${1:-$BUILD_DIR/veldrakken-windows-x86_64.zip}")"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
TRIPLE=x86_64-w64-mingw32

DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"

"$ROOT/tools/setup-windows.sh"
programs=(veldrakken veldrakken-console)
BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build-windows.sh" "${programs[@]}" >/dev/null \
  || { BUILD_DIR="$BUILD_DIR" BUILD_TYPE=Release "$ROOT/tools/build-windows.sh" -j 1 "${programs[@]}" 2>&1 | tail -40; exit 1; }
[ -f "$FONT" ] || { echo "package-windows: $FONT is missing (fonts-dejavu-core)" >&2; exit 1; }
# shellcheck disable=SC1091
. "$DEPS_ROOT/deps.env"
# shellcheck disable=SC1091
. "$DEPS_ROOT/windows.env"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
dir="$stage/veldrakken"
mkdir -p "$dir"
cp "$BUILD_DIR/veldrakken.exe" "$BUILD_DIR/veldrakken.com" "$dir/"
"$TRIPLE-strip" "$dir/veldrakken.exe" "$dir/veldrakken.com"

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
queue=("$dir/veldrakken.exe" "$dir/veldrakken.com")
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
# The modding reference, which the mod menu's Scripts tab points to.
cp -r "$ROOT/docs" "$dir/docs"

# The licence texts: the cross-built libraries' from their source trees
# (kept in their prefixes by tools/setup-windows.sh), Dear ImGui's from its
# source tree, and Debian's copyright files of the packages that give the
# rest: zlib for mingw-w64, the RapidJSON headers, mingw-w64's run time
# (winpthreads and the C run time's start-up code are linked in) and the
# font.
lic="$dir/licences"
mkdir -p "$lic"
prefix_of() { # name: the Windows prefix of a cross-built library
  local p
  IFS=';' read -r -a all <<<"$VELDRAKKEN_WINDOWS_PREFIXES"
  for p in "${all[@]}"; do
    case "$(basename "$p")" in "windows-$1-"*) echo "$p"; return 0 ;; esac
  done
  echo "package-windows: no Windows prefix of $1 in windows.env" >&2
  return 1
}
licence() { # file-in-zip source-file
  [ -s "$2" ] || { echo "package-windows: the licence text $2 is missing" >&2; exit 1; }
  sed 's/\r*$/\r/' "$2" >"$lic/$1"
}
licence SDL3.txt "$(prefix_of sdl3)/share/licenses/SDL3/LICENSE.txt"
licence libzip.txt "$(prefix_of libzip)/share/licenses/libzip/LICENSE"
licence Lua.txt "$(prefix_of lua)/share/licenses/lua/LICENSE"
licence libepoxy.txt "$(prefix_of epoxy)/share/licenses/epoxy/COPYING"
nettle="$(prefix_of nettle)/share/licenses/nettle"
licence nettle-COPYING.LESSERv3.txt "$nettle/COPYING.LESSERv3"
licence nettle-COPYINGv3.txt "$nettle/COPYINGv3"
licence nettle-COPYINGv2.txt "$nettle/COPYINGv2"
licence DearImGui.txt "$VELDRAKKEN_IMGUI_DIR/LICENSE.txt"
licence zlib.txt /usr/share/doc/libz-mingw-w64-dev/copyright
licence RapidJSON.txt /usr/share/doc/rapidjson-dev/copyright
licence mingw-w64.txt /usr/share/doc/mingw-w64-x86-64-dev/copyright
licence DejaVuSans.txt /usr/share/doc/fonts-dejavu-core/copyright
sed 's/$/\r/' >"$dir/README.txt" <<'TEXT'
Veldrakken for Windows (x86-64)

Veldrakken plays Fernmoor Chase and Rimefall from your own Android package
of each game (version 2.0.1). It brings none of the games' data.

Starting it
- Double-click veldrakken.exe. The first time, the setup screen asks for
  the game's 2.0.1 APK: drop the file onto the window or pick it there.
- From a command prompt (cmd), in this folder:
      veldrakken --help
      veldrakken --game rimefall --windowed --width 1280 --height 720
      veldrakken --extract-data <the game's APK> [destination folder]
  (in PowerShell: .\veldrakken.com --help and so on).
  "veldrakken" there is veldrakken.com, the program's console form: the
  prompt waits until the program has ended, its messages appear in that
  window and its exit code is the command's (%ERRORLEVEL%: 0 done, 1 a
  failure, 2 a command line it does not understand). veldrakken.exe
  itself is the players' program: a prompt does not wait for it.

Saves, settings and key bindings are kept in %APPDATA%\veldrakken
(%APPDATA%\veldrakken-rimefall for Rimefall).

The modding guide (mods, scripts, content files, models) is docs\index.html.

Keep the DLL files beside veldrakken.exe. DejaVuSans.ttf is the tool
overlay's font. The licences of the libraries built into the program
(SDL3, libzip, Lua, libepoxy, nettle, Dear ImGui, zlib, RapidJSON, the
mingw-w64 run time) and of the font are in the licences folder.
TEXT

mkdir -p "$(dirname "$ZIP")"
rm -f "$ZIP"
(cd "$stage" && zip -q -r -X "$ZIP.partial" veldrakken)
mv "$ZIP.partial" "$ZIP"
echo "package-windows: wrote $ZIP"
unzip -l "$ZIP" | tail -n +4 | head -n -2 | awk '{print "  " $4}'
