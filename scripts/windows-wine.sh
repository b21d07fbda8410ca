# shellcheck shell=bash
# Wine for the Windows build's tests; sourced by windows-build.sh and windows-test.sh.
#
# wine_up: exports the environment the tests need, creates the Wine prefix once (outside the
# repository, beside the cached libraries), and starts a persistent wineserver with Wine's own
# system processes already running. Without that, every test process cold-starts them (about
# 2.5 s each), and they keep the test runner's output pipe open until they end.
# wine_down: ends the wineserver of this prefix, and only of this prefix, if wine_up started it.

export LANG=C.UTF-8 LC_ALL=C.UTF-8   # Wine decodes arguments and environment with the Unix locale
export WINEPREFIX=${WINEPREFIX:-${MORVANE_WINDEPS_CACHE:-/var/cache/morvane-windeps}/wineprefix}
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64

wine_up() {
  [ -n "${MORVANE_WINE_UP:-}" ] && return 0   # an outer script has it running
  if [ ! -x "$wine64" ] || ! command -v wineserver >/dev/null; then
    echo "windows-wine: Wine is not installed; scripts/windows-deps.sh installs it" >&2
    return 1
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    "$wine64" wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w   # wineboot's own server must be gone before a persistent one can start
  fi
  if ! wineserver -p </dev/null >/dev/null 2>&1; then
    # A server of this prefix is still running (left by a run that was cut short): replace it.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p </dev/null >/dev/null 2>&1
  fi
  "$wine64" cmd /c exit </dev/null >/dev/null 2>&1
  export MORVANE_WINE_UP=$$
}

wine_down() {
  [ "${MORVANE_WINE_UP:-}" = "$$" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  unset MORVANE_WINE_UP
}
