#!/usr/bin/env bash
# KVO.EXE on a real X server (openbox) with KAPLO, on the small sample with a decoder database that
# knows the chassis numbers below, driven by real keys: View, Chassis number, the number typed,
# Decode, OK, one after another as a dealer corrects a number. Each decoded number applies the
# vehicle the vehicle page makes of it (question 1429 takes its default Yes), never the model of
# the number decoded before; one that names no vehicle is refused with one message, and Escape
# leaves the vehicle and its chassis number as they were. The store's context says what is applied.
# Usage: chassis_dialog_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
xs_catalogue "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
win=$XS_KVO
vs() { timeout 20 "$bin/vsctl" get "$1" 2>/dev/null || true; }
# The boxes the program showed with this string id.
boxes() { grep -c -P "\t$1\$" "$XS_DIR/messages.txt" || true; }

# The decoder knows each number with the first year of its letter, as a decoder that reads the
# letter alone would say; the catalogue decides the year.
"$XS_PYTHON" - "$VANTOR_APPDIR/VIN.MDB" <<'EOF'
import sqlite3, sys
years = {c: 1980 + i for i, c in reversed(list(enumerate("ABCDEFGHJKLMNPRSTVWXY123456789A")))}
db = sqlite3.connect(sys.argv[1])
for number in ["X3000001", "46000001", "X6000001", "X7000001", "36000001", "A3000001", "W2110000"]:
    db.execute("INSERT INTO VIN_DECODE VALUES(?, 1, 'Model', 'AB', ?, 'GL', 'Sedan', 'M47', 'B230F', 'Europe', ?)",
               ("XT9AB1120" + number, years[number[0]], number[1]))
db.commit()
EOF

# The dialog from the View menu; Tab from the prefix to the chassis number, typed over what it
# holds: its eighth character gives Decode the focus, Enter decodes and the next Enter is OK.
decode() {
    xs_key --window "$win" alt+v
    xs_wait_menu || xs_fail "Alt+V opened no View menu"
    xs_key c
    dialog=$(xs_wait_window '^Chassis number$' 20) || xs_fail "no chassis-number dialog"
    xs_key --window "$dialog" Tab ctrl+a
    xs_type --window "$dialog" "$1"
    xs_key --window "$dialog" Return Return
}
applied() {
    xs_wait_value KVO/Context/Vehicle/VIN "$3" 20 || xs_fail "$3 was not applied"
    [[ $(vs KVO/Context/Vehicle/Model) == "$1" && $(vs KVO/Context/Vehicle/Year) == "$2" ]] ||
        xs_fail "$3 applied $(vs KVO/Context/Vehicle/Model) $(vs KVO/Context/Vehicle/Year), not $1 $2"
    xs_wait_gone "$dialog" 20 || xs_fail "the dialog stayed open after $3"
}

# Arvo 1988 chosen in the lists first.
xs_catalogue_vehicle
decode X3000001
applied 'Corvo (Q20)' 1999 X3000001
questions=$(boxes 1429)
decode 46000001
applied 'Brisa (Q14)' 2004 46000001
[[ $(boxes 1429) == $((questions + 1)) ]] || xs_fail "46000001 was applied without question 1429"

# A number that names no vehicle: one message, the dialog stays open; Escape keeps everything.
decode X6000001
for _ in $(seq 100); do [[ $(boxes 1482) == 1 ]] && break; sleep 0.2; done
[[ $(boxes 1482) == 1 ]] || xs_fail "X6000001 was not refused with one message"
xs_key --window "$dialog" Escape
xs_wait_gone "$dialog" 20 || xs_fail "Escape did not close the dialog"
[[ $(vs KVO/Context/Vehicle/Model) == 'Brisa (Q14)' && $(vs KVO/Context/Vehicle/VIN) == 46000001 ]] ||
    xs_fail "the refused X6000001 changed the vehicle"

decode X7000001
applied 'Brisa (Q10)' 1999 X7000001
decode 36000001
applied 'Brisa (Q14)' 2003 36000001
# "A" stands for 1980 and 2010: Corvo lists 2010.
decode A3000001
applied 'Corvo (Q20)' 2010 A3000001
# The number from the third character on, 110000, is above 50000: Brisa of 1998.
decode W2110000
applied 'Brisa (Q10)' 1998 W2110000

xs_key --window "$win" alt+f
xs_wait_menu || xs_fail "Alt+F opened no File menu"
xs_key x
xs_wait_exit kvo 30 || xs_fail "the catalogue did not end with status 0 after File, Exit"
echo "PASS"
