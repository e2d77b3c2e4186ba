#!/usr/bin/env bash
# Alt+Left pressed in the picture on a real X server (openbox) with KAPLO and the real image viewer,
# on the small sample: the Arvo of 1988, group 4 section 2 chosen on the content page by keys; a
# click on the call-out of the line that refers to group 2 section 1 (found on a grab by its own
# fill) selects that line, View, Go to section shows group 2 section 1; a click into its picture
# puts the keyboard focus there, and Alt+Left brings group 4 section 2 back. File, Exit ends the
# program with status 0. Each step is bounded.
# Usage: back_from_picture_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
shots=$VANTOR_BUILD_DIR/artefacts/back-from-picture
rm -rf "$shots" && mkdir -p "$shots"
xs_catalogue Lumen.OCX CGMVIEW.OCX
win=$XS_KVO
vs() { timeout 20 "$bin/vsctl" get "$1" 2>/dev/null || true; }
# The shown place as "group/page": the page publishes the group as it lists it ("4"), the document
# its designation ("04").
place() {
    local group
    group=$(vs KVO/Context/Nav/KVOSection)
    echo "${group#0}/$(vs KVO/Context/Nav/KVOPage)"
}
at_place() { [[ $(place) == "$1" ]]; }

xs_catalogue_vehicle

# The content page: group "4", its section 2 by keys in the tree, shown by Enter.
xs_catalogue_section 4 2
xs_grab "$shots/1-section-4-2.png" || xs_fail "the section's picture did not settle"

# The call-out of the line that refers to group 2 section 1 (position 32): the sample gives the n-th
# call-out of a picture the fill red 255 - 2n, green 200, blue 40 + 37n mod 160.
n=$("$XS_PYTHON" - "$VANTOR_APPDIR/DATA/KVO-01-00.MDB" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
rows = db.execute("SELECT POSITION, REFERENCE_GROUP, REFERENCE_SECTION FROM TEXTLINE WHERE CATALOGUE_NO = 1 "
                  "AND GROUP_NO = 4 AND SECTION_NO = 2 ORDER BY LINE_NO").fetchall()
order = []
for position, _, _ in rows:
    if position and position not in order:
        order.append(position)
referring = [p for p, g, s in rows if (g, s) == (2, 1)]
if not referring:
    sys.exit(1)
print(order.index(referring[0]))
EOF
) || xs_fail "the sample has no line of group 4 section 2 that refers to group 2 section 1"
at=$(xs_find_colour "$shots/1-section-4-2.png" $((255 - 2 * (n % 100))) 200 $((40 + n * 37 % 160))) ||
    xs_fail "the referring line's call-out is not on the picture"
read -r x y <<<"$at"
xs_click "$x" "$y"

# View, Go to section: the line's section.
for _ in 1 2 3; do
    xs_key --window "$win" alt+v
    xs_wait_menu 10 && break
done
xs_key g
xs__poll 20 at_place 2/0001 || xs_fail "Go to section did not show group 2 section 1 (at $(place))"
xs_grab "$shots/2-section-2-1.png" || xs_fail "the referred section's picture did not settle"

# A click into the picture, then Alt+Left: back to where the user came from.
xs_click "$x" "$y"
xs_key --window "$win" alt+Left
xs__poll 20 at_place 4/0002 || xs_fail "Alt+Left in the picture did not go back (at $(place))"
xs_grab "$shots/3-back.png" || true

# File, Exit from the keyboard.
xs_key --window "$win" alt+f
xs_wait_menu || xs_fail "Alt+F opened no File menu"
xs_key x
xs_wait_exit kvo 30 || xs_fail "the catalogue did not end with status 0 after File, Exit"
echo "PASS"
