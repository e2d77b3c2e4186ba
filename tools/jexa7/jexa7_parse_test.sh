#!/bin/bash
# jexa7 --parse and --expr: the options reach the reader, the exit status follows the module's
# result, and an expression is printed as parsed with a module's declarations.
# Usage: jexa7_parse_test.sh JEXA7 CORPUS_DIR
set -u
jexa7=$1 corpus=$2
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/jexa7-parse.XXXXXX")
trap 'rm -rf "$work"' EXIT
export Jexa7Include=$corpus
status=0
fail() { echo "$*"; status=1; }

# A module without messages: status 0, nothing printed.
"$jexa7" --parse "$corpus/demo.j7" >"$work/out" 2>&1 || fail "demo.j7: status $?"
[ -s "$work/out" ] && fail "demo.j7 printed: $(cat "$work/out")"

# Errors: status 1, each message printed with its statement, the result on stderr.
"$jexa7" --parse "$corpus/declarations.j7" >"$work/out" 2>"$work/err" && fail "declarations.j7: status 0"
grep -q '^\*\* ERROR : Wrong number of constant initialisers$' "$work/out" || fail "declarations.j7: $(cat "$work/out")"
grep -q '^declarations.j7, Line 5    CONST INT A\[3\] = 1, 2$' "$work/out" || fail "no statement line: $(cat "$work/out")"
grep -q 'declarations.j7: Errors$' "$work/err" || fail "stderr: $(cat "$work/err")"

# --defs and --flags: sections listed under 0x1000, the #IFDEF part read only with its name.
printf 'MODULE M\n#IFDEF DEBUG\nCONST INT K = X\n#ENDIF\nPRIVATE\nFUNCTION VOID f()\nBEGIN\nEND\n' >"$work/m.j7"
"$jexa7" --parse "$work/m.j7" --flags 0x1000 >"$work/out" 2>&1 || fail "m.j7: status $?"
printf '\nSECTION HEADER (Type=HEADER)\n\nSECTION f (Type=FUNCTION)\n' | cmp -s - "$work/out" || fail "listing: $(cat "$work/out")"
"$jexa7" --parse "$work/m.j7" --defs DEFS=DEBUG >"$work/out" 2>&1 && fail "m.j7 with DEBUG: status 0"
grep -q "'X' - Unknown identifier" "$work/out" || fail "DEBUG part not read: $(cat "$work/out")"

# A missing file and bad options.
"$jexa7" --parse "$work/none.j7" >"$work/out" 2>"$work/err" && fail "missing file: status 0"
grep -q 'none.j7: FATAL ERROR: cannot open: No such file or directory$' "$work/err" || fail "missing file: $(cat "$work/err")"
"$jexa7" --parse "$work/m.j7" --flags many >/dev/null 2>&1 && fail "bad flags accepted"

# --expr: 14.8V - 11500mV folds to 3300 (mV) of type VOLTAGE.
"$jexa7" --expr "VHIGH - VLOW" --decl "$corpus/demo.j7" >"$work/out" 2>&1 || fail "--expr: status $?"
printf 'VHIGH - VLOW\n  {HEAD}\n  (VOLTAGE/0) <NUMBER> 3300\n' | cmp -s - "$work/out" || fail "--expr: $(cat "$work/out")"
"$jexa7" --expr "VHIGH + 1" --decl "$corpus/demo.j7" >"$work/out" 2>&1 && fail "--expr with an error: status 0"
grep -q "'+' not supported between VOLTAGE and INT" "$work/out" || fail "--expr error: $(cat "$work/out")"
# --disasm: i = i + 1 as a statement of Main, where i is the first local (offset 0):
# ILIT0 LLW, ILIT1, ADD, then ILIT0 with the store and the statement's POP folded into SLWP.
"$jexa7" --expr "i = i + 1" --decl "$corpus/demo.j7" --in Main --disasm >"$work/out" 2>&1 || fail "--disasm: status $?"
printf '00000000\t00\t0\n00000001\t24\tLLW\n00000002\t01\t1\n00000003\t30\tADD\n00000004\t00\t0\n00000005\t6D\tSLWP\n' \
    | cmp -s - "$work/out" || fail "--disasm: $(cat "$work/out")"
"$jexa7" --expr "i = 1" --decl "$corpus/demo.j7" --in Nope --disasm >"$work/out" 2>&1 && fail "--in unknown: status 0"
grep -q "no function 'Nope'" "$work/out" || fail "--in unknown: $(cat "$work/out")"
"$jexa7" --expr "VHIGH + 1" --decl "$corpus/demo.j7" --disasm >"$work/out" 2>&1 && fail "--disasm with an error: status 0"
grep -q "'+' not supported between VOLTAGE and INT" "$work/out" || fail "--disasm error: $(cat "$work/out")"
exit $status
