#!/usr/bin/env bash
# The user's road through the catalogue on a real X server (openbox) with KAPLO and the real image
# viewer control, on the small sample: choose the Arvo of 1988, open group 2's section 1, find a
# call-out on a grab of the screen by its own fill colour (no fixed coordinates), click its centre
# and see it turn red as the page selects its line, take that line (the store names its part), pick
# it, save the pick list through the file dialog (eplcat lists it), search the part on the search
# page and go to its hit (its section shown, the store names the part again), then show the next
# section's CGM drawing and click one of its call-outs, which selects its line.
# Each step's grab is kept in the build's artefacts/kvo-user folder.
# Usage: kvo_user_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
shots=$VANTOR_BUILD_DIR/artefacts/kvo-user
rm -rf "$shots" && mkdir -p "$shots"
# The build's image viewer and the CGM control, registered as scripts/run does.
xs_catalogue Lumen.OCX CGMVIEW.OCX
win=$XS_KVO
vs() { timeout 20 "$bin/vsctl" get "$1" 2>/dev/null || true; }

# A section's call-outs in line order with their fills (the sample gives the n-th call-out of a
# picture red 255 - 2n, green 200, blue 40 + 37n mod 160), and of those the call-outs of exactly
# one line: one "R G B POSITION PART" each. With --first only those whose part stands in no
# section of the catalogue before this one, so that the part's first search hit is in this one.
callouts() {
    "$XS_PYTHON" - "$VANTOR_APPDIR/DATA/KVO-01-00.MDB" "$@" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
group, section = int(sys.argv[2]), int(sys.argv[3])
first = "--first" in sys.argv[4:]
rows = db.execute("SELECT POSITION, PART_NO FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND GROUP_NO = ? "
                  "AND SECTION_NO = ? ORDER BY LINE_NO", (group, section)).fetchall()
order, parts = [], {}
for position, part in rows:
    if not position:
        continue
    if position not in parts:
        order.append(position)
    parts.setdefault(position, []).append(part)
for n, position in enumerate(order):
    if len(parts[position]) != 1:
        continue
    part = parts[position][0].lstrip("X")
    earlier = db.execute("SELECT COUNT(*) FROM TEXTLINE WHERE CATALOGUE_NO = 1 AND PART_NO IN (?, ?) "
                         "AND (GROUP_NO < ? OR (GROUP_NO = ? AND SECTION_NO < ?))",
                         (part, "X" + part, group, group, section)).fetchone()[0]
    if not (first and earlier):
        print(255 - 2 * (n % 100), 200, 40 + n * 37 % 160, position.strip(), part)
EOF
}

# Grabs the screen into FILE until COMMAND... (which may name FILE) succeeds on the grab, for at
# most SECONDS: the wait for a visible effect that no store value tells.
wait_grab() {
    local file=$1 seconds=$2
    shift 2
    local end=$((SECONDS + seconds))
    until xs_grab "$file" && "$@" >/dev/null; do
        ((SECONDS < end)) || return 1
        sleep 0.2
    done
}

# Clicks the first of the call-outs (lines of `callouts`) that is on grab BEFORE and whose line
# the vehicle filter shows: the page selects the line and the call-out takes its selected look,
# its own fill gone from grab AFTER. Sets `touched` (its position) and `touched_part`.
touch_callout() {
    local before=$1 after=$2 entry r g b position part at x y tries=0
    shift 2
    touched='' touched_part=''
    for entry in "$@"; do
        ((tries++ < 10)) || break
        read -r r g b position part <<<"$entry"
        at=$(xs_find_colour "$before" "$r" "$g" "$b") || continue
        read -r x y <<<"$at"
        xs_click "$x" "$y"
        # A call-out whose line the filter hides keeps its fill: the next one is tried.
        if wait_grab "$after" 2 eval "! xs_find_colour '$after' $r $g $b"; then
            touched=$position touched_part=$part
            return 0
        fi
    done
    return 1
}

# The line a touch selected: right of the picture the list shows one line in a fill no line had
# in grab BEFORE the touch (many pixels of it in grab AFTER). Prints that fill's centre.
selected_line() {
    "$XS_PYTHON" - "$1" "$2" <<'EOF'
import sys
from collections import Counter
from PIL import Image
before, after = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
w, h = after.size
left = w // 2
old = set(before.crop((left, 0, w, h)).getdata())
pixels = after.load()
new = Counter(pixels[x, y] for y in range(h) for x in range(left, w) if pixels[x, y] not in old)
if not new:
    sys.exit(1)
fill, n = new.most_common(1)[0]
if n < 500:
    sys.exit(1)
at = [(x, y) for y in range(h) for x in range(left, w) if pixels[x, y] == fill]
print(sum(x for x, _ in at) // len(at), sum(y for _, y in at) // len(at))
EOF
}

# A touch selects quietly; a click on the line shown selected in TOUCHED (against BEFORE, the
# picture before the touch) makes it the user's choice, and the store names the touched call-out's
# part. WHAT names the call-out in messages; the screen is grabbed into AFTER.
choose_touched_line() {
    local before=$1 touched_shot=$2 after=$3 what=$4 selected x y
    selected=$(selected_line "$before" "$touched_shot") ||
        xs_fail "no part line is shown selected after the touch of $what $touched"
    read -r x y <<<"$selected"
    xs_click "$x" "$y"
    xs_wait_value KVO/Context/Nav/PartNum "$touched_part" 10 ||
        xs_fail "the line selected by $what $touched is not that of part $touched_part"
    xs_grab "$after"
    echo "$what $touched selected the line of part $touched_part"
}

# Whether the pixels of colour R G B in grab FILE centre within 6 pixels of X Y.
colour_near() {
    local at cx cy
    at=$(xs_find_colour "$1" "$2" "$3" "$4") || return 1
    read -r cx cy <<<"$at"
    (((cx - $5) ** 2 + (cy - $6) ** 2 <= 36))
}

# Whether the picture (the left half) of grab FILE differs from that of grab OTHER and shows one
# of the fills of the call-outs given as "R G B ..." lines.
new_picture() {
    "$XS_PYTHON" - "$@" <<'EOF'
import sys
from PIL import Image
file, other = sys.argv[1:3]
fills = {tuple(map(int, line.split()[:3])) for line in sys.argv[3:]}
now, before = (Image.open(f).convert("RGB") for f in (file, other))
w, h = now.size
left = (0, 0, w // 2, h)
if now.crop(left).tobytes() == before.crop(left).tobytes():
    sys.exit(1)
sys.exit(0 if fills & set(now.crop(left).getdata()) else 1)
EOF
}

# The vehicle: the model list's first entry (Arvo), the year J - 1988, Apply with Enter.
xs_catalogue_vehicle
xs_grab "$shots/1-vehicle.png"

# The section: group "2" on the content page, its section 1 in the tree, Enter shows it.
xs_catalogue_section
xs_grab "$shots/2-section.png" || xs_fail "the section's picture did not settle"

# A call-out of one line whose part is found first in this section: touched, it turns red.
mapfile -t entries < <(callouts 2 1 --first)
((${#entries[@]} > 0)) || xs_fail "the section has no call-out of a single line"
touch_callout "$shots/2-section.png" "$shots/3-touched.png" "${entries[@]}" || xs_fail "no call-out click selected its line"
clicked=$touched part=$touched_part
xs_find_colour "$shots/3-touched.png" 255 0 0 >/dev/null || xs_fail "the touched call-out $clicked is not red"

choose_touched_line "$shots/2-section.png" "$shots/3-touched.png" "$shots/4-line.png" call-out

# Enter checks the selected line: the pick list's mirror in the store holds its part.
xs_key --window "$win" Return
xs_wait_value KVO/PickList/Length 1 10 || xs_fail "Enter on the line did not pick it"
picked=$(vs 'KVO/Picklist[0]/PartNum')
[[ ${picked#X} == "$part" ]] || xs_fail "the pick list holds '$picked', not part $part"
# Down to the next line of another part, so that only going to the search hit names the part again.
for _ in 1 2 3; do
    xs_key --window "$win" Down
    xs__poll 5 eval '[[ $(vs KVO/Context/Nav/PartNum) != "$part" ]]' && break
done
[[ $(vs KVO/Context/Nav/PartNum) != "$part" ]] || xs_fail "Down in the part list did not choose another part"
xs_grab "$shots/5-picked.png"

# On the pick-list page (the next page: Ctrl+Tab), File, Save pick list (Ctrl+S) through the file
# dialog; eplcat lists the line. The question that follows, whether to clear the list, takes its
# default answer from the message log.
epl=$VANTOR_PREFIX/order.epl
xs_key --window "$win" ctrl+Tab
sleep 0.5
xs_key --window "$win" ctrl+s
dialog=$(xs_wait_window '^Save As$') || xs_fail "Ctrl+S showed no file dialog"
xs_type --window "$dialog" "$epl"
sleep 0.3
# A slow program may still be completing the typed name when Return comes, and the completion
# takes that Return: while the dialog stays open without the file, Return again.
xs_key --window "$dialog" Return
for _ in 1 2 3; do
    xs_wait_file "$epl" 10 && break
    xs__find_window --name '^Save As$' >/dev/null || break
    xs_key --window "$dialog" Return
done
xs_wait_file "$epl" 10 || xs_fail "the pick list was not saved to $epl"
xs_wait_gone "$dialog" || xs_fail "the file dialog stayed open"
listed=$("$bin/eplcat" "$epl") || xs_fail "eplcat does not read $epl"
grep -qF "PartNo=\"$picked\"" <<<"$listed" || xs_fail "eplcat does not list part $picked: $listed"
xs_grab "$shots/6-saved.png"

# The search page (the page after the pick list): a click on the kind "Part number" (its Alt+P is
# the Pick list menu's too) moves the focus into the part-number edit; the part typed there opens
# its completion list, and Enter searches (Search is the page's default button). Model and year
# come from the vehicle, so each hit stands under a group and a section heading: the part's first
# hit, in this section, is the third entry. Enter on it shows its section with its line chosen:
# the store names the part again and its call-out is lit.
xs_key --window "$win" ctrl+Tab
timeout 10 xdotool mousemove --window "$win" --sync 70 152 click 1
xs_type "$part"
xs_grab "$shots/7-search-typed.png"
xs_key Return
# The hits are shown once the headings' colour is on the screen; the keys that follow must not
# reach the page while the search still runs (it pumps the messages after each hit).
wait_grab "$shots/7-search.png" 20 xs_find_colour "$shots/7-search.png" 0 0 192 ||
    xs_fail "the search of part $part showed no hits"
xs_key Home Down Down Return
xs_wait_value KVO/Context/Nav/PartNum "$part" 20 || xs_fail "going to the hit of part $part did not choose its line"
# The document names the group by its code ("02"), the content page by its designation ("2").
shown="$(vs KVO/Context/Nav/KVOSection) $(vs KVO/Context/Nav/KVOPage)"
[[ ${shown#0} == "2 0001" ]] || xs_fail "the hit of part $part is not shown in group 2's section 1 but in '$shown'"
read -r x y <<<"$(xs_find_colour "$shots/3-touched.png" 255 0 0)"
wait_grab "$shots/8-hit.png" 20 colour_near "$shots/8-hit.png" 255 0 0 "$x" "$y" ||
    xs_fail "the hit's section does not show call-out $clicked lit"

# View, Next section: group 2's section 2 is the CGM drawing, its call-outs in the same fills. A
# touch of a call-out whose line the vehicle shows gives its group the drawing's chosen look
# (white): its own fill is gone, and its line is the selected one; a click on that line names its
# part in the store.
xs_key --window "$win" alt+v
sleep 0.5
xs_key n
xs_wait_value KVO/Context/Nav/KVOPage 0002 20 || xs_fail "View, Next section did not show section 2"
mapfile -t entries < <(callouts 2 2)
((${#entries[@]} > 0)) || xs_fail "the drawing's section has no call-out of a single line"
wait_grab "$shots/9-drawing.png" 20 new_picture "$shots/9-drawing.png" "$shots/8-hit.png" "${entries[@]}" ||
    xs_fail "the drawing of section 2 is not shown"
touch_callout "$shots/9-drawing.png" "$shots/10-drawing-touched.png" "${entries[@]}" ||
    xs_fail "no call-out of the drawing took the chosen look when touched"
choose_touched_line "$shots/9-drawing.png" "$shots/10-drawing-touched.png" "$shots/11-drawing-line.png" \
    "the drawing's call-out"

# File, Exit from the keyboard.
xs_focus "$win"
xs_key --window "$win" alt+f
sleep 0.5
xs_key x
xs_wait_exit kvo 30 || xs_fail "the catalogue did not end with status 0 after File, Exit"
! grep -v -e 'KAPLO\[' -e $'\tbox\t.*\t1357$' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
