#!/bin/sh
# eplcat on a FIFO that no one writes: must refuse at once, never wait for a writer.
mkdir -p "$VANTOR_TEST_ROOT" || exit 1
d=$(mktemp -d "$VANTOR_TEST_ROOT/eplcat.XXXXXX") || exit 1
mkfifo "$d/list.epl" && timeout 10 "$1" "$d/list.epl"
rc=$?
rm -rf "$d"
exit $rc
