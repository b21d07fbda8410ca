#!/usr/bin/env bash
# Makes a release: builds both packages with the release's settings and the release key's public
# key, signs each package with the release key, and writes the update site, the folder an update
# server serves as the update base:
#
#   site/downloads/morvane-local-plugin-windows.zip
#   site/downloads/morvane-local-plugin-windows.zip.minisig
#   site/downloads/morvane-local-plugin-linux.zip
#   site/downloads/morvane-local-plugin-linux.zip.minisig
#   site/SHA256SUMS      "sha256sum -c SHA256SUMS" in site/ checks all four
#   site/release.json    version, and per file its path, size and SHA-256
#
# Usage: scripts/release.sh --key FILE [--also-trust KEY]... [--previous VERSION] [--site DIR]
#                           VERSION [BASE] [ORIGINS]
#   VERSION   the new version: letters, digits and . _ + - only
#   BASE      the default update base built in (an https origin); default: the code's default
#   ORIGINS   the web pages that may call the plugin, "*" or comma-separated origins; default "*"
#   --key         the release's minisign secret key (required; minisign asks for its password).
#                 Its public key is built into both packages, and each package is signed with it:
#                 trusted comment "file:<package file name>	version:<VERSION>", checked with
#                 minisign -V before the script ends
#   --also-trust  one more public key the packages trust (a .pub file or its base64 line), for a
#                 key rotation: the release before a new key signs trusts both
#   --previous    the version of the release before; default: the code's default version
#   --site        where to write the site; default: site/ in the repository (replaced)
#
# Running plugins compare versions byte by byte, not as numbers, so a version that is not
# byte-wise greater than the previous one would never be offered as an update: it is refused.
set -euo pipefail
export LC_ALL=C   # [[ > ]] compares bytes only in the C locale
root=$(cd "$(dirname "$0")/.." && pwd)
settings=$root/cmake/release-settings.cmake

usage() {
  echo "usage: $0 --key FILE [--also-trust KEY]... [--previous VERSION] [--site DIR] VERSION [BASE] [ORIGINS]" >&2
  exit 2
}
fail() { echo "release.sh: $*" >&2; exit 1; }
default_of() {   # the default of a cache variable in cmake/release-settings.cmake
  sed -n "s/^set($1 \"\\([^\"]*\\)\" CACHE.*/\\1/p" "$settings"
}

previous=$(default_of MORVANE_PLUGIN_VERSION)
site=$root/site
key=
also_trusted=()
arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
    --also-trust) [ $# -ge 2 ] || usage; also_trusted+=("$2"); shift 2 ;;
    --previous) [ $# -ge 2 ] || usage; previous=$2; shift 2 ;;
    --site) [ $# -ge 2 ] || usage; site=$2; shift 2 ;;
    -*) usage ;;
    *) arguments+=("$1"); shift ;;
  esac
done
if [ ${#arguments[@]} -lt 1 ] || [ ${#arguments[@]} -gt 3 ]; then usage; fi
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

# The release key. Running plugins install only what it signed, so its secret half must never be
# committed: a key inside the repository that git would not ignore is refused.
[ -n "$key" ] || fail "no --key: a release must be signed with the release's minisign secret key" \
                      "(see README \"Signing releases\")"
[ -f "$key" ] || fail "--key $key: no such file"
key_folder=$(cd "$(dirname "$key")" && pwd)
if [[ $key_folder/ == "$root"/* ]] && ! git -C "$root" check-ignore -q "$key_folder/$(basename "$key")"; then
  fail "--key $key lies inside the repository where git would commit it: keep the secret key elsewhere"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
minisign -R -s "$key" -p "$work/release.pub" >/dev/null || fail "minisign could not read the key $key"
public_key=$(sed -n 2p "$work/release.pub")
trusted=$public_key
for extra in "${also_trusted[@]}"; do
  if [ -f "$extra" ]; then extra=$(sed -n 2p "$extra"); fi
  [[ $extra =~ ^RW[A-Za-z0-9+/]{54}$ ]] || fail "--also-trust: '$extra' is not a minisign public key"
  trusted+=",$extra"
done

echo "release.sh: version $version (previous $previous), update base $base, allowed origins $origins," \
     "trusted keys $trusted" >&2
"$root/scripts/package.sh" -- -DMORVANE_PLUGIN_VERSION="$version" \
  -DMORVANE_DEFAULT_UPDATE_BASE="$base" -DMORVANE_DEFAULT_ALLOWED_ORIGINS="$origins" \
  -DMORVANE_UPDATE_PUBLIC_KEYS="$trusted"
packages=${DIST_DIR:-$root/build-packages}

rm -rf "$site"
mkdir -p "$site/downloads"
packaged=(downloads/morvane-local-plugin-windows.zip downloads/morvane-local-plugin-linux.zip)
files=()
for file in "${packaged[@]}"; do
  cp "$packages/$(basename "$file")" "$site/$file"
  # The trusted comment says what was signed: running plugins refuse another system's package and
  # any version not newer than their own.
  minisign -S -s "$key" -m "$site/$file" -x "$site/$file.minisig" \
    -t "$(printf 'file:%s\tversion:%s' "$(basename "$file")" "$version")" >/dev/null \
    || fail "minisign could not sign $file"
  minisign -V -p "$work/release.pub" -m "$site/$file" -x "$site/$file.minisig" >/dev/null \
    || fail "the signature of $file does not verify"
  files+=("$file" "$file.minisig")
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
