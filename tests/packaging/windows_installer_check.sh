#!/usr/bin/env bash
# Installs the Windows installer silently into the wine prefix, checks what a user gets (the
# programs under Program Files, the Start-menu entry, .spr opening in the editor, an entry under
# Apps), runs the installed tool, then uninstalls silently and checks that all of it is gone.
#   windows_installer_check.sh SETUP_EXE
set -euo pipefail
setup=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"

c=$WINEPREFIX/drive_c
installed="$c/Program Files/Tessaline"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessaline.lnk"
fail() {
  echo "windows_installer_check: $*" >&2
  exit 1
}
query() { "$TESS_WINE" reg query "$1" 2>/dev/null | tr -d '\r'; }

"$TESS_WINE" "$setup" /S
for _ in $(seq 1 40); do [ -f "$installed/uninstall.exe" ] && break; sleep 0.25; done
for f in tessaline.exe tessaline-cli.exe config.ini README.md platforms/qwindows.dll uninstall.exe; do
  [ -f "$installed/$f" ] || fail "$f was not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
query 'HKLM\Software\Classes\.spr' | grep -q 'Tessaline.SpriteFile' || fail ".spr is not ours"
query 'HKLM\Software\Classes\Tessaline.SpriteFile\shell\open\command' |
  grep -qF '"C:\Program Files\Tessaline\tessaline.exe" "%1"' || fail "wrong open command"
query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaline' |
  grep -q DisplayVersion || fail "no entry under Apps"
version=$("$TESS_WINE" 'C:\Program Files\Tessaline\tessaline-cli.exe' --version | tr -d '\r')
echo "installed: $version"

"$TESS_WINE" 'C:\Program Files\Tessaline\uninstall.exe' /S '_?=C:\Program Files\Tessaline'
# wine may hand back before the uninstaller's last deletions are done.
for _ in $(seq 1 40); do [ -e "$installed" ] || break; sleep 0.25; done
[ ! -e "$installed" ] || fail "the program folder is still there: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
query 'HKLM\Software\Classes\.spr' | grep -q 'Tessaline' && fail ".spr still opens in the editor"
query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaline' | grep -q Display &&
  fail "the entry under Apps is still there"
echo "uninstalled: nothing left"
