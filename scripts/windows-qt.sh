#!/usr/bin/env bash
# Cross-builds Qt for 64-bit Windows (Core, Gui, Widgets, Test; the windows, offscreen and minimal
# platform plugins) from Debian's own source package of the Qt version the Linux build uses, once,
# into a cache outside the tree keyed by that version. Prints the installed prefix as the last
# line on stdout; progress goes to stderr. About 20 to 30 minutes on two cores; a rerun with the
# prefix in place does nothing.
#   TESS_WINDOWS_CACHE   the cache folder (default ~/.cache/tessaline/windows)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${TESS_WINDOWS_CACHE:-$HOME/.cache/tessaline/windows}
log() { printf 'windows-qt: %s\n' "$*" >&2; }

# The version Debian's qt6-base-dev has here: the Windows editor is built from the same sources.
debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${debian_version%%+*}
upstream=${upstream%%-*}
prefix=$cache/qt-$upstream
# Raising the recipe rebuilds a cached Qt after a change of the settings below.
recipe="qtbase $debian_version recipe 1"
if [ -f "$prefix/.tessaline-stamp" ] && [ "$(cat "$prefix/.tessaline-stamp")" = "$recipe" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/src" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
if [ ! -f "$cache/apt/sources.list" ]; then
  printf 'deb-src http://deb.debian.org/debian %s main\n' bookworm bookworm-updates \
    >"$cache/apt/sources.list"
  echo 'deb-src http://deb.debian.org/debian-security bookworm-security main' \
    >>"$cache/apt/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=$cache/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$cache/apt/lists" -o "Dir::Cache=$cache/apt/cache")
dsc=$cache/src/qt6-base_${debian_version#*:}.dsc
if [ ! -f "$dsc" ]; then
  log "fetching qt6-base $debian_version"
  apt-get -q "${apt_opts[@]}" update >&2
  (cd "$cache/src" && apt-get -q "${apt_opts[@]}" source --download-only \
    "qt6-base=$debian_version" >&2)
fi

work=$cache/work
rm -rf "$work"
mkdir -p "$work"
log "unpacking"
dpkg-source -x "$dsc" "$work/qtbase-src" >&2

# Debian's tarball leaves out the Wintab sources, hence no tablet events; the windows platform
# plugin of this version needs OpenGL, which it loads when it is there (dynamic).
log "configuring (log in $work/configure.log)"
cmake -S "$work/qtbase-src" -B "$work/qt-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQt6HostInfo_DIR=/usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF \
  -DINPUT_opengl=dynamic -DFEATURE_zstd=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 40 "$work/configure.log" >&2; exit 1; }
log "building (log in $work/build.log)"
start=$SECONDS
cmake --build "$work/qt-build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
  { grep -A5 FAILED "$work/build.log" | head -n 60 >&2; exit 1; }
rm -rf "$prefix"
cmake --install "$work/qt-build" >"$work/install.log" 2>&1
log "built in $((SECONDS - start)) s"
echo "$recipe" >"$prefix/.tessaline-stamp"
# The build tree takes gigabytes; only the installed prefix is kept.
rm -rf "$work"
echo "$prefix"
