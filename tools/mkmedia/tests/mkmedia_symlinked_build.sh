#!/usr/bin/env bash
# mkmedia_symlinked_build.sh MKMEDIA: run through a symbolic link to the build folder, mkmedia
# collects the same shared libraries of ours as run from the build folder itself: the run-time
# library and the platform's libraries that the catalogue and its controls load, the print support
# module included.
set -euo pipefail
mkmedia=$1
build=$(cd "$(dirname "$mkmedia")/.." && pwd -P)
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/mkmedia-link.XXXXXX")
trap 'rm -rf "$work"' EXIT
ln -s "$build" "$work/build"

direct=$("$mkmedia" --libraries)
linked=$("$work/build/bin/mkmedia" --libraries)
if [[ $linked != "$direct" ]]; then
    printf 'through the link:\n%s\nfrom the build folder:\n%s\n' "$linked" "$direct" >&2
    exit 1
fi
names=$(printf '%s\n' "$linked" | sed 's,.*/,,')
for expected in libtrevane.so libvantor_platform.so libvantor_print_support.so; do
    if ! grep -qx "$expected" <<<"$names"; then
        printf '%s missing from the libraries collected through the link:\n%s\n' "$expected" "$linked" >&2
        exit 1
    fi
done
# Each is named by its physical path, so that a medium copies the file itself.
while read -r so; do
    if [[ $so != "$build/lib/"* || ! -f $so ]]; then
        echo "not a library of the build folder: $so" >&2
        exit 1
    fi
done <<<"$linked"
echo "the libraries are collected through a symbolic link"
