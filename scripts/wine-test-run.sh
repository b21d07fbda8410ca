#!/usr/bin/env bash
# Runs one test program of the Windows build under Wine, for CTest (it is the test programs'
# emulator): their discovery and every unit test go through it.
#
# Rarely, Wine ends a program before the program runs: an error exit within milliseconds and not
# one byte printed (seen once in a whole test run; 2,600 starts afterwards did not show it again).
# A test program that ran has always printed, so only such a start is tried once more, and the
# retry is recorded in $MORVANE_WINE_RETRY_LOG (when set) for the test run to report. A program
# that printed anything keeps its outcome, and one that fails the same way twice fails.
set -u
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LANG=C.UTF-8 LC_ALL=C.UTF-8

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2; do
  /usr/lib/wine/wine64 "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -eq 2 ]; then
    break
  fi
  if [ -n "${MORVANE_WINE_RETRY_LOG:-}" ]; then
    echo "Wine ended $* with exit code $status before it printed anything; started again" \
      >>"$MORVANE_WINE_RETRY_LOG"
  fi
done
cat "$out"
cat "$err" >&2
exit "$status"
