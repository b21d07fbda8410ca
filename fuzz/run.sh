#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for the given number of seconds, one after another, at low priority:
#   fuzz/run.sh 600                          every target for 10 minutes
#   fuzz/run.sh 60 zip_extract json_writer   the named targets for a minute
# A target starts from its committed corpus (fuzz/corpus/<name>, only read) and grows a working
# corpus in the build folder. A finding ends that target's run; its input is saved under
# <build>/fuzz-findings/<name>/ (minimise it with -minimize_crash=1 and commit it to the corpus
# as finding-<what> together with the fix; slow-unit-* files there, inputs that took over 10 s,
# are not counted as findings). Prints executions, rate, corpus size and findings per
# target; exits 1 if any target found something. FUZZ_BUILD_DIR names the build folder
# (default build-fuzz).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh <seconds per target> [target...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(text_sample analysis query_path json_writer zip_extract)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVANE_FUZZ=ON -DMORVANE_SANITIZE="address;undefined" -DMORVANE_BUILD_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

report=()
status=0
for name in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$name
  findings=$build/fuzz-findings/$name
  log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=30 -rss_limit_mb=2048
           -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  echo "fuzz_$name: ${seconds}s, log in $log"
  started=$(mktemp)
  set +e
  nice -n 10 "$build/fuzz/fuzz_$name" "${options[@]}" "$corpus" "$root/fuzz/corpus/$name" >"$log" 2>&1
  code=$?
  set -e
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corpus_size=$( (grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" || true) | tail -n 1 | cut -d' ' -f2)
  found=$(find "$findings" -type f -newer "$started" ! -name 'slow-unit-*' | wc -l)
  rm -f "$started"
  report+=("$(printf '%-12s %12s executions %8s/s  corpus %-12s findings %s%s' "$name" \
    "${executions:-?}" "${rate:-?}" "${corpus_size:-?}" "$found" \
    "$([ "$code" -ne 0 ] && echo "  (exit $code, see $log)")")")
  [ "$code" -eq 0 ] && [ "$found" -eq 0 ] || status=1
done
printf '%s\n' "${report[@]}"
exit $status
