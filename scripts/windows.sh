#!/usr/bin/env bash
# Builds the Windows editor and command-line tool on this Debian machine and checks them under
# wine, then packs them for users:
#   build/windows/tessaline-<version>-windows-x64.zip   the programs, DLLs, plugins, config.ini, README
#   build/windows/tessaline-<version>-setup.exe         an installer (NSIS)
# Steps: the third-party libraries and Qt for Windows, each built once into a cache outside the
# tree (Qt takes 20 to 30 minutes the first time); the editor and every test program; every test
# under wine (the GUI tests headless, QT_QPA_PLATFORM=offscreen); tessaline.exe FILE on a virtual X
# display must show its title, and a screenshot of it is kept as build/windows/screenshot.png.
#   TESS_WINDOWS_BUILD_DIR   the build folder (default build/windows)
#   TESS_WINDOWS_CACHE       the cache folder (default ~/.cache/tessaline/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./scripts/install-deps.sh

build=${TESS_WINDOWS_BUILD_DIR:-build/windows}
timing() { printf 'windows: %s took %d s\n' "$1" "$2"; }

start=$SECONDS
deps=$(./scripts/windows-deps.sh | tail -n 1)
qt=$(./scripts/windows-qt.sh | tail -n 1)
timing "third-party libraries and Qt" $((SECONDS - start))

start=$SECONDS
echo "== windows build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DTESS_WINDOWS_PREFIX="$deps" -DTESS_WINDOWS_QT="$qt" -DQT_HOST_PATH=/usr \
  -DCMAKE_BUILD_TYPE=Release -DTESS_WERROR=ON -DTESS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"
timing "editor and test build" $((SECONDS - start))

# Everything a program needs beside it: the DLLs it imports, found in Qt and the compiler's
# folders and followed to their own imports, and the plugins Qt loads by name.
bin=$build/bin
dll_dirs=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
copy_imports() {
  local file=$1 dest=$2 name dir
  for name in $(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ { print $3 }'); do
    [ -e "$dest/$name" ] && continue
    for dir in "${dll_dirs[@]}"; do
      if [ -f "$dir/$name" ]; then
        cp "$dir/$name" "$dest/"
        copy_imports "$dir/$name" "$dest"
        break
      fi
    done
  done
}
deploy() {
  local dest=$1
  shift
  mkdir -p "$dest/platforms" "$dest/styles" "$dest/imageformats"
  cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dest/styles/"
  cp "$qt/plugins/imageformats/qgif.dll" "$dest/imageformats/"
  local file
  for file in "$@" "$dest"/platforms/*.dll "$dest"/styles/*.dll "$dest"/imageformats/*.dll; do
    copy_imports "$file" "$dest"
  done
}
deploy "$bin" "$bin"/*.exe
# The test programs also run headless.
mkdir -p "$bin/platforms"
cp "$qt/plugins/platforms/qoffscreen.dll" "$bin/platforms/"
copy_imports "$bin/platforms/qoffscreen.dll" "$bin"

start=$SECONDS
echo "== windows tests under wine"
source ./scripts/wine-env.sh
trap '"$TESS_WINESERVER" -k 2>/dev/null || true' EXIT
# Headless Qt on Windows finds fonts only in lib/fonts beside the program; the DejaVu sans-serif
# faces there are the ones the Linux tests measure with.
mkdir -p "$bin/lib/fonts"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,Condensed,Condensed-Bold}.ttf "$bin/lib/fonts/"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --parallel 2 -LE stress ||
  { cat "$build"/tests/ui/*.log 2>/dev/null | grep -E -A4 '^FAIL' >&2 || true; exit 1; }
timing "tests under wine" $((SECONDS - start))

echo "== packages"
version=$(sed -n 's/^project(Tessaline VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tessaline-$version-windows-x64
stage=$build/stage/$name
rm -rf "$build/stage"
mkdir -p "$stage"
cp "$bin/tessaline.exe" "$bin/tessaline-cli.exe" config/config.ini README.md "$stage/"
deploy "$stage" "$stage"/*.exe
x86_64-w64-mingw32-strip "$stage"/*.exe
(cd "$build/stage" && rm -f "../$name.zip" && zip -qr "../$name.zip" "$name")
# The uninstaller removes exactly the files and folders staged here, deepest first.
files=$build/stage/uninstall-files.nsh
(
  cd "$stage"
  find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
) >"$files"
makensis -V2 -DVERSION="$version" -DSTAGE="$root/$stage" -DICON="$root/resources/windows/tessaline.ico" \
  -DOUTFILE="$root/$build/tessaline-$version-setup.exe" -DFILES="$root/$files" \
  packaging/windows/tessaline.nsi
ls -l "$build/$name.zip" "$build/tessaline-$version-setup.exe"

echo "== tessaline.exe FILE on a virtual display"
./tests/packaging/windows_title_check.sh "$stage/tessaline.exe" "$build/screenshot.png"

echo "== installer: install, check, uninstall under wine"
./tests/packaging/windows_installer_check.sh "$build/tessaline-$version-setup.exe"
