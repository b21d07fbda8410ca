#!/usr/bin/env bash
# Checks that every C++ source of the repository is formatted as .clang-format says, with Debian's
# clang-format; prints what differs and fails when anything does. Run with --fix to format them.
# The generated gb18030 tables are left as their generator writes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" clang-format
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^src/library/gb18030_tables\.cpp$')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
else
  clang-format --dry-run -Werror "${sources[@]}"
fi
