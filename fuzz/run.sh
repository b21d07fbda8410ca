#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for the given number of seconds, one after another, each spread over the machine's
# processors (libFuzzer's -fork), at low priority:
#   fuzz/run.sh 600                          every target for 10 minutes
#   fuzz/run.sh 60 zip_extract json_writer   the named targets for a minute
#   FUZZ_JOBS=6 fuzz/run.sh 300              six processes per target instead of one a processor
# A target starts from its committed corpus (fuzz/corpus/<name>, only read) and grows a working
# corpus in the build folder, which every process of the target shares. A finding ends that
# target's run; its input is saved under <build>/fuzz-findings/<name>/ and minimised beside it
# (<input>.min; commit that to the corpus as finding-<what> together with the fix). slow-unit-*
# files there, inputs that took over 10 s, are not counted as findings. Prints executions, rate
# (of all the target's processes together), corpus size and findings per target; exits 1 if
# any target found something. FUZZ_BUILD_DIR
# names the build folder (default build-fuzz), FUZZ_JOBS the processes per target (default: the
# processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh <seconds per target> [target...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(package_signature request settings windows_command_line
                                     windows_path_clean text_sample analysis query_path json_writer
                                     zip_extract)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVANE_FUZZ=ON -DMORVANE_SANITIZE="address;undefined" -DMORVANE_BUILD_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

report=()
status=0
for name in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$name
  findings=$build/fuzz-findings/$name
  log=$build/fuzz-logs/$name.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  options=(-fork="$jobs" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048
           -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  echo "fuzz_$name: ${seconds}s on $jobs processes, log in $log"
  started=$(mktemp)
  set +e
  (cd "$build" && nice -n 10 "$build/fuzz/fuzz_$name" "${options[@]}" "$corpus" \
    "$root/fuzz/corpus/$name") >"$log" 2>&1
  code=$?
  set -e
  # The forking parent sums its children's counts after each job, in a line such as
  # "#123456: cov: 900 ft: 3000 corp: 250 exec/s 4100 oom/timeout/crash: 0/0/0 time: 60s ...".
  last=$( (grep -E '^#[0-9]+: cov: ' "$log" || true) | tail -n 1)
  executions=$(sed -n 's/^#\([0-9]*\):.*/\1/p' <<<"$last")
  counted_at=$(sed -n 's/.* time: \([0-9]*\)s.*/\1/p' <<<"$last")
  rate='?'
  [ -n "$executions" ] && [ "${counted_at:-0}" -gt 0 ] && rate=$((executions / counted_at))
  corpus_size="$(find "$corpus" -type f | wc -l) files, $(du -sh "$corpus" | cut -f1)"
  found=()
  while IFS= read -r -d '' input; do found+=("$input"); done < <(find "$findings" -type f \
    -newer "$started" ! -name 'slow-unit-*' ! -name '*.min' -print0)
  rm -f "$started"
  for input in "${found[@]}"; do
    nice -n 10 "$build/fuzz/fuzz_$name" -minimize_crash=1 -max_total_time=60 -runs=100000 \
      -exact_artifact_path="$input.min" "$input" >>"$log.minimise" 2>&1 || true
  done
  report+=("$(printf '%-20s %12s executions in %4ss %8s/s  corpus %-16s findings %s%s' "$name" \
    "${executions:-?}" "${counted_at:-?}" "$rate" "$corpus_size" "${#found[@]}" \
    "$([ "$code" -ne 0 ] && echo "  (exit $code, see $log)")")")
  [ "$code" -eq 0 ] && [ "${#found[@]}" -eq 0 ] || status=1
done
printf '%s\n' "${report[@]}"
exit $status
