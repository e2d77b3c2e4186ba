#!/bin/bash
# jexa7 FILE: modules compiled into QZM files, checked with qzmdump against texts worked out by
# hand; the Java of the data objects; the tree export; a module with errors leaves no file (nor an
# older one) and status 1;
# every corpus module gives its expected status and each kept module passes qzmdump --verify.
# Usage: jexa7_compile_test.sh JEXA7 QZMDUMP CORPUS_DIR EXPECTED_DIR
set -u
jexa7=$1 qzmdump=$2 corpus=$3 expected=$4
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/jexa7-compile.XXXXXX")
trap 'rm -rf "$work"' EXIT
export Jexa7Include=$corpus
status=0
fail() { echo "$*"; status=1; }
cd "$work" || exit 1

# inc.j7 with default flags, with line numbers, with debug frames (fixed time and tool version).
fixed=(--time 1600000000 --tool-version 7.1)
"$jexa7" "$corpus/inc.j7" "${fixed[@]}" >out 2>&1 || fail "inc.j7: status $? $(cat out)"
[ -s out ] && fail "inc.j7 printed: $(cat out)"
[ -f inc.qzm ] || fail "inc.j7: no inc.qzm in the current folder"
"$qzmdump" inc.qzm | diff -u "$expected/inc.qzmdump" - || fail "inc.qzm differs"
"$jexa7" "$corpus/inc.j7" -o lines.qzm --driver-flags 2 "${fixed[@]}" || fail "lines: status $?"
"$qzmdump" lines.qzm | sed 's/^module "lines"/module "inc"/' | diff -u "$expected/inc_lines.qzmdump" - \
    || fail "lines.qzm differs"
"$jexa7" "$corpus/inc.j7" -o inc.qzm --driver-flags 0x20 "${fixed[@]}" || fail "frames: status $?"
"$qzmdump" inc.qzm | diff -u "$expected/inc_frames.qzmdump" - || fail "frames differ"
"$qzmdump" --verify inc.qzm >/dev/null || fail "inc.qzm does not verify"

# A string, a constant array and a non-volatile: the constants first (the string, then the array
# at an even offset), the non-volatile and its end, then the code; the static offset of s.
"$jexa7" "$corpus/dat.j7" "${fixed[@]}" >out 2>&1 || fail "dat.j7: status $? $(cat out)"
"$qzmdump" dat.qzm | diff -u "$expected/dat.qzmdump" - || fail "dat.qzm differs"
# Driver flag 8 lists each compiled function's statement blocks.
"$jexa7" "$corpus/pr.j7" --driver-flags 8 >out 2>&1 || fail "pr.j7: status $?"
diff -u "$expected/pr.blocks" out || fail "block listing differs"

# The decision-tree export: pass 0 makes the nodes, pass 1 connects the legs and names the SUBTREE.
"$jexa7" "$corpus/diag.j7" --tree >out 2>&1 || fail "diag.j7: status $?"
diff -u "$expected/diag.tree" out || fail "tree export differs"

# A module with an error: status 1 and no file; the discard removes only what the run wrote, so an
# older file of that name stays as it was, and -o NAME without extension never touches NAME.
printf 'MODULE BAD\nPRIVATE\nFUNCTION INT F()\nBEGIN\n  RETURN\nEND\n' >bad.j7
"$jexa7" bad.j7 >out 2>&1 && fail "bad.j7: status 0"
grep -q '^\*\* ERROR : No value supplied with RETURN statement$' out || fail "bad.j7: $(cat out)"
[ -e bad.qzm ] && fail "bad.j7 left bad.qzm"
cp inc.qzm bad.qzm
echo notes >notes
"$jexa7" bad.j7 >out 2>&1 && fail "bad.j7 over an older module: status 0"
"$jexa7" bad.j7 -o notes >out 2>&1 && fail "bad.j7 -o notes: status 0"
cmp -s inc.qzm bad.qzm || fail "bad.j7 changed the older bad.qzm"
[ "$(cat notes)" = notes ] || fail "bad.j7 -o notes touched notes"
[ -e notes.qzm ] && fail "bad.j7 -o notes left notes.qzm"
ls | grep -q '\.tmp' && fail "a failed compile left a temporary: $(ls)"
# A module that cannot be read at all leaves the older file too, and says why.
cp inc.qzm gone.qzm
"$jexa7" gone.j7 >out 2>err && fail "gone.j7: status 0"
cmp -s inc.qzm gone.qzm || fail "gone.j7 changed gone.qzm"
grep -q 'gone.j7: FATAL ERROR: cannot open: No such file or directory$' err || fail "gone.j7: $(cat err)"
# Warnings only: kept, with flag 1.
printf 'MODULE WARN\nPRIVATE\nFUNCTION INT F()\nBEGIN\n  RETURN 1\n  RETURN 2\nEND\n' >warn.j7
"$jexa7" warn.j7 >out 2>&1 || fail "warn.j7: status $?"
"$qzmdump" warn.qzm | grep -q '^flags 0x00000001$' || fail "warn.qzm flags: $("$qzmdump" warn.qzm | head -5)"
# A public name making a 32-character symbol: the error, no file, with debug frames or without.
printf 'MODULE LONGNAME\nFUNCTION INT AVeryLongFunctionNameHere()\nPRIVATE\nFUNCTION INT AVeryLongFunctionNameHere()\nBEGIN\n  RETURN 1\nEND\n' >longname.j7
for flags in 0 0x20; do
    "$jexa7" longname.j7 --driver-flags $flags >out 2>&1 && fail "longname.j7, flags $flags: status 0"
    grep -q "Symbol too long" out || fail "longname.j7, flags $flags: $(cat out)"
    [ -e longname.qzm ] && fail "longname.j7, flags $flags, left its file"
done
# A private function whose full name takes 32 characters: its debug frame holds the first 31 (the
# module name in capitals, as the compiler keeps it).
printf 'MODULE n22_5678901234567890ab\nPRIVATE\nFUNCTION INT g9_456789(INT a)\nBEGIN\n  RETURN a\nEND\n' >longframe.j7
"$jexa7" longframe.j7 --driver-flags 0x20 >out 2>&1 || fail "longframe.j7: status $? $(cat out)"
"$qzmdump" longframe.qzm | grep -q '^  [0-9]* FUNCTION "N22_5678901234567890AB.g9_45678" size 4 line 3$' \
    || fail "longframe.qzm's frames: $("$qzmdump" longframe.qzm)"
# A record whose frame name, cut to 31 characters, is that of the function before it: the module is
# written as it would be without a word (module flags 4 only, the record's entry typed by the
# function's frame), and the one warning stands under the record's declaration on standard output.
m28=N28_567890123456789012345678
printf 'MODULE %s\nTYPEDEF RECORD Rec ( INT p, INT q )\nPRIVATE\nFUNCTION INT Read(INT a)\nVAR Rec r\nBEGIN\n  r:p = a\n  RETURN r:q\nEND\n' \
    $m28 >clash.j7
"$jexa7" clash.j7 --driver-flags 0x20 >out 2>err \
    || fail "clash: status $? $(cat out err)"
[ -s err ] && fail "clash: standard error $(cat err)"
[ "$(grep -c WARNING out)" = 1 ] || fail "clash: not one warning: $(cat out)"
grep -A2 "^clash.j7, Line 2    TYPEDEF RECORD Rec ( INT p, INT q )$" out | grep -qxF "?? WARNING : Debug frame of \
RECORD '$m28.Rec' not written - its name cut to 31 characters, '$m28.Re', is that of the frame of FUNCTION '$m28.Read'" \
    || fail "clash: no warning under the record's declaration: $(cat out)"
"$qzmdump" clash.qzm >dump
grep -q '^flags 0x00000004$' dump || fail "clash.qzm flags: $(head -5 dump)"
[ "$(sed -n '/^frames:$/,$p' dump | grep -c '^  [0-9]')" = 2 ] || fail "clash.qzm: not two frames: $(cat dump)"
grep -q "^  [0-9]* FUNCTION \"$m28.Re\" size 12 line 4$" dump || fail "clash.qzm's frames: $(cat dump)"
# Bad options.
"$jexa7" inc.j7 --driver-flags many >/dev/null 2>&1 && fail "bad driver flags accepted"
"$jexa7" inc.j7 -o >/dev/null 2>&1 && fail "-o without a name accepted"

# The statement fixtures give the messages worked out for them (each with its statement line).
for name in blocks conditionals loops switch_tree; do
    "$jexa7" "$corpus/$name.j7" -o out.qzm 2>/dev/null | grep -E '^[a-z_]+\.j7, Line|^(\*\*|\?\?|--) ' \
        | diff -u "$expected/$name.messages" - || fail "$name.j7: messages differ"
done

# The data objects in Java (text only: their classes belong to the outside run time): one object
# a data statement, constructed and linked to its parent when the class loads; a VARLOC or POINT
# takes its owner's Name (and a point its pin's SignalName and Line), a help screen gives nothing;
# a data literal is cast to the run time's class of every data type, (Data).
mkdir java && (cd java && "$jexa7" "$corpus/data_ok.j7" --java --tool-version 7.1 >out 2>&1) || fail "data_ok.j7 --java: status $?"
diff -u "$expected/data_ok.java" java/DATAOK.java || fail "DATAOK.java differs"
# The corpus's demo module as Java, checked line by line against the rules: the head comment, the
# import of SYSLIB (it holds system calls), the record as a nested class, the non-volatile and the
# other private variables as static fields, the data objects (the location cast to Data), the
# functions with quantities as the run time's classes, the scaled quotient, WHEN as try and catch
# with the module's exception class, SWITCH, and the tree as a loop over its nodes.
(cd java && "$jexa7" "$corpus/demo.j7" --java --tool-version 7.1 >out 2>&1) || fail "demo.j7 --java: status $?"
diff -u "$expected/demo.java" java/DEMO.java || fail "DEMO.java differs"

# The data sections listed record by record (worked out by hand from the record layouts): the
# strings, then a component with its variable location, a popup help screen, a connector with a
# view, a pin, its point and a variable location, a converter with a state and two map points, and
# a waveform evened by one byte. Terms lead to strings and records, jumps to records.
"$jexa7" "$corpus/data_ok.j7" -o data.qzm "${fixed[@]}" >out 2>&1 || fail "data_ok.j7: status $? $(cat out)"
"$qzmdump" --disasm data.qzm | diff -u "$expected/data_ok.disasm" - || fail "data.qzm's records differ"
"$qzmdump" --verify data.qzm >out 2>&1 || fail "data.qzm does not verify: $(cat out)"
# The corpus's demo module as p-code, checked instruction by instruction against the rules: the
# strings, the public component and the private waveform (LOCAL, at an even address), the
# non-volatile, then InRange (AND stops early), Main (the FOR keeps TO and BY on the stack, the
# scaled quotient, WHEN's two EXCEPTIONs, SWITCH's table of 4) and the tree (NODE's table: FALSE
# to Bad, TRUE to Good).
"$jexa7" "$corpus/demo.j7" -o demo.qzm "${fixed[@]}" >out 2>&1 || fail "demo.j7: status $? $(cat out)"
"$qzmdump" --disasm demo.qzm | diff -u "$expected/demo.disasm" - || fail "demo.qzm's code differs"
"$qzmdump" --verify demo.qzm >out 2>&1 || fail "demo.qzm does not verify: $(cat out)"
# A view whose jump to its connector is moved off the record (by 2) no longer verifies; neither
# does a point whose name term is moved into the middle of a string.
code=$("$qzmdump" data.qzm | sed -n 's/^code offset \([0-9]*\) .*/\1/p')
patch() { # FILE AT BYTE: one byte of the code area replaced
    printf "\\x$3" | dd of="$1" bs=1 seek=$((code + $2)) conv=notrunc status=none
}
cp data.qzm jump.qzm && patch jump.qzm 163 E8
"$qzmdump" --verify jump.qzm >out 2>&1 && fail "a view's jump off its connector verifies"
grep -q 'VIEW Connector at 0000009C goes to 0000008A, which is not a data record' out || fail "jump.qzm: $(cat out)"
cp data.qzm term.qzm && patch term.qzm 185 85
"$qzmdump" --verify term.qzm >out 2>&1 && fail "a point's name inside a string verifies"
grep -q 'POINT Name at 000000B4 refers to 0000003B, which is no string, record or instruction' out \
    || fail "term.qzm: $(cat out)"

# The corpus: each module's status; kept modules verify; failed ones leave no file.
while read -r name want; do
    case $name in '#'* | '') continue ;; esac
    rm -f out.qzm
    "$jexa7" "$corpus/$name.j7" -o out.qzm >"$name.out" 2>&1
    got=$?
    [ "$got" = "$want" ] || fail "$name.j7: status $got, expected $want: $(head -20 "$name.out")"
    if [ "$want" = 0 ]; then
        "$qzmdump" --verify out.qzm >/dev/null 2>&1 || fail "$name.j7: the module does not verify"
    else
        [ -e out.qzm ] && fail "$name.j7: a module with errors was kept"
    fi
done <"$expected/compile_status.list"
exit $status
