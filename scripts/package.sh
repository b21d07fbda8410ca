#!/usr/bin/env bash
# Builds the release packages of both platforms into build-packages/ (or $DIST_DIR):
#
#   MorvaneLocalPlugin-Windows/            morvane-local-plugin.exe, start-windows.bat
#   morvane-local-plugin-windows.zip       that folder at its top
#   MorvaneLocalPlugin-Linux/              morvane-local-plugin, start-linux.sh
#   morvane-local-plugin-linux.zip         that folder at its top
#
# Each zip is both what a user downloads and unzips and what the update endpoint fetches from
# <base>/downloads/. Usage: scripts/package.sh [windows|linux]... [-- cmake arguments], for
# example -- -DMORVANE_DEFAULT_UPDATE_BASE=https://updates.example.com (the release settings are
# in cmake/release-settings.cmake; scripts/release.sh sets them all). Without a platform, both.
# Each package is built with exactly the arguments given: settings of an earlier run are not kept.
# The Linux program is linked statically but for the C library (-DMORVANE_STATIC_LINUX=ON, with
# the libraries of scripts/linux-static-deps.sh), and the build checks that it is.
# MORVANE_WINDOWS_EXE / MORVANE_LINUX_BINARY package a program that is already built instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=${DIST_DIR:-$root/build-packages}

platforms=()
while [ $# -gt 0 ]; do
  case $1 in
    windows|linux) platforms+=("$1"); shift ;;
    --) shift; break ;;
    *) echo "usage: $0 [windows|linux]... [-- cmake arguments]" >&2; exit 2 ;;
  esac
done
[ ${#platforms[@]} -gt 0 ] || platforms=(windows linux)
cmake_arguments=(-DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF "$@")

# folder name, program file, program to copy, strip tool, start script
assemble() {
  local folder=$1 program=$2 built=$3 strip_tool=$4 start=$5
  rm -rf "${dist:?}/${folder:?}" "${dist:?}/${6:?}"
  mkdir -p "$dist/$folder"
  cp "$built" "$dist/$folder/$program"
  "$strip_tool" "$dist/$folder/$program"
  chmod 0755 "$dist/$folder/$program"
  if [[ $start == *.bat ]]; then
    sed 's/\r*$/\r/' "$root/packaging/$start" > "$dist/$folder/$start"   # CRLF for cmd
    chmod 0644 "$dist/$folder/$start"
  else
    cp "$root/packaging/$start" "$dist/$folder/$start"
    chmod 0755 "$dist/$folder/$start"
  fi
  # -X: no extra Unix timestamps or owners; the entries keep their Unix modes.
  (cd "$dist" && zip -qrX "$6" "$folder")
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
