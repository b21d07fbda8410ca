#!/usr/bin/env bash
# Runs shellcheck over every shell script of the repository: each file git knows that ends in
# .sh, wherever it lies (scripts/, packaging/, fuzz/, tests/, src/), and each other file whose
# first line starts a shell (.ci/run). Fails on any warning.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" shellcheck
cd "$root"
scripts=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue  # removed from the work tree but not yet from git
  case "$file" in
    *.sh) scripts+=("$file") ;;
    *) if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then scripts+=("$file"); fi ;;
  esac
done < <(git ls-files -z)
echo "shellcheck: ${#scripts[@]} scripts"
shellcheck --external-sources "${scripts[@]}"
