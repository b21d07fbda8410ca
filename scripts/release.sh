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
#   site/release.json    version, commit, update base, allowed origins, trusted keys, and per
#                        file its path, size and SHA-256
#
# Usage: scripts/release.sh --key FILE [--also-trust KEY]... [--previous VERSION] [--site DIR]
#                           (--windows-cert FILE --windows-key KEY [--windows-pkcs11-module FILE]
#                            [--windows-password-file FILE] [--windows-timestamp URL]
#                            | --unsigned-windows)
#                           VERSION BASE ORIGINS
#   VERSION   the new version: letters, digits and . _ + - only
#   BASE      the default update base built in (an https origin)
#   ORIGINS   the web pages that may call the plugin: comma-separated origins, such as
#             https://hub.example.com; "*" (every page, which could then read scan results) only
#             when written out
#   --key         the release's minisign secret key (required; minisign asks for its password).
#                 Its public key is built into both packages, and each package is signed with it:
#                 trusted comment "file:<package file name>	version:<VERSION>", checked with
#                 minisign -V before the script ends
#   --also-trust  one more public key the packages trust (a .pub file or its base64 line), for a
#                 key rotation: the release before a new key signs trusts both
#   --previous    the version of the release before; default: the code's default version
#   --site        where to write the site; default: site/ in the repository (replaced)
#   --windows-cert, --windows-key
#                 the Authenticode code-signing certificate (PEM, with its chain) and its key (a
#                 PEM file, or with --windows-pkcs11-module the PKCS#11 URI of a key on a token);
#                 the Windows program is signed before it is zipped, so that the minisign
#                 signature covers the signed program, and checked with osslsigncode verify.
#                 --windows-password-file: the key's password or the token's PIN (otherwise
#                 osslsigncode asks on the terminal)
#   --windows-timestamp  an RFC 3161 time-stamp server, so that the signature stays valid after
#                 the certificate expires
#   --unsigned-windows   release the Windows program without Authenticode (refused otherwise)
#
# Without Authenticode, the same commit released with the same arguments gives the same site byte
# for byte (scripts/package.sh; docs/release.md "Rebuilding a release").
#
# Running plugins compare versions byte by byte, not as numbers, so a version that is not
# byte-wise greater than the previous one would never be offered as an update: it is refused.
set -euo pipefail
export LC_ALL=C   # [[ > ]] compares bytes only in the C locale
root=$(cd "$(dirname "$0")/.." && pwd)
settings=$root/cmake/release-settings.cmake

usage() {
  echo "usage: $0 --key FILE [--also-trust KEY]... [--previous VERSION] [--site DIR]" \
       "(--windows-cert FILE --windows-key KEY [--windows-pkcs11-module FILE]" \
       "[--windows-password-file FILE] [--windows-timestamp URL] | --unsigned-windows)" \
       "VERSION BASE ORIGINS" >&2
  exit 2
}
fail() { echo "release.sh: $*" >&2; exit 1; }
warn() { echo "release.sh: warning: $*" >&2; }
default_of() {   # the default of a cache variable in cmake/release-settings.cmake
  sed -n "s/^set($1 \"\\([^\"]*\\)\" CACHE.*/\\1/p" "$settings"
}

previous=$(default_of MORVANE_PLUGIN_VERSION)
site=$root/site
key=
also_trusted=()
windows_signing=()
windows_cert='' windows_key='' windows_pkcs11_module='' unsigned_windows=''
arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    --key) [ $# -ge 2 ] || usage; key=$2; shift 2 ;;
    --also-trust) [ $# -ge 2 ] || usage; also_trusted+=("$2"); shift 2 ;;
    --previous) [ $# -ge 2 ] || usage; previous=$2; shift 2 ;;
    --site) [ $# -ge 2 ] || usage; site=$2; shift 2 ;;
    --windows-cert) [ $# -ge 2 ] || usage; windows_cert=$2; windows_signing+=("$1" "$2"); shift 2 ;;
    --windows-key) [ $# -ge 2 ] || usage; windows_key=$2; windows_signing+=("$1" "$2"); shift 2 ;;
    --windows-pkcs11-module) [ $# -ge 2 ] || usage; windows_pkcs11_module=$2
      windows_signing+=("$1" "$2"); shift 2 ;;
    --windows-timestamp|--windows-password-file) [ $# -ge 2 ] || usage
      windows_signing+=("$1" "$2"); shift 2 ;;
    --unsigned-windows) unsigned_windows=yes; shift ;;
    -*) usage ;;
    *) arguments+=("$1"); shift ;;
  esac
done
if [ ${#arguments[@]} -lt 1 ] || [ ${#arguments[@]} -gt 3 ]; then usage; fi
version=${arguments[0]}
base=${arguments[1]:-}
origins=${arguments[2]:-}

[[ $version =~ ^[0-9A-Za-z._+-]+$ ]] \
  || fail "version '$version' may hold only letters, digits and . _ + -"
[ -n "$previous" ] || fail "no previous version: give --previous VERSION"
if ! [[ $version > $previous ]]; then
  fail "version $version is not greater than the previous release $previous when compared byte" \
       "by byte, as running plugins compare them (2026.06.14.10 sorts before 2026.06.14.8): a" \
       "plugin of $previous would never update to it. Choose a version that sorts after it, such" \
       "as $previous.1"
fi

# The pages that may call the plugin are named: built for every page, any site the user visits
# while the plugin runs could list the user's .txt files with excerpts and read the working
# folder's path, which holds the user's name.
if [ -z "$base" ] || [ -z "$origins" ]; then
  fail "give the default update base and the web pages that may call the plugin:" \
       "$0 ... $version https://updates.example.com https://hub.example.com (ORIGINS is" \
       "comma-separated; '*' lets every page call it)"
fi
[[ $base =~ ^https://[^/?#]+/?$ ]] || fail "BASE '$base' is not an https origin, such as https://updates.example.com"
origin_pattern='https?://[^/,* ]+'
[[ $origins == '*' || $origins =~ ^$origin_pattern(,$origin_pattern)*$ ]] \
  || fail "ORIGINS '$origins' is neither '*' nor comma-separated origins without paths or spaces," \
          "such as https://hub.example.com,http://127.0.0.1:3000"
if [ "$origins" = '*' ]; then
  warn "ORIGINS '*' lets every web page call the plugin: any site the user visits while it runs" \
       "could list the user's .txt files with excerpts and read the working folder's path (the" \
       "user's name). Name the hub's origin instead unless every page is meant"
fi

# Authenticode. Without it, Windows treats the program as coming from an unknown publisher.
unsigned_means='On Windows 11 with Smart App Control on, an unsigned program downloaded from the
internet does not start at all, and there is no "run anyway"; elsewhere SmartScreen shows
"Windows protected your PC" before its first start, and antivirus programs look harder at an
unsigned program that replaces itself'
unsigned_means=${unsigned_means//$'\n'/ }
if [ -n "$unsigned_windows" ]; then
  [ ${#windows_signing[@]} -eq 0 ] || fail "--unsigned-windows and the --windows-* signing options exclude each other"
  warn "the Windows program is released without an Authenticode signature. $unsigned_means."
else
  [ -n "$windows_cert" ] || fail "no --windows-cert: the Windows program would carry no" \
    "Authenticode signature. $unsigned_means. Sign it with --windows-cert FILE --windows-key" \
    "KEY (docs/release.md \"Signing the Windows program\"), or give --unsigned-windows to release" \
    "it unsigned all the same"
  [ -n "$windows_key" ] || fail "--windows-cert needs --windows-key: its key, a PEM file or a PKCS#11 URI"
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

# What anyone needs to build the release again: the commit, and the time its packages carry.
commit=$(git -C "$root" rev-parse HEAD) || fail "$root is not a git checkout: a release is made from one"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  warn "the checkout has changes that are not committed: the release is not that of commit $commit" \
       "and cannot be built again from it"
fi
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)

packages_needed=(osslsigncode unzip)
[ -z "$windows_pkcs11_module" ] || packages_needed+=(libengine-pkcs11-openssl)
"$root/scripts/install-deps.sh" "${packages_needed[@]}" >&2

echo "release.sh: version $version (previous $previous) of commit $commit, update base $base," \
     "allowed origins $origins, trusted keys $trusted" >&2
"$root/scripts/package.sh" "${windows_signing[@]}" -- -DMORVANE_PLUGIN_VERSION="$version" \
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

# The signed program is the one in the zip. Checked against this machine's trusted roots first;
# a certificate that leads to none of them (a test certificate) is named so.
if [ -n "$windows_cert" ]; then
  signed=$work/morvane-local-plugin.exe
  unzip -p "$site/downloads/morvane-local-plugin-windows.zip" \
    MorvaneLocalPlugin-Windows/morvane-local-plugin.exe > "$signed"
  system_roots=/etc/ssl/certs/ca-certificates.crt
  cat "$system_roots" "$windows_cert" > "$work/roots.pem"
  if osslsigncode verify -CAfile "$system_roots" -TSA-CAfile "$system_roots" -in "$signed" \
       > "$work/verify.log" 2>&1; then
    echo "release.sh: the Windows program's Authenticode signature verifies" >&2
  elif osslsigncode verify -CAfile "$work/roots.pem" -TSA-CAfile "$work/roots.pem" -in "$signed" \
         > "$work/verify.log" 2>&1; then
    warn "the Windows program's Authenticode signature verifies only against the certificates of" \
         "$windows_cert itself: its certificate leads to no root this machine trusts (a test" \
         "certificate?), and Windows will treat the program as unsigned. $unsigned_means"
  else
    tail -20 "$work/verify.log" >&2
    fail "the Windows program's Authenticode signature does not verify"
  fi
fi

(cd "$site" && sha256sum "${files[@]}" > SHA256SUMS)
/usr/bin/python3 - "$site" "$version" "$commit" "$base" "$origins" "$trusted" "${files[@]}" <<'PYTHON'
import hashlib, json, os, sys
site, version, commit, base, origins, trusted, files = (*sys.argv[1:7], sys.argv[7:])
entries = []
for name in files:
    with open(os.path.join(site, name), "rb") as package:
        data = package.read()
    entries.append({"name": name, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()})
release = {"version": version, "commit": commit, "update_base": base,
           "allowed_origins": origins.split(","), "trusted_keys": trusted.split(","),
           "files": entries}
with open(os.path.join(site, "release.json"), "w", encoding="utf-8") as out:
    json.dump(release, out, indent=2)
    out.write("\n")
PYTHON
echo "release.sh: the update site of $version is in $site:" >&2
(cd "$site" && find . -type f | sort | sed 's|^\./|  |') >&2
