#!/bin/bash
# Runs qzmdump on each sample module and compares its output with the text worked out for it, then
# checks that damaged files are refused with a reason and a non-zero exit.
# Usage: qzmdump_test.sh QZMDUMP FIXTURE_DIR EXPECTED_DIR
set -u
qzmdump=$1 fixtures=$2 expected=$3
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/qzmdump.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

for name in code_only full no_code; do
    if ! "$qzmdump" "$fixtures/$name.qzm" >"$work/$name.txt" 2>"$work/$name.err"; then
        echo "qzmdump $name.qzm failed: $(cat "$work/$name.err")"
        status=1
    elif ! diff -u "$expected/$name.txt" "$work/$name.txt"; then
        status=1
    fi
done

for name in code_only full no_code; do
    if ! "$qzmdump" --disasm "$fixtures/$name.qzm" >"$work/$name.disasm" 2>"$work/$name.err"; then
        echo "qzmdump --disasm $name.qzm failed: $(cat "$work/$name.err")"
        status=1
    elif ! diff -u "$expected/$name.disasm" "$work/$name.disasm"; then
        status=1
    fi
done

head -c 450 "$fixtures/full.qzm" >"$work/cut.qzm"
yes 'Z7#x' | head -c 2000 >"$work/random.qzm"
printf 'QZM\0\0\0\0\030' >"$work/old.qzm"
expect_refusal() {
    local file=$1 reason=$2 mode
    for mode in "" --disasm --verify; do
        "$qzmdump" $mode "$work/$file" >/dev/null 2>"$work/err"
        local code=$?
        if [ $code -ne 1 ]; then
            echo "qzmdump $mode $file: exit status $code, expected 1"
            status=1
        elif ! grep -q -- "$reason" "$work/err"; then
            echo "qzmdump $mode $file: expected reason '$reason', got: $(cat "$work/err")"
            status=1
        fi
    done
}
expect_refusal cut.qzm "frame 0 at 371: its entries run past the end of the file"
expect_refusal old.qzm "QZM file out of date"
expect_refusal missing.qzm "cannot be opened"
expect_refusal random.qzm "not a valid module"
exit $status
