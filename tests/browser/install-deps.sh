#!/usr/bin/env bash
# Installs what the browser test needs, and only what is missing: Debian's Chromium, a font with
# Chinese glyphs (so that the page's screenshot shows its text), and this folder's npm packages
# (playwright-core, which drives the installed Chromium and never downloads a browser of its own).
# Needs Node.js 20 and npm. Works as root or through sudo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(chromium fonts-wqy-microhei)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_prefix=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_prefix=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo_prefix[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq \
    --no-install-recommends --no-upgrade "${missing[@]}"
fi

cd "$here"
if ! npm ls --silent >/dev/null 2>&1; then
  echo "Installing the browser test's npm packages"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
