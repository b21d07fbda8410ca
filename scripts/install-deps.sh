#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing the service need, and only
# those that are missing. Works as root or through sudo.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libboost1.81-dev          # Beast and Asio (header-only)
  libcurl4-openssl-dev      # update download, URL parsing
  libre2-dev                # regular expressions
  libzip-dev zlib1g-dev     # update package extraction
  libsodium-dev             # update signature check
  libgtest-dev libgmock-dev googletest
  python3 openssl zip ca-certificates   # end-to-end tests
  minisign                  # test key pairs and signed test packages
  clang-tidy shellcheck     # scripts/check-tidy.sh, scripts/check-shell.sh
)
packages+=("$@")   # what a caller needs besides (fuzz/run.sh: clang and libFuzzer)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_prefix=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_prefix=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_prefix[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends \
  --no-upgrade "${missing[@]}"
