#!/bin/sh
# Compares the dynamic symbols that a library defines with the expected list, both ways.
# Usage: check_exports.sh LIBRARY EXPECTED_NAMES_FILE
set -eu
library=$1
expected=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm -D --defined-only -P "$library" | awk '{print $1}' | sed 's/@.*//' | sort -u >"$work/actual"
grep -v '^$' "$expected" | sort -u >"$work/expected"
missing=$(comm -13 "$work/actual" "$work/expected")
extra=$(comm -23 "$work/actual" "$work/expected")
status=0
if [ -n "$missing" ]; then
  echo "Listed but not exported:"; echo "$missing"; status=1
fi
if [ -n "$extra" ]; then
  echo "Exported but not listed:"; echo "$extra"; status=1
fi
[ $status -eq 0 ] && echo "$(wc -l <"$work/expected") names exported as listed"
exit $status
