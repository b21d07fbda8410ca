#!/usr/bin/env bash
# Makes the test builds' update key pair, once, and prints the cmake arguments of a build that
# trusts it (one a line): its public key and where its secret key is. The pair lives outside
# git, in build-test-key/ (or $MORVANE_TEST_KEY_DIR), shared by the Linux, sanitizer and Windows
# test builds and the release test, so that a release signed with it updates all of them. No
# shipped build trusts it: scripts/release.sh builds with the release's own key.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${MORVANE_TEST_KEY_DIR:-$root/build-test-key}
mkdir -p "$folder"
exec 9>"$folder/.lock"
flock 9   # test scripts started side by side make one pair
if [ ! -s "$folder/update.key" ] || [ ! -s "$folder/update.pub" ]; then
  minisign -G -W -f -p "$folder/update.pub" -s "$folder/update.key" >/dev/null
fi
echo "-DMORVANE_UPDATE_PUBLIC_KEYS=$(sed -n 2p "$folder/update.pub")"
echo "-DMORVANE_TEST_UPDATE_SECRET_KEY=$folder/update.key"
