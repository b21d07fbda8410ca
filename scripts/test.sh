#!/usr/bin/env bash
# Installs what is missing, checks the formatting (scripts/check-format.sh), the documents'
# references (scripts/check-docs.sh) and the shell scripts (scripts/check-shell.sh), builds, runs
# every test (unit, end-to-end and browser), reads the product code with clang-tidy
# (scripts/check-tidy.sh, on the build's compile database), then runs the tests again under the
# sanitizers (scripts/test-sanitizers.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"         # every source as .clang-format lays it out
"$root/scripts/check-docs.sh"           # every path and identifier the documents name exists
"$root/scripts/check-shell.sh"          # every shell script without a shellcheck warning
"$root/tests/browser/install-deps.sh"   # Chromium and playwright-core for the browser test
# The test build trusts the test key pair, with which the update tests sign their packages.
mapfile -t test_key < <("$root/scripts/test-key.sh")
"$root/scripts/build.sh" -DMORVANE_BUILD_TESTS=ON "${test_key[@]}"
ctest --test-dir "${BUILD_DIR:-$root/build}" --output-on-failure -j "$(nproc)"
"$root/scripts/check-tidy.sh"           # the product code without a clang-tidy warning
"$root/scripts/test-sanitizers.sh"
