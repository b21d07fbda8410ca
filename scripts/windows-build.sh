#!/usr/bin/env bash
# Cross-builds the service for Windows x86-64 into build-win/ (or $WIN_BUILD_DIR), fully static,
# with its tests unless -DMORVANE_BUILD_TESTS=OFF is passed. Extra arguments go to cmake.
# The dependencies come from scripts/windows-deps.sh (built once, then cached). Afterwards the
# program is checked to import system DLLs only, so that it runs from its folder on any Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WIN_BUILD_DIR:-$root/build-win}
windeps=$("$root/scripts/windows-deps.sh")

# Test discovery runs the test programs under Wine during the build.
if [[ " $* " != *" -DMORVANE_BUILD_TESTS=OFF "* ]]; then
  source "$root/scripts/windows-wine.sh"
  wine_up
  trap wine_down EXIT
fi

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DWINDEPS="$windeps" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

# The DLLs that every Windows 10 or later has. Anything else (libstdc++-6.dll, libwinpthread-1.dll,
# zlib1.dll, ...) would have to ship beside the program, and the package does not hold it.
system_dlls='^(KERNEL32|msvcrt|WS2_32|MSWSOCK|ADVAPI32|CRYPT32|bcrypt|Normaliz|SHELL32|USER32|WLDAP32|Secur32|WINMM|IPHLPAPI|ole32|api-ms-win-.*)\.dll$'
exe=$build_dir/morvane-local-plugin.exe
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
foreign=$(grep -viE "$system_dlls" <<<"$imports" || true)
if [ -n "$foreign" ]; then
  echo "windows-build: $exe imports DLLs that Windows does not provide:" >&2
  echo "$foreign" >&2
  exit 1
fi
echo "windows-build: $exe imports only system DLLs: $(tr '\n' ' ' <<<"$imports")" >&2
