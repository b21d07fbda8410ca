#!/usr/bin/env bash
# Makes sure that everything the static Linux package build needs is on this machine, and prints
# the prefix of the static libraries that Debian does not ship as archives on standard output
# (progress goes to standard error).
#
# The package links RE2, libzip, zlib, libcurl with OpenSSL and the C++ runtime statically, so
# that it needs nothing but the C library of the machine it runs on:
# - RE2, zlib, OpenSSL and libsodium: Debian's own static archives (libre2-dev, zlib1g-dev,
#   libssl-dev, libsodium-dev).
# - libzip and curl: Debian ships no libzip.a, and its libcurl.a needs Kerberos, LDAP, nghttp2,
#   libidn2 and more, which have no static archives. Both are built here from Debian's own source
#   packages, once: libzip with zlib only, curl for HTTP(S) only on OpenSSL. The result is cached
#   outside the repository in $MORVANE_LINUX_STATIC_CACHE/<key> (default
#   /var/cache/morvane-linux-static). The key covers this script, the deb-src helper and the
#   versions of the compiler and the packages involved, so any change rebuilds; a missing cache
#   is simply built again.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 LC_ALL=C.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${MORVANE_LINUX_STATIC_CACHE:-/var/cache/morvane-linux-static}
jobs=${JOBS:-$(nproc)}
started=$SECONDS
say() { echo "linux-static-deps [$((SECONDS - started)) s]: $*" >&2; }

# The development build's packages, and what the source builds need besides.
"$root/scripts/install-deps.sh" libssl-dev dpkg-dev python3 >&2

# ---------------------------------------------------------------------------------------------
# Cache key: this script, the deb-src helper, the compiler and static archives it links with, and
# the candidate versions of the two source packages in the apt lists.
key=$( {
  sha256sum "$0" "$root/scripts/deb-src-entries.py" | cut -d' ' -f1
  dpkg-query -W gcc g++ libc6-dev libssl-dev zlib1g-dev libre2-dev cmake
  apt-cache policy libzip4 libcurl4 2>/dev/null | grep -E '^[a-z0-9]|Candidate'
} | sha256sum | cut -c1-16)
prefix=$cache_root/$key

sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
"${sudo_prefix[@]}" mkdir -p "$cache_root"
"${sudo_prefix[@]}" chown "$(id -u):$(id -g)" "$cache_root"
exec 9>"$cache_root/.lock"
flock 9    # a second build on the same machine waits for the first one and then uses its result

if [ -f "$prefix/.complete" ]; then
  say "cached libraries in $prefix"
  echo "$prefix"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Debian source packages, through a private source list and lists folder.
work=$cache_root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/src"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$root/scripts/deb-src-entries.py" "$work/apt/sources/morvane-src.sources"
apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources"
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::pkgcache=
             -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
say "fetching the source packages of libzip and curl"
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work/src" && apt-get "${apt_private[@]}" source --download-only -qq libzip curl >&2 \
   && for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null 2>&1; done)
zip_src=$(echo "$work"/src/libzip-*/)
curl_src=$(echo "$work"/src/curl-*/)

# ---------------------------------------------------------------------------------------------
# Static builds, installed into the prefix. Position-independent, so that the program stays PIE.
# The source paths that assertions and error messages record are written relative to the work
# folder, so that the libraries, and the program linked with them, do not depend on where the
# cache lives: a release rebuilt elsewhere is then the same byte for byte.
path_map=-ffile-prefix-map=$work/=
common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
        -DCMAKE_C_FLAGS="$path_map" -DCMAKE_CXX_FLAGS="$path_map"
        -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DZLIB_USE_STATIC_LIBS=ON -DOPENSSL_USE_STATIC_LIBS=ON -Wno-dev)
build() {
  local name=$1 src=$2
  shift 2
  say "building $name"
  local log=$work/$name.log
  if ! { cmake -S "$src" -B "$work/build-$name" "${common[@]}" "$@" \
         && cmake --build "$work/build-$name" -j "$jobs" \
         && cmake --install "$work/build-$name"; } >"$log" 2>&1; then
    tail -40 "$log" >&2
    exit 1
  fi
}

# HAVE_ARC4RANDOM=OFF: glibc has arc4random only since 2.36; libzip then reads /dev/urandom.
build libzip "$zip_src" -DHAVE_ARC4RANDOM=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
# No CA bundle path is baked in: the bundle differs between distributions, so the program looks
# for it when it runs (src/platform/certificate_bundle*). Should none be found, OpenSSL's own
# default locations are tried (CA_FALLBACK); verification is never switched off.
build curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_OPENSSL=ON \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=ON -DHTTP_ONLY=ON \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBSSH2=OFF \
  -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF \
  -DENABLE_ARES=OFF -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON

(cd "$work/src" && ls -1 -- *.dsc) > "$prefix/sources.txt"
touch "$prefix/.complete"
say "built the libraries into $prefix"
echo "$prefix"
