#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR), with $JOBS parallel jobs (default:
# one per core). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -G Ninja "$@" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"
