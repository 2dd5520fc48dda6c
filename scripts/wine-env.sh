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
TESS_WINESERVER=/usr/lib/wine/wineserver
[ -x "$TESS_WINESERVER" ] || TESS_WINESERVER=$(command -v wineserver)
export TESS_WINESERVER
mkdir -p "$WINEPREFIX"
# Kept running between the programs of one run (each start is cheaper then); the caller stops
# it with `"$TESS_WINESERVER" -k` when it is done.
"$TESS_WINESERVER" -p </dev/null >/dev/null 2>&1 || true
"$TESS_WINE" cmd /c exit </dev/null >/dev/null 2>&1 || true
