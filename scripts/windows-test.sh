#!/usr/bin/env bash
# Cross-builds the Windows service with its tests (scripts/windows-build.sh) and runs them under
# Wine: the unit tests, and the end-to-end tests of the .exe (tests/e2e/test_windows*.py). TLS
# certificate rejection is not among them: Wine's Schannel accepts any certificate, so that stays
# a Linux test. When the Linux build is in build/ (or $BUILD_DIR), a scan is also compared with
# the Linux program's answer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WIN_BUILD_DIR:-$root/build-win}
linux_binary=${BUILD_DIR:-$root/build}/morvane-local-plugin
[ -x "$linux_binary" ] && export MORVANE_LINUX_BINARY=$linux_binary

# Wine, MinGW-w64 and the cross-built libraries first: on a new machine none of them is there yet.
"$root/scripts/windows-deps.sh" >/dev/null
source "$root/scripts/windows-wine.sh"
wine_up
trap wine_down EXIT

# The test build trusts the test key pair, with which the update tests sign their packages.
mapfile -t test_key < <("$root/scripts/test-key.sh")
"$root/scripts/windows-build.sh" -DMORVANE_BUILD_TESTS=ON "${test_key[@]}"
export MORVANE_WINE_RETRY_LOG=$build_dir/wine-retries.log   # scripts/wine-test-run.sh writes it
rm -f "$MORVANE_WINE_RETRY_LOG"
# One test at a time: the tests share one wineserver, and starting Wine is most of a test's cost.
# --timeout: a test stuck behind a Wine process fails instead of hanging the run. The browser
# test drives the Linux build only.
status=0
ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -LE browser || status=$?
if [ -s "$MORVANE_WINE_RETRY_LOG" ]; then
  echo "windows-test: starts that Wine ended before the program ran, each tried once more:" >&2
  cat "$MORVANE_WINE_RETRY_LOG" >&2
fi
exit "$status"
