#!/usr/bin/env bash
# The release end to end (tests/release/test_release.py): scripts/release.sh makes a release of
# both packages into a temporary update site, signed with the test key pair (scripts/test-key.sh),
# a local server serves it, and the development builds, which carry the code's default version
# and trust the test key, update themselves from it, or refuse what was changed on its way: the
# Linux program from build/ (or $BUILD_DIR) and the .exe from build-win/ (or $WIN_BUILD_DIR) under
# Wine. Both are brought up to date with the test key first. The release's Windows program is
# signed with a throwaway Authenticode certificate made by the test. Then
# scripts/release-reproducible.sh makes the release twice more and checks that both are the same
# byte for byte. .ci/run runs this after the Windows tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_binary=${BUILD_DIR:-$root/build}/morvane-local-plugin
windows_exe=${WIN_BUILD_DIR:-$root/build-win}/morvane-local-plugin.exe

# osslsigncode signs the Windows program; SoftHSM stands in for a hardware key.
"$root/scripts/install-deps.sh" osslsigncode unzip softhsm2 libengine-pkcs11-openssl
mapfile -t test_key < <("$root/scripts/test-key.sh")
test_secret_key=${test_key[1]#-DMORVANE_TEST_UPDATE_SECRET_KEY=}
"$root/scripts/build.sh" "${test_key[@]}"
"$root/scripts/windows-deps.sh" >/dev/null
if [ -f "${WIN_BUILD_DIR:-$root/build-win}/CMakeCache.txt" ]; then
  "$root/scripts/windows-build.sh" "${test_key[@]}"
else
  "$root/scripts/windows-build.sh" -DMORVANE_BUILD_TESTS=OFF "${test_key[@]}"
fi

source "$root/scripts/windows-wine.sh"
wine_up
trap wine_down EXIT

cd "$root/tests/release"
MORVANE_OLD_LINUX=$linux_binary MORVANE_OLD_WINDOWS=$windows_exe MORVANE_WINE=${wine64:?} \
  MORVANE_TEST_SECRET_KEY=$test_secret_key \
  PYTHONDONTWRITEBYTECODE=1 timeout 3600 python3 -m unittest -v test_release
"$root/scripts/release-reproducible.sh"
