#!/usr/bin/env bash
# Checks that every LOAD segment of each shared library given is aligned for 16 KB memory pages
# (Align >= 0x4000), as Android 15's 16 KB-page devices need of the library the app loads.
#   bash tools/check-page-size.sh build/dev/lib/libtattoo_studio_native.so [more.so ...]
# Exit status 0 when every library passes, 1 when one does not, 2 on a usage or reading error.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: bash tools/check-page-size.sh LIBRARY.so [...]" >&2
  exit 2
fi
readelf="${READELF:-readelf}"  # any binutils readelf reads every ELF machine's headers
status=0
for lib in "$@"; do
  if ! headers="$("$readelf" -lW "$lib" 2>&1)"; then
    echo "$lib: cannot read its program headers: $headers" >&2
    exit 2
  fi
  # The last field of a LOAD line is its alignment, in hexadecimal.
  aligns="$(awk '$1 == "LOAD" { print $NF }' <<<"$headers")"
  if [ -z "$aligns" ]; then
    echo "$lib: no LOAD segment" >&2
    exit 2
  fi
  small=0
  while read -r align; do
    [ $((align)) -ge $((0x4000)) ] || small=$((small + 1))
  done <<<"$aligns"
  count="$(wc -l <<<"$aligns")"
  if [ "$small" -eq 0 ]; then
    echo "$lib: $count LOAD segments, each aligned to 16 KB or more ($(tr '\n' ' ' <<<"$aligns"| sed 's/ $//'))"
  else
    echo "$lib: $small of $count LOAD segments aligned below 16 KB ($(tr '\n' ' ' <<<"$aligns" | sed 's/ $//'))" >&2
    status=1
  fi
done
exit "$status"
