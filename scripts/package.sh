#!/usr/bin/env bash
# Builds the release packages of both platforms into build-packages/ (or $DIST_DIR):
#
#   MorvaneLocalPlugin-Windows/            morvane-local-plugin.exe, start-windows.bat
#   morvane-local-plugin-windows.zip       that folder at its top
#   MorvaneLocalPlugin-Linux/              morvane-local-plugin, start-linux.sh
#   morvane-local-plugin-linux.zip         that folder at its top
#
# Each zip is both what a user downloads and unzips and what the update endpoint fetches from
# <base>/downloads/. Usage:
#
#   scripts/package.sh [windows|linux]... [--windows-cert FILE --windows-key KEY
#                      [--windows-pkcs11-module FILE] [--windows-password-file FILE]
#                      [--windows-timestamp URL]] [-- cmake arguments]
#
# for example -- -DMORVANE_DEFAULT_UPDATE_BASE=https://updates.example.com (the release settings
# are in cmake/release-settings.cmake; scripts/release.sh sets them all). Without a platform, both.
# Each package is built with exactly the arguments given: settings of an earlier run are not kept.
# The Linux program is linked statically but for the C library (-DMORVANE_STATIC_LINUX=ON, with
# the libraries of scripts/linux-static-deps.sh), and the build checks that it is.
# MORVANE_WINDOWS_EXE / MORVANE_LINUX_BINARY package a program that is already built instead.
#
# With --windows-cert, the Windows program is signed with Authenticode (osslsigncode) after it is
# stripped and before it is zipped: FILE is the PEM certificate with its chain, KEY its PEM key,
# or, with --windows-pkcs11-module (the token's PKCS#11 library), the key's PKCS#11 URI;
# --windows-password-file holds the key's password or the token's PIN (otherwise osslsigncode
# asks for it on the terminal when it needs one); --windows-timestamp names an RFC 3161
# time-stamp server. See docs/release.md.
#
# The packages are reproducible: the same commit packaged with the same arguments gives the same
# zips byte for byte, wherever the checkout lies and whenever it runs, as long as the Windows
# program is not signed (a signature records its time). Each entry carries the time of the commit
# (SOURCE_DATE_EPOCH, taken from git when unset) and a fixed mode, in a fixed order; the programs
# are built with -DMORVANE_REPRODUCIBLE=ON (cmake/reproducible.cmake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${DIST_DIR:-$root/build-packages}

usage() {
  echo "usage: $0 [windows|linux]... [--windows-cert FILE --windows-key KEY" \
       "[--windows-pkcs11-module FILE] [--windows-password-file FILE] [--windows-timestamp URL]]" \
       "[-- cmake arguments]" >&2
  exit 2
}
fail() { echo "package.sh: $*" >&2; exit 1; }

platforms=()
windows_cert='' windows_key='' windows_pkcs11_module='' windows_password_file='' windows_timestamp=''
while [ $# -gt 0 ]; do
  case $1 in
    windows|linux) platforms+=("$1"); shift ;;
    --windows-cert) [ $# -ge 2 ] || usage; windows_cert=$2; shift 2 ;;
    --windows-key) [ $# -ge 2 ] || usage; windows_key=$2; shift 2 ;;
    --windows-pkcs11-module) [ $# -ge 2 ] || usage; windows_pkcs11_module=$2; shift 2 ;;
    --windows-password-file) [ $# -ge 2 ] || usage; windows_password_file=$2; shift 2 ;;
    --windows-timestamp) [ $# -ge 2 ] || usage; windows_timestamp=$2; shift 2 ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ ${#platforms[@]} -gt 0 ] || platforms=(windows linux)
if [ -n "$windows_cert$windows_key$windows_pkcs11_module$windows_password_file$windows_timestamp" ]; then
  if [ -z "$windows_cert" ] || [ -z "$windows_key" ]; then
    fail "signing the Windows program needs both --windows-cert and --windows-key"
  fi
  [ -f "$windows_cert" ] || fail "--windows-cert $windows_cert: no such file"
  if [ -n "$windows_pkcs11_module" ]; then
    [ -f "$windows_pkcs11_module" ] || fail "--windows-pkcs11-module $windows_pkcs11_module: no such file"
    [[ $windows_key == pkcs11:* ]] \
      || fail "--windows-key $windows_key: with --windows-pkcs11-module the key is a PKCS#11 URI (pkcs11:...)"
  else
    [ -f "$windows_key" ] || fail "--windows-key $windows_key: no such file"
  fi
  [ -z "$windows_password_file" ] || [ -f "$windows_password_file" ] \
    || fail "--windows-password-file $windows_password_file: no such file"
  command -v osslsigncode >/dev/null || fail "osslsigncode is missing (Debian package osslsigncode)"
fi

# The time every zip entry carries: that of the commit, so that a package made again later is
# the same. In UTC, because a zip entry records a local time.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}
cmake_arguments=(-DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_REPRODUCIBLE=ON "$@")

# Signs the Windows program in place with Authenticode, over SHA-256.
authenticode_sign() {
  local program=$1
  local options=(-h sha256 -n "Morvane Local Plugin" -certs "$windows_cert" -key "$windows_key")
  [ -z "$windows_pkcs11_module" ] || options+=(-pkcs11module "$windows_pkcs11_module")
  if [ -n "$windows_password_file" ]; then
    options+=(-readpass "$windows_password_file")
  elif [ -n "$windows_pkcs11_module" ]; then
    options+=(-askpass)   # a token always wants its PIN; a PEM key's password OpenSSL asks for
  fi
  [ -z "$windows_timestamp" ] || options+=(-ts "$windows_timestamp")
  rm -f "$program.signed"
  if ! osslsigncode sign "${options[@]}" -in "$program" -out "$program.signed" > "$program.log" 2>&1; then
    cat "$program.log" >&2
    rm -f "$program.log" "$program.signed"
    fail "osslsigncode could not sign $program"
  fi
  rm -f "$program.log"
  mv "$program.signed" "$program"
  chmod 0755 "$program"
}

# folder name, program file, program to copy, strip tool, start script, zip
assemble() {
  local folder=$1 program=$2 built=$3 strip_tool=$4 start=$5
  rm -rf "${dist:?}/${folder:?}" "${dist:?}/${6:?}"
  mkdir -p "$dist/$folder"
  chmod 0755 "$dist/$folder"   # whatever the umask
  cp "$built" "$dist/$folder/$program"
  # The Windows linker leaves the header's time empty (cmake/reproducible.cmake); strip then
  # writes SOURCE_DATE_EPOCH there, the commit's time, rather than the current one.
  "$strip_tool" "$dist/$folder/$program"
  chmod 0755 "$dist/$folder/$program"
  if [[ $program == *.exe ]] && [ -n "$windows_cert" ]; then
    authenticode_sign "$dist/$folder/$program"
  fi
  if [[ $start == *.bat ]]; then
    sed 's/\r*$/\r/' "$root/packaging/$start" > "$dist/$folder/$start"   # CRLF for cmd
    chmod 0644 "$dist/$folder/$start"
  else
    cp "$root/packaging/$start" "$dist/$folder/$start"
    chmod 0755 "$dist/$folder/$start"
  fi
  # A name the Windows plugin could not give a file is refused here, as the plugin refuses it when
  # it unpacks (zip_entry.h, isWindowsFileName): never dropped or changed on the way.
  if [[ $program == *.exe ]]; then
    local bad
    bad=$(cd "$dist" && find "$folder" | { LC_ALL=C grep -Ei \
      '[<>:"|?*[:cntrl:]]|[. ](/|$)|(^|/)(con|prn|aux|nul|com[1-9]|lpt[1-9])(\.[^/]*)?(/|$)' || true; })
    if [ -n "$bad" ]; then
      echo "package.sh: names Windows cannot give a file: $bad" >&2
      exit 1
    fi
  fi
  # The folder first, then its files by name; every entry dated at the commit. -X: no extra
  # Unix timestamps or owners; the entries keep their Unix modes.
  local entries=("$folder/")
  mapfile -t -O 1 entries < <(cd "$dist" && find "$folder" -type f | LC_ALL=C sort)
  (cd "$dist" && touch -d "@$SOURCE_DATE_EPOCH" "${entries[@]}" \
     && TZ=UTC zip -qX "$6" "${entries[@]}")
  echo "package.sh: $dist/$6" >&2
}

mkdir -p "$dist"
for platform in "${platforms[@]}"; do
  case $platform in
    windows)
      exe=${MORVANE_WINDOWS_EXE:-}
      if [ -z "$exe" ]; then
        rm -f "$root/build-win-release/CMakeCache.txt"
        WIN_BUILD_DIR=$root/build-win-release "$root/scripts/windows-build.sh" "${cmake_arguments[@]}"
        exe=$root/build-win-release/morvane-local-plugin.exe
      fi
      assemble MorvaneLocalPlugin-Windows morvane-local-plugin.exe "$exe" \
        x86_64-w64-mingw32-strip start-windows.bat morvane-local-plugin-windows.zip
      ;;
    linux)
      binary=${MORVANE_LINUX_BINARY:-}
      if [ -z "$binary" ]; then
        static_deps=$("$root/scripts/linux-static-deps.sh")
        rm -f "$root/build-release/CMakeCache.txt"
        BUILD_DIR=$root/build-release "$root/scripts/build.sh" -DMORVANE_STATIC_LINUX=ON \
          -DMORVANE_LINUX_STATIC_DEPS="$static_deps" "${cmake_arguments[@]}"
        binary=$root/build-release/morvane-local-plugin
      fi
      assemble MorvaneLocalPlugin-Linux morvane-local-plugin "$binary" strip start-linux.sh \
        morvane-local-plugin-linux.zip
      ;;
  esac
done
