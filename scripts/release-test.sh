#!/usr/bin/env bash
# The release end to end (tests/release/test_release.py): scripts/release.sh makes a release of
# both packages into a temporary update site, a local server serves it, and the development
# builds, which carry the code's default version, update themselves from it: the Linux program
# from build/ (or $BUILD_DIR) and the .exe from build-win/ (or $WIN_BUILD_DIR) under Wine. Either
# is built when it is missing. .ci/run runs this after the Windows tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
linux_binary=${BUILD_DIR:-$root/build}/morvane-local-plugin
windows_exe=${WIN_BUILD_DIR:-$root/build-win}/morvane-local-plugin.exe

"$root/scripts/install-deps.sh"
[ -x "$linux_binary" ] || "$root/scripts/build.sh"
"$root/scripts/windows-deps.sh" >/dev/null
[ -f "$windows_exe" ] || "$root/scripts/windows-build.sh" -DMORVANE_BUILD_TESTS=OFF

source "$root/scripts/windows-wine.sh"
wine_up
trap wine_down EXIT

cd "$root/tests/release"
MORVANE_OLD_LINUX=$linux_binary MORVANE_OLD_WINDOWS=$windows_exe MORVANE_WINE=$wine64 \
  PYTHONDONTWRITEBYTECODE=1 timeout 3600 python3 -m unittest -v test_release
