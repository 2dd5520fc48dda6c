#!/usr/bin/env bash
# Cross-builds the third-party libraries of the Windows build (static libpng, liblzma and nettle)
# from Debian's own source packages, and takes the header-only ones (nlohmann-json, CLI11) from
# Debian's installed packages, so that the Windows build uses the same patched versions as the
# Linux one. Everything lands in a cache outside the source tree; a rerun with nothing to do
# prints only the result. Progress goes to stderr, and the last line on stdout is the prefix to
# pass as TESS_WINDOWS_PREFIX.
#   TESS_WINDOWS_CACHE   the cache folder (default ~/.cache/tessaline/windows)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache=${TESS_WINDOWS_CACHE:-$HOME/.cache/tessaline/windows}
triple=x86_64-w64-mingw32
mingw_root=/usr/$triple
jobs=2
# Stored in each library's stamp: raising it rebuilds existing prefixes after a change of flags.
recipe=1

# Flags meant for native builds must not leak into the cross builds or the cached result.
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS PKG_CONFIG_PATH

log() { printf 'windows-deps: %s\n' "$*" >&2; }
die() {
  log "error: $*"
  exit 1
}

# Keeps the terminal quiet; the whole output stays in the log and its end is shown on failure.
run() {
  local logfile=$1
  shift
  if ! "$@" >>"$logfile" 2>&1; then
    log "failed: $*"
    tail -n 40 "$logfile" >&2
    die "full log in $logfile"
  fi
}

# Debian's ordering, not sort -V: it has to understand ~ and +debNuM revisions.
sort_versions_desc() {
  local -a sorted=()
  local v i dup
  for v in "$@"; do
    i=0
    dup=0
    while [ "$i" -lt "${#sorted[@]}" ]; do
      if dpkg --compare-versions "${sorted[i]}" eq "$v"; then
        dup=1
        break
      fi
      dpkg --compare-versions "${sorted[i]}" gt "$v" || break
      i=$((i + 1))
    done
    [ "$dup" -eq 1 ] || sorted=("${sorted[@]:0:i}" "$v" "${sorted[@]:i}")
  done
  [ "${#sorted[@]}" -eq 0 ] || printf '%s\n' "${sorted[@]}"
}

upstream_version() {
  local v=${1#*:}
  printf '%s\n' "${v%-*}"
}

# A private source list keeps /etc/apt untouched and works without deb-src lines there.
apt_opts=(
  -o "Dir::Etc::SourceList=$cache/apt/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$cache/apt/lists"
  -o "Dir::Cache=$cache/apt/cache"
)
apt_log=$cache/apt/apt.log
apt_updated=0

apt_update_once() {
  [ "$apt_updated" -eq 0 ] || return 0
  mkdir -p "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
  if [ ! -f "$cache/apt/sources.list" ]; then
    cat >"$cache/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
deb-src http://deb.debian.org/debian bookworm-updates main
EOF
  fi
  log "updating the source package lists"
  local t=$SECONDS
  : >"$apt_log"
  run "$apt_log" apt-get "${apt_opts[@]}" -q update
  apt_updated=1
  log "source package lists updated in $((SECONDS - t)) s"
}

# Sets $tree to the newest unpacked tree of a source package, unpacking or downloading it if
# needed. Trees are named <package>_<version> and only appear once complete. Not meant for $(...):
# the list update must happen once per run, not once per package.
source_tree() {
  local pkg=$1 d v dsc
  local -a versions=()
  fetch_started=$SECONDS

  for d in "$cache/src/${pkg}_"*/; do
    [ -d "$d" ] && versions+=("${d%/}")
  done
  if [ "${#versions[@]}" -gt 0 ]; then
    v=$(sort_versions_desc "${versions[@]##*/${pkg}_}" | head -n 1)
    tree=$cache/src/${pkg}_$v
    return 0
  fi

  # Reuse an earlier download when all its files are still there (dpkg-source checks them).
  versions=()
  for dsc in "$cache/src/${pkg}_"*.dsc; do
    [ -f "$dsc" ] && versions+=("$(basename "$dsc" .dsc)")
  done
  if [ "${#versions[@]}" -gt 0 ]; then
    for v in $(sort_versions_desc "${versions[@]#"${pkg}_"}"); do
      if unpack "$pkg" "$v"; then
        return 0
      fi
    done
  fi

  # The mirror does not always serve every version its index lists (the newest libpng security
  # upload answered 404 once), so walk down from the newest until one downloads.
  apt_update_once
  mapfile -t versions < <(apt-cache "${apt_opts[@]}" showsrc "$pkg" |
    awk -v p="$pkg" '/^Package:/ { cur = $2 } /^Version:/ && cur == p { print $2 }')
  [ "${#versions[@]}" -gt 0 ] || die "no source package $pkg in $cache/apt/sources.list"
  for v in $(sort_versions_desc "${versions[@]}"); do
    log "downloading $pkg $v"
    if (cd "$cache/src" && apt-get "${apt_opts[@]}" -q source --download-only "$pkg=$v") \
      >>"$apt_log" 2>&1; then
      unpack "$pkg" "${v#*:}" && return 0
    fi
  done
  tail -n 20 "$apt_log" >&2
  die "could not fetch any version of $pkg (logs: $apt_log, $cache/src/$pkg.unpack.log)"
}

unpack() {
  local pkg=$1 v=$2
  local tmp=$cache/src/.unpacking-$pkg dest=$cache/src/${pkg}_$v
  rm -rf "$tmp"
  if ! (cd "$cache/src" && dpkg-source -x "${pkg}_$v.dsc" "$tmp") >"$cache/src/$pkg.unpack.log" 2>&1; then
    rm -rf "$tmp"
    return 1
  fi
  mv "$tmp" "$dest" || return 1
  tree=$dest
  log "$pkg $v sources ready in $((SECONDS - fetch_started)) s"
}

mkdir -p "$cache/src"
exec 9>"$cache/.lock"
flock 9

[ -f "$toolchain" ] || die "missing $toolchain"
for tool in "$triple-gcc-posix" "$triple-g++-posix" cmake ninja dpkg-source make; do
  command -v "$tool" >/dev/null || die "$tool is not installed"
done
[ -f "$mingw_root/lib/libz.a" ] || die "MinGW zlib missing: install libz-mingw-w64-dev"

source_tree libpng1.6
png_src=$tree
source_tree xz-utils
xz_src=$tree
source_tree nettle
nettle_src=$tree
png_deb=${png_src##*_}
xz_deb=${xz_src##*_}
nettle_deb=${nettle_src##*_}
png_ver=$(upstream_version "$png_deb")
xz_ver=$(upstream_version "$xz_deb")
nettle_ver=$(upstream_version "$nettle_deb")
json_deb=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev 2>/dev/null) ||
  die "nlohmann-json3-dev is not installed"
cli11_deb=$(dpkg-query -W -f='${Version}' libcli11-dev 2>/dev/null) ||
  die "libcli11-dev is not installed"

key=png$png_ver-xz$xz_ver-nettle$nettle_ver
prefix=$cache/deps-$key
build_root=$cache/build/$key
mkdir -p "$prefix/.stamps"

# Each stamp holds the exact Debian version and recipe, so a newer Debian revision unpacked
# under the same upstream version still gets rebuilt.
needs_build() {
  [ "$(cat "$prefix/.stamps/$1" 2>/dev/null)" != "$2 recipe=$recipe" ]
}
mark_built() {
  printf '%s recipe=%s\n' "$2" "$recipe" >"$prefix/.stamps/$1"
}

# Prepares an empty build folder and starts its log; sets $bdir, $blog and $started.
begin_build() {
  bdir=$build_root/$1
  blog=$build_root/$1.log
  rm -rf "$bdir"
  mkdir -p "$bdir"
  : >"$blog"
  started=$SECONDS
  log "building $1 $2 (log: $blog)"
}
end_build() {
  mark_built "$1" "$2"
  log "$1 $2 done in $((SECONDS - started)) s"
}

cmake_args=(
  -G Ninja
  "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
  "-DTESS_WINDOWS_PREFIX=$prefix"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_POSITION_INDEPENDENT_CODE=OFF
  -DBUILD_SHARED_LIBS=OFF
  "-DCMAKE_INSTALL_PREFIX=$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
)

if needs_build libpng "$png_deb"; then
  begin_build libpng "$png_deb"
  # The static zlib is named outright: left alone, CMake prefers libz.dll.a, which would make the
  # program depend on zlib1.dll.
  run "$blog" nice -n 10 cmake -S "$png_src" -B "$bdir" "${cmake_args[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
    "-DZLIB_INCLUDE_DIR=$mingw_root/include" "-DZLIB_LIBRARY=$mingw_root/lib/libz.a"
  run "$blog" nice -n 10 cmake --build "$bdir" -j "$jobs"
  run "$blog" cmake --install "$bdir"
  end_build libpng "$png_deb"
fi

if needs_build liblzma "$xz_deb"; then
  begin_build liblzma "$xz_deb"
  # Only the library target is built and only its development component installed: the xz and
  # xzdec programs are of no use to us.
  run "$blog" nice -n 10 cmake -S "$xz_src" -B "$bdir" "${cmake_args[@]}" -DBUILD_TESTING=OFF
  run "$blog" nice -n 10 cmake --build "$bdir" -j "$jobs" --target liblzma
  run "$blog" cmake --install "$bdir" --component liblzma_Development
  end_build liblzma "$xz_deb"
fi

if needs_build nettle "$nettle_deb"; then
  begin_build nettle "$nettle_deb"
  # --libdir is explicit because nettle's configure guesses lib, lib32 or lib64 from the host
  # system, and the other libraries all install into lib.
  # install-here skips the tools, tests and examples, which would otherwise be cross-built too.
  (
    cd "$bdir"
    run "$blog" nice -n 10 "$nettle_src/configure" --host="$triple" \
      --prefix="$prefix" --libdir="$prefix/lib" \
      --enable-static --disable-shared --disable-public-key --disable-assembler \
      --disable-documentation --disable-openssl \
      CC="$triple-gcc-posix" CXX="$triple-g++-posix" \
      AR="$triple-gcc-ar-posix" RANLIB="$triple-gcc-ranlib-posix" NM="$triple-gcc-nm-posix" \
      CFLAGS=-O2
    # CFLAGS again on make's command line: configure appends -ggdb3, which bloats the archive
    # tenfold, and the other libraries are built without debug information too.
    run "$blog" nice -n 10 make -j "$jobs" CFLAGS=-O2 install-here
  )
  end_build nettle "$nettle_deb"
fi

if needs_build nlohmann-json "$json_deb"; then
  started=$SECONDS
  log "copying nlohmann-json $json_deb"
  # The installed CMake files locate the headers relative to themselves, so they work from the
  # prefix unchanged; find_package only searches the MinGW root and the prefix in cross builds.
  json_cmake_dir=$(dpkg -L nlohmann-json3-dev | grep '/nlohmann_jsonConfig\.cmake$' | head -n 1)
  [ -n "$json_cmake_dir" ] || die "nlohmann-json3-dev has no CMake package files"
  json_cmake_dir=$(dirname "$json_cmake_dir")
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -R /usr/include/nlohmann "$prefix/include/"
  cp -R "$json_cmake_dir" "$prefix/share/cmake/nlohmann_json"
  end_build nlohmann-json "$json_deb"
fi

# Header-only too: Debian's own headers and CMake files, copied as for nlohmann-json, so that the
# cross build never puts the build machine's /usr/include on its include path.
if needs_build cli11 "$cli11_deb"; then
  started=$SECONDS
  log "copying CLI11 $cli11_deb"
  cli11_cmake=$(dpkg -L libcli11-dev | grep '/CLI11Config\.cmake$' | head -n 1)
  [ -n "$cli11_cmake" ] || die "libcli11-dev has no CMake package files"
  cli11_cmake_dir=$(dirname "$cli11_cmake")
  [ -f /usr/include/CLI/CLI.hpp ] || die "libcli11-dev has no headers in /usr/include/CLI"
  rm -rf "$prefix/include/CLI" "$prefix/share/cmake/CLI11"
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -R /usr/include/CLI "$prefix/include/"
  cp -R "$cli11_cmake_dir" "$prefix/share/cmake/CLI11"
  end_build cli11 "$cli11_deb"
fi

printf '%s\n' "$prefix"
