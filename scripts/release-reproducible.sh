#!/usr/bin/env bash
# Checks that a release can be built again byte for byte: the commit checked out (HEAD) is cloned
# twice, into folders of different names and depths, and each clone makes the release of it in
# turn, minutes apart, with the same arguments (the test key, the Windows program unsigned, as a
# rebuild compares it). The two update sites must be the same file for file: the zips, and so
# their minisign signatures, SHA256SUMS and release.json. Only what the release needs is built
# (scripts/release.sh: no tests); the cached libraries are shared with the other builds.
# Changes not committed are not part of the check. scripts/release-test.sh runs it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
say() { echo "release-reproducible [$((SECONDS - started)) s]: $*" >&2; }

mapfile -t test_key < <("$root/scripts/test-key.sh")
secret_key=${test_key[1]#-DMORVANE_TEST_UPDATE_SECRET_KEY=}
commit=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  say "the checkout has changes that are not committed: checking commit $commit without them"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/release-reproducible-XXXXXX")
trap 'rm -rf "$work"' EXIT
clones=("$work/a/morvane" "$work/second/checkout/of/the/same-commit")
for clone in "${clones[@]}"; do
  mkdir -p "$(dirname "$clone")"
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  say "releasing $commit from $clone"
  if ! "$clone/scripts/release.sh" --key "$secret_key" --unsigned-windows --site "$clone-site" \
         2026.06.14.9 https://updates.example.com https://hub.example.com \
         > "$clone.log" 2>&1 </dev/null; then
    tail -40 "$clone.log" >&2
    say "the release from $clone failed"
    exit 1
  fi
done

first=${clones[0]}-site second=${clones[1]}-site
if ! diff -r "$first" "$second" >/dev/null; then
  echo "release-reproducible: two releases of commit $commit differ:" >&2
  diff -r "$first" "$second" >&2 || true
  # What differs inside the zips: entries, their data, dates and modes.
  /usr/bin/python3 - "$first" "$second" <<'PYTHON' >&2
import sys, zipfile
for name in ("downloads/morvane-local-plugin-windows.zip", "downloads/morvane-local-plugin-linux.zip"):
    first, second = (zipfile.ZipFile("%s/%s" % (site, name)) for site in sys.argv[1:3])
    if [i.filename for i in first.infolist()] != [i.filename for i in second.infolist()]:
        print("%s: other entries, or in another order" % name)
        continue
    for a, b in zip(first.infolist(), second.infolist()):
        for what, left, right in (("data", first.read(a), second.read(b)),
                                  ("date", a.date_time, b.date_time),
                                  ("mode", oct(a.external_attr >> 16), oct(b.external_attr >> 16))):
            if left != right:
                shown = (left, right) if what != "data" else ("%d bytes" % len(left), "%d bytes" % len(right))
                print("%s: %s: the %s differs: %s / %s" % (name, a.filename, what, *shown))
PYTHON
  exit 1
fi
say "two releases of commit $commit are the same byte for byte:"
(cd "$first" && sha256sum downloads/*.zip | sed 's/^/  /') >&2
