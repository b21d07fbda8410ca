#!/usr/bin/env bash
# Cross-builds the Windows service with its tests (scripts/windows-build.sh) and runs them under
# Wine: the unit tests, and the end-to-end tests against the .exe. TLS certificate rejection is
# not among them: Wine's Schannel accepts any certificate, so that stays a Linux test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WIN_BUILD_DIR:-$root/build-win}

source "$root/scripts/windows-wine.sh"
wine_up
trap wine_down EXIT

"$root/scripts/windows-build.sh" -DMORVANE_BUILD_TESTS=ON
# One test at a time: Wine's start-up is the cost of a test here, and its processes share one
# wineserver. --timeout: a test stuck behind a Wine process fails instead of hanging the run.
ctest --test-dir "$build_dir" --output-on-failure --timeout 300
