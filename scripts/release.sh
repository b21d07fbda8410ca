#!/usr/bin/env bash
# Makes a release: builds both packages with the release's settings and writes the update site,
# the folder an update server serves as the update base:
#
#   site/downloads/morvane-local-plugin-windows.zip
#   site/downloads/morvane-local-plugin-linux.zip
#   site/SHA256SUMS      "sha256sum -c SHA256SUMS" in site/ checks both
#   site/release.json    version, and per file its path, size and SHA-256
#
# Usage: scripts/release.sh [--previous VERSION] [--site DIR] VERSION [BASE] [ORIGINS]
#   VERSION   the new version: letters, digits and . _ + - only
#   BASE      the default update base built in (an https origin); default: the code's default
#   ORIGINS   the web pages that may call the plugin, "*" or comma-separated origins; default "*"
#   --previous  the version of the release before; default: the code's default version
#   --site      where to write the site; default: site/ in the repository (replaced)
#
# Running plugins compare versions byte by byte, not as numbers, so a version that is not
# byte-wise greater than the previous one would never be offered as an update: it is refused.
set -euo pipefail
export LC_ALL=C   # [[ > ]] compares bytes only in the C locale
root=$(cd "$(dirname "$0")/.." && pwd)
settings=$root/cmake/release-settings.cmake

usage() { echo "usage: $0 [--previous VERSION] [--site DIR] VERSION [BASE] [ORIGINS]" >&2; exit 2; }
fail() { echo "release.sh: $*" >&2; exit 1; }
default_of() {   # the default of a cache variable in cmake/release-settings.cmake
  sed -n "s/^set($1 \"\\([^\"]*\\)\" CACHE.*/\\1/p" "$settings"
}

previous=$(default_of MORVANE_PLUGIN_VERSION)
site=$root/site
arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --previous) [ $# -ge 2 ] || usage; previous=$2; shift 2 ;;
    --site) [ $# -ge 2 ] || usage; site=$2; shift 2 ;;
    -*) usage ;;
    *) arguments+=("$1"); shift ;;
  esac
done
[ ${#arguments[@]} -ge 1 ] && [ ${#arguments[@]} -le 3 ] || usage
version=${arguments[0]}
base=${arguments[1]:-$(default_of MORVANE_DEFAULT_UPDATE_BASE)}
origins=${arguments[2]:-*}

[[ $version =~ ^[0-9A-Za-z._+-]+$ ]] \
  || fail "version '$version' may hold only letters, digits and . _ + -"
[ -n "$previous" ] || fail "no previous version: give --previous VERSION"
if ! [[ $version > $previous ]]; then
  fail "version $version is not greater than the previous release $previous when compared byte" \
       "by byte, as running plugins compare them (2026.06.14.10 sorts before 2026.06.14.8): a" \
       "plugin of $previous would never update to it. Choose a version that sorts after it, such" \
       "as $previous.1"
fi

echo "release.sh: version $version (previous $previous), update base $base, allowed origins $origins" >&2
"$root/scripts/package.sh" -- -DMORVANE_PLUGIN_VERSION="$version" \
  -DMORVANE_DEFAULT_UPDATE_BASE="$base" -DMORVANE_DEFAULT_ALLOWED_ORIGINS="$origins"
packages=${DIST_DIR:-$root/build-packages}

rm -rf "$site"
mkdir -p "$site/downloads"
files=(downloads/morvane-local-plugin-windows.zip downloads/morvane-local-plugin-linux.zip)
for file in "${files[@]}"; do
  cp "$packages/$(basename "$file")" "$site/$file"
done
(cd "$site" && sha256sum "${files[@]}" > SHA256SUMS)
/usr/bin/python3 - "$site" "$version" "${files[@]}" <<'PYTHON'
import hashlib, json, os, sys
site, version, files = sys.argv[1], sys.argv[2], sys.argv[3:]
entries = []
for name in files:
    with open(os.path.join(site, name), "rb") as package:
        data = package.read()
    entries.append({"name": name, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
with open(os.path.join(site, "release.json"), "w", encoding="utf-8") as out:
    json.dump({"version": version, "files": entries}, out, indent=2)
    out.write("\n")
PYTHON
echo "release.sh: the update site of $version is in $site:" >&2
(cd "$site" && find . -type f | sort | sed 's|^\./|  |') >&2
