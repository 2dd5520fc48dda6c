#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the libraries below the windows,
# tessaline-cli and their test programs for 64-bit Windows with MinGW-w64 (warnings as errors),
# then runs every test program under wine, headless. The third-party libraries come from
# scripts/windows-deps.sh, built once into a cache outside the tree.
#   TESS_MINGW_BUILD_DIR   the build folder (default build/mingw)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TESS_MINGW_BUILD_DIR:-build/mingw}
prefix=$(./scripts/windows-deps.sh | tail -n 1)

echo "== mingw build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DTESS_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DTESS_WERROR=ON \
  -DTESS_BUILD_UI=OFF -DTESS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build"

echo "== mingw tests under wine"
source ./scripts/wine-env.sh
trap '"$TESS_WINESERVER" -k 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure --parallel 2
