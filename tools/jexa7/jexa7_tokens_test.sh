#!/bin/bash
# jexa7 --tokens over the source corpus: every file is read without a fault, a CRLF copy of each
# gives the same transcript, and the files with a transcript worked out by hand give exactly it.
# Usage: jexa7_tokens_test.sh JEXA7 CORPUS_DIR EXPECTED_DIR
set -u
jexa7=$1 corpus=$2 expected=$3
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/jexa7-tokens.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/lf" "$work/crlf"
status=0

count=0
for source in "$corpus"/*.j7; do
    name=$(basename "$source")
    count=$((count + 1))
    "$jexa7" --tokens "$source" >"$work/lf/$name.txt" 2>"$work/err"
    rc=$?
    if [ $rc -ne 0 ]; then
        echo "jexa7 --tokens $name exited with $rc: $(cat "$work/err")"
        status=1
        continue
    fi
    # Every statement ends with its end-of-line token.
    if [ -s "$source" ] && ! grep -q "^78	" "$work/lf/$name.txt"; then
        echo "$name: no end-of-line token"
        status=1
    fi
    sed 's/$/\r/' "$source" >"$work/crlf/$name"
    "$jexa7" --tokens "$work/crlf/$name" >"$work/crlf/$name.txt" 2>&1
    if ! cmp -s "$work/lf/$name.txt" "$work/crlf/$name.txt"; then
        echo "$name: the CRLF copy reads differently"
        diff "$work/lf/$name.txt" "$work/crlf/$name.txt" | head -5
        status=1
    fi
done
[ $count -ge 20 ] || { echo "only $count corpus files"; status=1; }

for golden in "$expected"/*.txt; do
    name=$(basename "$golden" .txt).j7
    if ! diff -u "$golden" "$work/lf/$name.txt"; then
        status=1
    fi
done

# Usage faults and a missing file: one line on standard error and exit status 1.
for args in "" "--tokens" "--bogus x" "--tokens $work/missing.j7"; do
    # shellcheck disable=SC2086
    if "$jexa7" $args >/dev/null 2>"$work/err"; then
        echo "jexa7 $args succeeded"
        status=1
    elif [ ! -s "$work/err" ]; then
        echo "jexa7 $args said nothing"
        status=1
    fi
done
exit $status
