#!/usr/bin/env bash
# Starts the Windows editor under wine on a virtual X display with a window manager, as
# `tessaline.exe FILE` from Explorer would, on a sprite file of 5,000 sprites in a folder whose
# name the Windows code page cannot spell, and checks that its window title names the file.
# Saves a screenshot of the screen to SCREENSHOT.
#   windows_title_check.sh TESSALINE_EXE SCREENSHOT
set -euo pipefail
exe=$(realpath "$1")
screenshot=$2
here=$(cd "$(dirname "$0")" && pwd)
maker=$(dirname "$exe")/../../bin/make_stress_file.exe
[ -f "$maker" ] || maker=$(dirname "$exe")/make_stress_file.exe
source "$here/../../scripts/wine-env.sh"

scratch=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
  [ -n "${editor:-}" ] && kill "$editor" 2>/dev/null || true
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

folder="$scratch/Łódź"
mkdir -p "$folder"
file="$folder/Tibia ÿ.spr"
"$TESS_WINE" "$(realpath "$maker")" "Z:$(echo "$file" | tr / '\\')" 5000 57BBD603 >/dev/null

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 1 40); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.25; done
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

"$TESS_WINE" "$exe" "Z:$(echo "$file" | tr / '\\')" >/dev/null 2>&1 &
editor=$!
title=
for _ in $(seq 1 240); do
  if title=$(xdotool search --name "Tessaline" getwindowname %@ 2>/dev/null | grep -F "file:"); then
    break
  fi
  sleep 0.25
done
if [ -z "$title" ]; then
  echo "windows_title_check: no editor window naming the file within 60 s" >&2
  xdotool search --name "." getwindowname %@ >&2 2>/dev/null || true
  exit 1
fi
echo "title: $title"
case "$title" in
  *"Tibia ÿ.spr"*) ;;
  *) echo "windows_title_check: the title does not name the file" >&2; exit 1 ;;
esac
sleep 2
import -window root "$screenshot"
echo "screenshot: $screenshot"
