#!/usr/bin/env bash
# mkmedia_repeat.sh MKMEDIA: writes the medium twice, each with its archive, and checks that the
# two trees and the two archives are the same byte for byte, that the archive holds the tree with
# its modes, and that the programs on the medium carry no debug information. The first medium is
# checked, listed with its files' checksums and removed before the second is written, so that the
# test needs the disk space of one medium only (a sanitizer build's medium is some 0.5 GB).
set -euo pipefail
mkmedia=$1
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/mkmedia.XXXXXX")
export VANTOR_PREFIX=$work/prefix
mkdir -p "$VANTOR_PREFIX"

"$mkmedia" "$work/one" --zip "$work/one.zip"

for exe in KVO/KVO.EXE KVO/SYSTEM/WINDOWS64/WEXOBAR.EXE; do
    if readelf -S "$work/one/$exe" | grep -q '\.debug_info'; then
        echo "debug information left in $exe" >&2
        exit 1
    fi
done

python3 - "$work/one.zip" "$work/one" <<'PY'
import os, stat, sys, zipfile
archive, tree = sys.argv[1], sys.argv[2]
names = []
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        names.append(info.filename)
        path = os.path.join(tree, info.filename)
        mode = info.external_attr >> 16
        assert stat.S_IMODE(mode) == stat.S_IMODE(os.lstat(path).st_mode), info.filename
        assert info.date_time == (2000, 1, 1, 0, 0, 0), (info.filename, info.date_time)
        if not info.filename.endswith('/'):
            with open(path, 'rb') as f:
                assert z.read(info) == f.read(), info.filename
expected = []
for root, dirs, files in os.walk(tree):
    rel = os.path.relpath(root, tree)
    if rel != '.':
        expected.append(rel + '/')
    expected += [os.path.normpath(os.path.join(rel, f)) for f in files]
assert names == sorted(expected), 'archive and tree differ'
assert 'KVO/SYSTEM/WINDOWS64/RENDEX.EXE' in names
PY
# What the second medium must match: every entry's kind, mode, time and size, every file's bytes
# (by checksum), and the archive's bytes.
listing() {
    (cd "$1" && find . -printf '%y %m %T@ %s %p\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
listing "$work/one" >"$work/one.listing"
sha256sum <"$work/one.zip" >"$work/one.zip.sum"
rm -rf "$work/one" "$work/one.zip"

sleep 1 # a time stamp taken from the clock would now differ
"$mkmedia" "$work/two" --zip "$work/two.zip"
diff "$work/one.listing" <(listing "$work/two")
sha256sum <"$work/two.zip" | cmp - "$work/one.zip.sum"

rm -rf "$work"
echo "two media and their archives are the same"
