#!/usr/bin/env bash
# Installs what the Windows cross build needs on Debian: mingw-w64 (posix
# threads), Wine and Debian's zlib for mingw-w64, and cross-builds SDL3,
# libzip, Lua 5.4, nettle, libepoxy and GoogleTest from Debian's source
# packages, each once into its own prefix below the dependency cache
# (windows-<name>-<version>). Boost and RapidJSON are headers, taken from
# Debian's packages. Writes windows.env for tools/build-windows.sh. Quiet
# and quick when everything is already in place.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

SDL3_VERSION="3.2.10+ds-1"      # from trixie, as the Linux build
LIBZIP_VERSION="1.7.3-1"        # from bookworm, as the Linux build's libzip-dev
LUA_VERSION="5.4.7-1"           # from trixie
NETTLE_VERSION="3.10.1-1"       # from trixie
EPOXY_VERSION="1.5.10-1"        # from bookworm, as the Linux build's libepoxy-dev
DEPS_ROOT="${VELDRAKKEN_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/veldrakken-deps}"
TRIPLE=x86_64-w64-mingw32
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
# shellcheck source=tools/run-common.sh
. "$ROOT/tools/run-common.sh"
JOBS="${JOBS:-$(vk_jobs)}"

PACKAGES=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev wine wine64 meson m4 zip googletest
)

# The Linux build's set-up first: the host tools, Dear ImGui's sources and the deb-src lines.
"$ROOT/tools/setup.sh"
# shellcheck disable=SC1091
. "$DEPS_ROOT/deps.env"

SETUP_NAME=setup-windows
SETUP_LOG="-windows"
SOURCE_SUITES=("trixie sid" "bookworm")
# shellcheck source=tools/setup-common.sh
. "$ROOT/tools/setup-common.sh"

install_packages "${PACKAGES[@]}"

# The upstream tarball of a source package, checked against its .dsc, for a
# package whose Debian packaging tarball the archive no longer serves.
fetch_upstream() { # package version workdir
  local pkg="$1" ver="$2" work="$3" orig sum
  rm -rf "$work"; mkdir -p "$work"
  ( cd "$work" && apt-get source -q --download-only "$pkg=$ver" >"$work/fetch.log" 2>&1 ) || true
  orig="$(ls "$work"/"${pkg}_${ver%-*}".orig.tar.* 2>/dev/null | head -1)"
  [ -n "$orig" ] && [ -f "$work/${pkg}_$ver.dsc" ] \
    || fail "downloading the source package $pkg $ver failed (see $work/fetch.log)."
  sum="$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$work/${pkg}_$ver.dsc" | awk -v f="$(basename "$orig")" '$3 == f {print $1}')"
  [ -n "$sum" ] && [ "$(sha256sum "$orig" | cut -d' ' -f1)" = "$sum" ] \
    || fail "the upstream tarball of $pkg $ver does not match its .dsc."
  mkdir -p "$work/src"
  tar -xf "$orig" -C "$work/src" --strip-components=1 || fail "unpacking $orig failed."
}

step() { # log-file description command...
  local log="$1" what="$2"; shift 2
  "$@" >"$log" 2>&1 || fail "$what failed (see $log)."
}

cmake_dep() { # name source-dir prefix [cmake options]
  local name="$1" src="$2" prefix="$3" work; shift 3
  work="$(dirname "$src")"
  step "$work/configure.log" "configuring $name" \
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -Wno-dev \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib "$@"
  step "$work/build.log" "building $name" cmake --build "$work/build" -j "$JOBS"
  step "$work/install.log" "installing $name" cmake --install "$work/build"
}

# The licence texts of each library the program links, from its source
# tree, kept in its prefix as share/licenses/<name>/ for the players' zip
# (tools/package-windows.sh): the source package, how it is fetched and the
# files. SDL3's own install puts its licence there; Lua's is the closing
# comment of its main header, which the prefix holds.
declare -A LICENCE_SOURCE=([libzip]=libzip [nettle]=nettle [epoxy]=libepoxy)
declare -A LICENCE_FETCH=([libzip]=fetch_source [nettle]=fetch_source [epoxy]=fetch_upstream)
declare -A LICENCE_FILES=([libzip]="LICENSE" [lua]="lua.h" [nettle]="COPYINGv2 COPYINGv3 COPYING.LESSERv3"
  [epoxy]="COPYING")
keep_licences() { # name source-dir prefix
  local name="$1" src="$2" prefix="$3" f
  [ -n "${LICENCE_FILES[$name]:-}" ] || return 0
  mkdir -p "$prefix/share/licenses/$name"
  for f in ${LICENCE_FILES[$name]}; do
    if [ "$f" = lua.h ]; then
      sed -n '/^\* Copyright (C) 1994-/,/^\* SOFTWARE\./s/^\* \{0,1\}//p' "$prefix/include/lua5.4/lua.h" \
        >"$prefix/share/licenses/$name/LICENSE"
      [ -s "$prefix/share/licenses/$name/LICENSE" ] || fail "no licence found in Lua's lua.h."
      continue
    fi
    [ -f "$src/$f" ] || fail "the $name source lacks its licence file $f."
    cp "$src/$f" "$prefix/share/licenses/$name/$f"
  done
}
# A prefix built before its licence texts were kept: fetches the source
# again for them alone.
licences_once() { # name prefix version
  local name="$1" prefix="$2" ver="$3" work
  [ -n "${LICENCE_FILES[$name]:-}" ] && [ ! -d "$prefix/share/licenses/$name" ] || return 0
  if [ -z "${LICENCE_SOURCE[$name]:-}" ]; then
    keep_licences "$name" "" "$prefix"
    return 0
  fi
  echo "setup-windows: taking the licence texts of $name from its source (once, into $prefix)"
  work="$DEPS_ROOT/work-windows-$name-licences"
  need_sources; "${LICENCE_FETCH[$name]}" "${LICENCE_SOURCE[$name]}" "$ver" "$work"
  keep_licences "$name" "$work/src" "$prefix"
  rm -rf "$work"
}

# build-once name version builder: runs the builder into a fresh prefix
# unless the prefix is complete, built with the options BUILD_STAMP names
# for it (its .built file holds them).
prefixes=()
declare -A BUILD_STAMP=()
build_once() { # name version function
  local name="$1" ver="$2" fn="$3" prefix
  prefix="$DEPS_ROOT/windows-$name-${ver%%[+-]*}"
  prefixes+=("$prefix")
  if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "${BUILD_STAMP[$name]:-}" ]; then
    licences_once "$name" "$prefix" "$ver"
    return 0
  fi
  echo "setup-windows: building $name $ver for Windows (once, into $prefix)"
  local work="$DEPS_ROOT/work-windows-$name"
  rm -rf "$prefix"
  "$fn" "$ver" "$work" "$prefix"
  keep_licences "$name" "$work/src" "$prefix"
  echo "${BUILD_STAMP[$name]:-}" >"$prefix/.built"
  rm -rf "$work"
}

# Debian's source leaves out the precompiled Direct3D and GPU shaders: SDL's
# renderer draws with OpenGL or in software here, as the program asks. As on
# Linux, none of Vulkan or cameras.
SDL3_WINDOWS_OPTIONS=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
  -DSDL_INSTALL_DOCS=OFF -DSDL_GPU=OFF -DSDL_RENDER_GPU=OFF -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF
  -DSDL_RENDER_D3D12=OFF -DSDL_RENDER_VULKAN=OFF -DSDL_VULKAN=OFF -DSDL_CAMERA=OFF)
BUILD_STAMP[sdl3]="${SDL3_WINDOWS_OPTIONS[*]}"
build_sdl3() { # version work prefix
  need_sources; fetch_source libsdl3 "$1" "$2"
  cmake_dep SDL3 "$2/src" "$3" "${SDL3_WINDOWS_OPTIONS[@]}"
}

build_libzip() {
  need_sources; fetch_source libzip "$1" "$2"
  cmake_dep libzip "$2/src" "$3" -DBUILD_SHARED_LIBS=OFF -DZLIB_LIBRARY="/usr/$TRIPLE/lib/libz.a" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_OSSFUZZ=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  # A static libzip: its users must not import it from a DLL, and link zlib
  # (Debian's static one, not its DLL) and Windows' crypto libraries themselves.
  sed -i -e 's/^Cflags: \(.*\)$/Cflags: \1 -DZIP_STATIC/' \
    -e "s|^Libs: .*\$|Libs: -L\${libdir} -lzip /usr/$TRIPLE/lib/libz.a -lbcrypt -ladvapi32|" \
    "$3/lib/pkgconfig/libzip.pc"
}

build_lua() { # Lua's own makefile is Debian's libtool one here: compile the library directly.
  need_sources; fetch_source lua5.4 "$1" "$2"
  local src="$2/src/src" obj="$2/obj" f
  mkdir -p "$obj" "$3/lib/pkgconfig" "$3/include/lua5.4"
  for f in "$src"/*.c; do
    case "$(basename "$f")" in lua.c|luac.c) continue ;; esac
    step "$2/build.log" "building Lua ($(basename "$f"))" \
      "$TRIPLE-gcc-posix" -O2 -Wall -DLUA_COMPAT_5_3 -c "$f" -o "$obj/$(basename "$f" .c).o"
  done
  step "$2/build.log" "archiving Lua" "$TRIPLE-ar" rcs "$3/lib/liblua5.4.a" "$obj"/*.o
  cp "$src"/lua.h "$src"/luaconf.h "$src"/lualib.h "$src"/lauxlib.h "$src"/lua.hpp "$3/include/lua5.4/"
  cat >"$3/lib/pkgconfig/lua5.4.pc" <<PC
prefix=$3
Name: Lua
Description: Lua 5.4 (static, Windows)
Version: ${1%%-*}
Cflags: -I\${prefix}/include/lua5.4
Libs: -L\${prefix}/lib -llua5.4
PC
}

build_nettle() {
  need_sources; fetch_source nettle "$1" "$2"
  local b="$2/build"; mkdir -p "$b"
  ( cd "$b" && step "$2/configure.log" "configuring nettle" "$2/src/configure" --host="$TRIPLE" \
      CC="$TRIPLE-gcc-posix" --prefix="$3" --libdir="$3/lib" --disable-shared --enable-static \
      --disable-documentation --disable-openssl --disable-public-key --disable-assembler )
  # The library alone (no tools, tests or examples); the unpacked tree's
  # time stamps must not make it regenerate the configure script.
  local quiet=(SUBDIRS= AUTOCONF=true AUTOHEADER=true)
  step "$2/build.log" "building nettle" make -C "$b" -j "$JOBS" "${quiet[@]}"
  step "$2/install.log" "installing nettle" make -C "$b" install "${quiet[@]}"
}

build_epoxy() {
  need_sources; fetch_upstream libepoxy "$1" "$2"
  cat >"$2/cross.txt" <<CROSS
[binaries]
c = '$TRIPLE-gcc-posix'
ar = '$TRIPLE-ar'
strip = '$TRIPLE-strip'
windres = '$TRIPLE-windres'
pkgconfig = 'false'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
  step "$2/configure.log" "configuring libepoxy" meson setup "$2/build" "$2/src" --cross-file "$2/cross.txt" \
    --prefix="$3" --libdir=lib --buildtype=release -Ddefault_library=static -Dtests=false -Ddocs=false \
    -Degl=no -Dglx=no -Dx11=false
  step "$2/build.log" "building libepoxy" ninja -C "$2/build" -j "$JOBS"
  step "$2/install.log" "installing libepoxy" ninja -C "$2/build" install
}

build_gtest() { # Debian's googletest package is the source tree itself.
  mkdir -p "$2"
  cmake_dep GoogleTest /usr/src/googletest "$3" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

build_headers() { # Boost and RapidJSON: header-only, from Debian's packages
  mkdir -p "$3/include"
  ln -sfn /usr/include/boost "$3/include/boost"
  ln -sfn /usr/include/rapidjson "$3/include/rapidjson"
}

GTEST_VERSION="$(dpkg-query -W -f='${Version}' googletest)"
BOOST_VERSION="$(dpkg-query -W -f='${Version}' libboost-dev)"
build_once sdl3 "$SDL3_VERSION" build_sdl3
build_once libzip "$LIBZIP_VERSION" build_libzip
build_once lua "$LUA_VERSION" build_lua
build_once nettle "$NETTLE_VERSION" build_nettle
build_once epoxy "$EPOXY_VERSION" build_epoxy
build_once gtest "$GTEST_VERSION" build_gtest
build_once headers "$BOOST_VERSION" build_headers

# A Wine prefix for the tests, made once (its first start takes a while).
WINE_PREFIX="$DEPS_ROOT/windows-wine"
if [ ! -f "$WINE_PREFIX/.built" ]; then
  echo "setup-windows: preparing a Wine prefix (once, into $WINE_PREFIX)"
  rm -rf "$WINE_PREFIX"
  WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$DEPS_ROOT/wineboot.log" 2>&1 \
    || fail "preparing the Wine prefix failed (see $DEPS_ROOT/wineboot.log)."
  WINEPREFIX="$WINE_PREFIX" wineserver -w
  touch "$WINE_PREFIX/.built"
fi

IFS=';'; joined="${prefixes[*]}"; unset IFS
cat >"$DEPS_ROOT/windows.env" <<ENV
VELDRAKKEN_WINDOWS_PREFIXES="$joined"
VELDRAKKEN_WINDOWS_SDL3_DLL="${prefixes[0]}/bin/SDL3.dll"
VELDRAKKEN_WINE_PREFIX="$WINE_PREFIX"
ENV
