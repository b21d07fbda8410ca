#!/usr/bin/env bash
# The tests again under the sanitizers (scripts/test.sh runs this after the normal build):
# - <build>-asan: every target built with AddressSanitizer + UndefinedBehaviorSanitizer
#   (-DMORVANE_SANITIZE="address;undefined"), and the whole suite run: unit, end-to-end, browser
#   and fuzz-corpus replays;
# - <build>-tsan: the service built with ThreadSanitizer (-DMORVANE_SANITIZE=thread), and the
#   tests that drive it from many threads at once: the scan tests (parallel scans) and the load
#   test (64 connections).
# Any report fails the run. Undefined behaviour aborts the process at once (it is compiled
# without recovery), as do ThreadSanitizer reports (halt_on_error); AddressSanitizer, leak and
# ThreadSanitizer reports are also written to <build>-*/sanitizer-reports/, which must stay
# empty, so a report from a service process that a test later kills still fails the run.
# BUILD_DIR names the normal build folder (default build/); extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${BUILD_DIR:-$root/build}

# Runs ctest in a build folder with one sanitizer's options, its reports going to files in
# <build>/sanitizer-reports/; fails when a test fails or a report was written.
run_tests() {
  local build=$1 variable=$2 options=$3
  shift 3
  local reports=$build/sanitizer-reports
  rm -rf "$reports"
  mkdir -p "$reports"
  local status=0
  env "$variable=log_path=$reports/report:$options" UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@" || status=1
  if [ -n "$(ls -A "$reports")" ]; then
    echo "Sanitizer reports in $reports:" >&2
    cat "$reports"/* >&2
    status=1
  fi
  return $status
}

status=0
mapfile -t test_key < <("$root/scripts/test-key.sh")   # the update tests sign with it
BUILD_DIR=$base-asan "$root/scripts/build.sh" -DMORVANE_BUILD_TESTS=ON \
  -DMORVANE_SANITIZE="address;undefined" "${test_key[@]}" "$@"
run_tests "$base-asan" ASAN_OPTIONS detect_leaks=1 || status=1

cmake -S "$root" -B "$base-tsan" -G Ninja -DMORVANE_BUILD_TESTS=ON -DMORVANE_SANITIZE=thread \
  "${test_key[@]}" "$@" >/dev/null
cmake --build "$base-tsan" -j "$(nproc)" --target morvane-local-plugin
run_tests "$base-tsan" TSAN_OPTIONS halt_on_error=1 -R '^e2e\.test_(scan|load)$' || status=1
exit $status
