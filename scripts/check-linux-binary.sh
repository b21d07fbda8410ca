#!/usr/bin/env bash
# Checks that a Linux program needs nothing of the machine it runs on but the C library:
#   scripts/check-linux-binary.sh PROGRAM [NEWEST-GLIBC]
# Fails when the program names a shared library other than glibc's own (libc, libm, the dynamic
# loader, and the libraries glibc 2.34 folded into libc), or, with NEWEST-GLIBC (such as 2.34),
# when it needs a glibc symbol version newer than that. Prints the newest version it needs.
set -euo pipefail
program=$1
floor=${2:-}

glibc_parts='^(libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|ld-linux-aarch64\.so\.1|libpthread\.so\.0|libdl\.so\.2|librt\.so\.1)$'
needed=$(LC_ALL=C readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
foreign=$(grep -vE "$glibc_parts" <<<"$needed" || true)
if [ -n "$foreign" ]; then
  echo "check-linux-binary: $program needs shared libraries besides the C library:" >&2
  echo "$foreign" >&2
  exit 1
fi

newest=$(LC_ALL=C objdump -T "$program" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' \
         | sort -u -V | tail -1)
if [ -n "$floor" ] && [ "$(printf '%s\n%s\n' "$floor" "$newest" | sort -V | tail -1)" != "$floor" ]; then
  echo "check-linux-binary: $program needs glibc $newest, newer than the promised $floor:" >&2
  LC_ALL=C objdump -T "$program" | grep "GLIBC_$newest" >&2
  exit 1
fi
echo "check-linux-binary: $program needs only $(tr '\n' ' ' <<<"$needed")(glibc $newest or later)" >&2
