#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the product code: every source under src/
# in the build's compile database (build/, or $BUILD_DIR: scripts/build.sh makes it), the
# headers under src/ that they include, and main.cpp. Fails on any warning. Runs the files side
# by side, $TIDY_JOBS at a time (default: the processors). The generated gb18030 tables are left
# out: they are data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
jobs=${TIDY_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh" clang-tidy
database=$build/compile_commands.json
[ -f "$database" ] || { echo "no $database: build first (scripts/build.sh)" >&2; exit 1; }

mapfile -t sources < <(python3 - "$database" "$root/src/" <<'PY'
import json, sys
database, prefix = sys.argv[1], sys.argv[2]
files = {entry["file"] for entry in json.load(open(database))}
for path in sorted(files):
    if path.startswith(prefix) and not path.endswith("gb18030_tables.cpp"):
        print(path)
PY
)
[ ${#sources[@]} -gt 0 ] || { echo "no product sources in $database" >&2; exit 1; }

output=$(mktemp)
trap 'rm -f "$output"' EXIT
started=$SECONDS
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 1 -P "$jobs" clang-tidy -p "$build" --quiet >"$output" 2>/dev/null || true
warnings=$(grep -c -E '^/.*: (warning|error): ' "$output" || true)
echo "clang-tidy: ${#sources[@]} files, $warnings warnings, $((SECONDS - started)) s on $jobs jobs"
if [ "$warnings" -gt 0 ]; then
  grep -E -A3 '^/.*: (warning|error): ' "$output" | sed "s|^$root/||"
  exit 1
fi
