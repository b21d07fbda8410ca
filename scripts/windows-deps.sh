#!/usr/bin/env bash
# Makes sure that everything the Windows cross build needs is on this machine, and prints the prefix
# of the cross-built static libraries on standard output (progress goes to standard error).
#
# - Installs the missing Debian packages: the MinGW-w64 compiler, Wine, and the tools that the
#   library builds need.
# - Builds RE2, libzip (with MinGW's zlib), curl (Schannel) and GoogleTest for Windows x86-64 from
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
# Packages.
packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  cmake ninja-build dpkg-dev perl python3 python3-six unicode-data
  libboost1.81-dev googletest wine wine64 zip unzip
)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  say "installing ${missing[*]}"
  "${sudo_prefix[@]}" apt-get update -qq >&2
  # --no-upgrade: naming a package that is already there must not upgrade it.
  "${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends --no-upgrade "${missing[@]}" >&2
fi

# ---------------------------------------------------------------------------------------------
# Cache key: toolchain file, this script, and the versions of compiler, zlib, GoogleTest, Boost and
# of the three libraries whose sources are fetched (their candidate versions in the apt lists).
key=$( {
  sha256sum "$toolchain" "$0" | cut -d' ' -f1
  dpkg-query -W gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev \
    googletest libboost1.81-dev
  apt-cache policy libre2-9 libzip4 libcurl4 2>/dev/null | grep -E '^[a-z0-9]|Candidate'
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
/usr/bin/python3 - "$work/apt/sources/morvane-src.sources" <<'PYTHON'
import glob, re, sys

def codename():
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    return ""

release = codename()
def ours(suite):
    return suite == release or suite.startswith(release + "-")

stanzas = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for block in re.split(r"\n\s*\n", text):
        fields, last = {}, None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and last:
                fields[last] += "\n" + line
                continue
            name, _, value = line.partition(":")
            last = name.strip().lower()
            fields[last] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes") == "no":
            continue
        suites = [s for s in fields.get("suites", "").split() if ours(s)]
        if suites and fields.get("uris"):
            stanzas.append((fields["uris"], suites, fields.get("components", "main"),
                            fields.get("signed-by", "")))

one_line = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
for path in one_line:
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError:
        continue
    for line in lines:
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if not m or not ours(m.group(3)):
            continue
        signed = ""
        for option in (m.group(1) or "").split():
            if option.startswith("signed-by="):
                signed = option.split("=", 1)[1]
        stanzas.append((m.group(2), [m.group(3)], m.group(4), signed))

if not stanzas:
    sys.exit("no apt source for release '%s' found" % release)
with open(sys.argv[1], "w", encoding="utf-8") as out:
    for uris, suites, components, signed in stanzas:
        out.write("Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n" % (uris, " ".join(suites), components))
        if signed:
            out.write("Signed-By: %s\n" % signed)
        out.write("\n")
PYTHON

apt_private=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/sources"
             -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache::pkgcache=
             -o Dir::Cache::srcpkgcache= -o APT::Sandbox::User=root)
say "fetching the source packages of re2, libzip and curl"
apt-get "${apt_private[@]}" update -qq >&2
(cd "$work/src" && apt-get "${apt_private[@]}" source --download-only -qq re2 libzip curl >&2 \
   && for dsc in *.dsc; do dpkg-source -x "$dsc" >/dev/null 2>&1; done)
re2_src=$(echo "$work"/src/re2-*/)
zip_src=$(echo "$work"/src/libzip-*/)
curl_src=$(echo "$work"/src/curl-*/)

# ---------------------------------------------------------------------------------------------
# Static cross builds, installed into the prefix.
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DWINDEPS="$prefix" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev)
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
build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# Boost headers only, next to the libraries' headers, which are all Windows ones.
ln -sfn /usr/include/boost "$prefix/include/boost"

(cd "$work/src" && ls -1 *.dsc) > "$prefix/sources.txt"
touch "$prefix/.complete"
say "built the libraries into $prefix"
echo "$prefix"
