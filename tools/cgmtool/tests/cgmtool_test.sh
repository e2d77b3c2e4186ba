#!/bin/bash
# cgmtool write, list and run on a small drawing; the expected texts were worked out by hand.
set -eu
tool=$1
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/cgmtool.XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/drawing.txt" <<'DRAWING'
# two groups on one sheet
picture 0 0 200 100 Sheet A
group IsoO0
name 12
rect 10 20 110 70
end
group IsoO1
name 12x
region 100 10 150 10 150 40 100 40
end
endpicture
DRAWING
"$tool" write "$work/drawing.txt" -o "$work/a.CGM"

printf 'IsoO0\tgrobject\t0\t12\t10.000000 20.000000 110.000000 70.000000\nIsoO1\tgrobject\t0\t12x\t100.000000 10.000000 150.000000 40.000000\nextent 0.000000 0.000000 200.000000 100.000000\nbox 10.000000 20.000000 110.000000 70.000000\n' > "$work/list.expected"
"$tool" list "$work/a.CGM" > "$work/list.out"
diff -u "$work/list.expected" "$work/list.out"

# At 400 x 200 the fit is centre (100, 50), width 200; zoom -i halves it. Pixel (200, 100) is the
# centre, inside IsoO0 only.
printf 'Sheet A\n\n12\n\n100.000000 10.000000 150.000000 40.000000\n\n50.000000 25.000000 150.000000 75.000000\nbutton1pressgroup Sheet A\nIsoO0\n\n' > "$work/run.expected"
"$tool" run "$work/a.CGM" --size 400x200 querysheets 'querygroup -s "Sheet A"-g IsoO0 -e name -v' \
    'querygroup -s "Sheet A"-g IsoO1 -surro' 'zoom -i' queryzoombox 'press 200 100' 'no such command' > "$work/run.out"
diff -u "$work/run.expected" "$work/run.out"

# A clear-text file is refused with status 1 and a note.
printf "BEGMF 'x';\n" > "$work/clear.cgm"
if "$tool" list "$work/clear.cgm" > "$work/clear.out"; then echo "clear text accepted"; exit 1; fi
grep -q '^note not a binary CGM' "$work/clear.out"
# A bad description line names its line.
printf 'picture 0 0 1\n' > "$work/bad.txt"
if "$tool" write "$work/bad.txt" -o "$work/bad.CGM" 2> "$work/bad.err"; then echo "bad description accepted"; exit 1; fi
grep -q 'bad.txt:1: cannot read' "$work/bad.err"

# A file that cannot be read: run ends with the reason and status 1, before any command answers.
if "$tool" run "$work/missing.CGM" querysheets >"$work/missing.out" 2>"$work/missing.err"; then
    echo "run on a missing file: status 0" >&2; exit 1
fi
grep -q 'missing.CGM: cannot open: No such file or directory' "$work/missing.err" || { cat "$work/missing.err" >&2; exit 1; }
[ ! -s "$work/missing.out" ] || { echo "run on a missing file answered: $(cat "$work/missing.out")" >&2; exit 1; }
echo ok
