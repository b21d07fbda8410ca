#!/usr/bin/env bash
# Installs what is missing, builds, and starts the service on 127.0.0.1 (port 8766 unless an
# argument or LOCAL_PLUGIN_PORT says otherwise). Arguments are passed to the service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
# No update key: a development build never installs an update (the tests' build, which may share
# the folder, trusts a test key).
MORVANE_BUILD_TESTS=OFF "$root/scripts/build.sh" -DMORVANE_BUILD_TESTS=OFF -DMORVANE_UPDATE_PUBLIC_KEYS=
exec "${BUILD_DIR:-$root/build}/morvane-local-plugin" "$@"
