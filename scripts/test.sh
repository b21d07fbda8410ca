#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, end-to-end and browser), then
# again under the sanitizers (scripts/test-sanitizers.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/tests/browser/install-deps.sh"   # Chromium and playwright-core for the browser test
"$root/scripts/build.sh" -DMORVANE_BUILD_TESTS=ON
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
"$root/scripts/test-sanitizers.sh"
