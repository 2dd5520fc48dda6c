#!/usr/bin/env bash
# tessaline-cli convert of a 200,000-sprite file (client-like art) by the Linux build and by the
# Windows build under wine, in turns, in one run. Prints each run's wall time and the ratio of the
# medians. Needs both builds: build/default (Linux) and build/mingw (scripts/test-windows.sh).
#   convert_windows.sh [RUNS]   (default 5 of each)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
linux=build/default/bin
windows=build/mingw/bin
source ./scripts/wine-env.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"; "$TESS_WINESERVER" -k 2>/dev/null || true' EXIT
"$linux/make_stress_file" "$scratch/in.spr" 200000 57BBD603 >/dev/null
echo "input: $(stat -c %s "$scratch/in.spr") bytes, 200,000 sprites"

wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' 
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$scratch/linux.times"
: >"$scratch/windows.times"
win_in="Z:$(echo "$scratch/in.spr" | tr / '\\')"
win_out="Z:$(echo "$scratch/out-w.spr" | tr / '\\')"
for ((i = 0; i < runs; i++)); do
  wall "$linux/tessaline-cli" convert "$scratch/in.spr" "$scratch/out-l.spr" --to 9.60 --force \
    --quiet >>"$scratch/linux.times"
  wall "$TESS_WINE" "$windows/tessaline-cli.exe" convert "$win_in" "$win_out" --to 9.60 --force \
    --quiet >>"$scratch/windows.times"
done
cmp "$scratch/out-l.spr" "$scratch/out-w.spr" && echo "both wrote the same bytes"
echo "linux:   $(tr '\n' ' ' <"$scratch/linux.times")"
echo "windows: $(tr '\n' ' ' <"$scratch/windows.times")"
l=$(median <"$scratch/linux.times")
w=$(median <"$scratch/windows.times")
echo "median linux ${l} s, windows under wine ${w} s, ratio $(awk -v l="$l" -v w="$w" 'BEGIN { printf "%.2f", w / l }')"
