#!/usr/bin/env bash
# Makes sure that everything the Windows cross build needs is on this machine, and prints the prefix
# of the cross-built static libraries on standard output (progress goes to standard error).
#
# - Installs the missing Debian packages: the MinGW-w64 compiler, Wine, and the tools that the
#   library builds need.
# - Builds RE2, libzip (with MinGW's zlib), curl (Schannel), libsodium and GoogleTest for Windows
#   x86-64 from
#   Debian's own source packages, once. The result is cached outside the repository in
#   $MORVANE_WINDEPS_CACHE/<key> (default /var/cache/morvane-windeps). The key covers the toolchain
#   file, this script and the versions of the packages involved, so any change rebuilds; a missing
#   cache is simply built again.
# - Boost is header-only: the prefix gets a link to /usr/include/boost, so that the cross build
#   finds Boost without ever putting glibc's /usr/include on its include path.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 LC_ALL=C.UTF-8

root=$(cd "$(dirname "$0")/.." && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
cache_root=${MORVANE_WINDEPS_CACHE:-/var/cache/morvane-windeps}
jobs=${JOBS:-$(nproc)}
started=$SECONDS
say() { echo "windows-deps [$((SECONDS - started)) s]: $*" >&2; }

# ---------------------------------------------------------------------------------------------
# Packages: the development build's, and what the cross build and its tests need besides.
"$root/scripts/install-deps.sh" g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
  dpkg-dev perl python3-six unicode-data autoconf automake libtool wine wine64 unzip >&2
sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)

# ---------------------------------------------------------------------------------------------
# Cache key: toolchain file, this script, and the versions of compiler, zlib, GoogleTest, Boost and
# of the three libraries whose sources are fetched (their candidate versions in the apt lists).
key=$( {
  sha256sum "$toolchain" "$0" "$root/scripts/deb-src-entries.py" | cut -d' ' -f1
  dpkg-query -W gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    googletest libboost1.81-dev
  apt-cache policy libre2-9 libzip4 libcurl4 libsodium23 2>/dev/null | grep -E '^[a-z0-9]|Candidate'
} | sha256sum | cut -c1-16)
prefix=$cache_root/$key

"${sudo_prefix[@]}" mkdir -p "$cache_root"
"${sudo_prefix[@]}" chown "$(id -u):$(id -g)" "$cache_root"
exec 9>"$cache_root/.lock"
flock 9    # a second build of the same machine waits for the first one and then uses its result

if [ -f "$prefix/.complete" ]; then
  say "cached libraries in $prefix"
  echo "$prefix"
  exit 0
fi

# ---------------------------------------------------------------------------------------------
# Debian source packages. A deb-src entry is derived from this machine's own apt sources for its
# release (never written into /etc/apt: the source index lives in a private lists folder).
work=$cache_root/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/sources" "$work/apt/lists/partial" "$work/src"
trap 'rm -rf "$work"' EXIT

say "deriving deb-src entries from the apt sources"
/usr/bin/python3 "$root/scripts/deb-src-entries.py" "$work/apt/sources/morvane-src.sources"

apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources"
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::pkgcache=
             -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
say "fetching the source packages of re2, libzip, curl and libsodium"
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work/src" && apt-get "${apt_private[@]}" source --download-only -qq re2 libzip curl libsodium >&2 \
   && for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null 2>&1; done)
re2_src=$(echo "$work"/src/re2-*/)
zip_src=$(echo "$work"/src/libzip-*/)
curl_src=$(echo "$work"/src/curl-*/)
sodium_src=$(echo "$work"/src/libsodium-*/)

# ---------------------------------------------------------------------------------------------
# Static cross builds, installed into the prefix.
# The source paths that assertions and error messages record are written relative to the work
# folder, so that the libraries, and the program linked with them, do not depend on where the
# cache lives: a release rebuilt elsewhere is then the same byte for byte.
path_map=-ffile-prefix-map=$work/=
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWINDEPS="$prefix" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS="$path_map"
        -DCMAKE_CXX_FLAGS="$path_map" -Wno-dev)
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

# The +dfsg source lacks RE2's generated Unicode tables; generate them from unicode-data. The
# system python3 has six; another python3 earlier in PATH may not.
(cd "$re2_src" && perl re2/make_perl_groups.pl > re2/perl_groups.cc \
   && /usr/bin/python3 re2/make_unicode_casefold.py > re2/unicode_casefold.cc \
   && /usr/bin/python3 re2/make_unicode_groups.py > re2/unicode_groups.cc)
build re2 "$re2_src" -DRE2_BUILD_TESTING=OFF
build libzip "$zip_src" -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
# Without the two "none" settings curl would bake this Linux machine's CA bundle path into the
# library, and Windows would then look there instead of in the system certificate store.
build curl "$curl_src" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON \
  -DCURL_USE_OPENSSL=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DHTTP_ONLY=ON \
  -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON \
  -DENABLE_UNICODE=ON -DENABLE_MANUAL=OFF
# libsodium builds with autotools; Debian's source comes without the generated configure script.
# Static only, so its headers are used with SODIUM_STATIC defined (cmake/dependencies.cmake).
say "building libsodium"
if ! (cd "$sodium_src" && autoreconf -fi && ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
        --disable-shared --enable-static --disable-dependency-tracking \
        CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-gcc-ar-posix CPPFLAGS="$path_map" \
        RANLIB=x86_64-w64-mingw32-gcc-ranlib-posix \
      && make -j "$jobs" && make install) >"$work/libsodium.log" 2>&1; then
  tail -40 "$work/libsodium.log" >&2
  exit 1
fi
build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# Boost headers only, next to the libraries' headers, which are all Windows ones.
ln -sfn /usr/include/boost "$prefix/include/boost"

(cd "$work/src" && ls -1 -- *.dsc) > "$prefix/sources.txt"
touch "$prefix/.complete"
say "built the libraries into $prefix"
echo "$prefix"
