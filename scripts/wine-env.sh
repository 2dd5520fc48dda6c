# Sourced by the scripts that run Windows programs: a wine prefix of our own, started before any
# test runs. The first program of a fresh prefix starts wine's background services, which keep
# its output streams open; started here, with their output going nowhere, they cannot hold up a
# test runner waiting for a test's output to end.
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/tessaline/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
TESS_WINE=/usr/lib/wine/wine64
[ -x "$TESS_WINE" ] || TESS_WINE=$(command -v wine64 || command -v wine)
export TESS_WINE
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p 2>/dev/null || wineserver -p 2>/dev/null || true
"$TESS_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
