#!/usr/bin/env bash
# The user's road through the catalogue on a real X server (openbox) with KAPLO and the real image
# viewer control, on the small sample: choose the Arvo of 1988, open group 2's section 1, find a
# call-out on a grab of the screen by its own fill colour (no fixed coordinates), click its centre
# and see it turn red as the page selects its line, take that line (the store names its part), pick
# it, tick another line's check box (that line is picked, not the selected one), switch to German
# and back five times with the language box on the vehicle page (title, box names and stored
# language change each time, the picks stay; a language the database lacks cannot be chosen),
# save the pick list through the file dialog (eplcat lists the picks), print it to PDF (its part
# numbers are the picks), search the part on the search page and go to its hit (its section shown,
# the store names the part again), then show the next section's CGM drawing and click one of its
# call-outs, which selects its line. After File, Exit: a start whose stored language the database
# lacks opens in the default language with one message, and the start after it with none.
# Each step's grab is kept in the build's artefacts/kvo-user folder.
# Usage: kvo_user_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
shots=$VANTOR_BUILD_DIR/artefacts/kvo-user
rm -rf "$shots" && mkdir -p "$shots"
# Printing goes to a PDF file chosen in a save dialog, whatever printers the machine has.
export VANTOR_PRINTER=pdf
# The build's image viewer and the CGM control, registered as scripts/run does.
xs_catalogue Lumen.OCX CGMVIEW.OCX
win=$XS_KVO
vs() { timeout 20 "$bin/vsctl" get "$1" 2>/dev/null || true; }
# The titles of the shipped English and German bundles.
english_title='KVO Electronic Parts Catalogue' german_title='KVO Elektronischer Teilekatalog'

# The stored language ("Language" of the settings).
stored_language() {
    "$bin/vreg" query 'HKLM\Software\Vantor\KVO\Settings' /v Language 2>/dev/null | awk '$1 == "Language" {print $3}'
}
# Whether the program is in language CODE with the window title TITLE.
in_language() { [[ $(xdotool getwindowname "$win") == "$2" && $(stored_language) == "$1" ]]; }
# The pick list as the store mirrors it: its length, then each item's part number.
picks() {
    local n i
    n=$(vs KVO/PickList/Length)
    echo "$n"
    for ((i = 0; i < ${n:-0}; i++)); do vs "KVO/Picklist[$i]/PartNum"; done
}
# The messages the program showed (the store server logs its own start there too).
messages() { grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || true; }

# The language box's list, opened by a click on the box (right of the toolbar's first seven
# buttons): prints the list's window once it shows (as tall as its fifteen names).
open_languages() {
    local id height
    # The pointer comes to the box from elsewhere: right after a list closed by keys, Qt takes a
    # press with no motion before it for no click at all.
    timeout 10 xdotool mousemove --window "$win" --sync 300 300 mousemove --window "$win" --sync 300 37 click 1
    for _ in $(seq 100); do
        for id in $(timeout 10 xdotool search --onlyvisible --class '^KVO\.EXE$' 2>/dev/null); do
            [[ $id == "$win" ]] && continue
            height=$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Height: *//p')
            ((${height:-0} >= 15 * 14)) && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}
# A click on name INDEX (0 the first of the fifteen) of the open language list LIST.
click_language() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xs_click $((X + 40)) $((Y + HEIGHT * $2 / 15 + HEIGHT / 30))
}
# The names of language list LIST from the sixth on (Spanish to Chinese: never the current or the
# hovered one), grabbed into FILE.
grab_language_names() {
    xs_grab "$1" "$2" || return 1
    "$XS_PYTHON" - "$1" <<'EOF'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
w, h = image.size
image.crop((0, h * 5 // 15, w, h)).save(sys.argv[1])
EOF
}

# The part list's check boxes on grab FILE, right of the picture: 13-pixel squares whose edges
# (corners left out) have one colour that the pixels around them lack. Prints "X Y", the centre,
# of each unticked box whose line is not the selected one (left of the box the list's background,
# not the selection's), top to bottom.
unticked_boxes() {
    "$XS_PYTHON" - "$1" <<'EOF'
import sys
from collections import Counter
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
w, h = image.size
px = image.load()
size = 13
boxes = []
for x in range(w // 2, w - size):
    y = 1
    while y < h - size:
        c = px[x, y + 1]
        if px[x - 1, y + 6] == c or px[x, y + 6] != c:
            y += 1
            continue
        edges = [px[x, y + i] for i in range(1, size - 1)] + [px[x + size - 1, y + i] for i in range(1, size - 1)]
        edges += [px[x + i, y] for i in range(1, size - 1)] + [px[x + i, y + size - 1] for i in range(1, size - 1)]
        if all(e == c for e in edges) and px[x + 6, y - 1] != c and px[x + 6, y + size] != c:
            inside = [px[x + i, y + j] for i in range(3, size - 3) for j in range(3, size - 3)]
            boxes.append((x, y, any(sum(p) < 200 for p in inside)))
            y += size
        else:
            y += 1
if not boxes:
    sys.exit(1)
background = Counter(px[x - 2, y + 6] for x, y, _ in boxes).most_common(1)[0][0]
for x, y, ticked in sorted(boxes, key=lambda b: b[1]):
    if not ticked and px[x - 2, y + 6] == background:
        print(x + size // 2, y + size // 2)
EOF
}

# The part numbers of the list printed in PDF file FILE, one a line: on each printed line the
# words below the "Part number" heading and left of the "Description" heading, joined (a part
# number is printed in groups of digits).
printed_parts() {
    pdftotext -bbox "$1" - | "$XS_PYTHON" -c '
import re, sys
words = [(float(a), float(b), float(c), t) for a, b, c, t in re.findall(
    r"<word xMin=\"([\d.]+)\" yMin=\"([\d.]+)\" xMax=\"([\d.]+)\" yMax=\"[\d.]+\">([^<]*)</word>", sys.stdin.read())]
number = [w for w in words if w[3] == "number"]
description = [w for w in words if w[3] == "Description"]
if not number or not description:
    sys.exit(1)
part = [w for w in words if w[3] == "Part" and abs(w[1] - number[0][1]) < 1]
left, right, top = part[0][0] - 1, description[0][0] - 1, number[0][1] + 1
lines = {}
for x0, y0, x1, text in words:
    if y0 > top and left <= x0 and x1 <= right:
        lines.setdefault(round(y0), []).append((x0, text))
for y in sorted(lines):
    print("".join(t for _, t in sorted(lines[y])))
'
}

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

# A click on the check box of the first line, from the top, that is neither picked nor the
# selected one: that line becomes the current one and is picked, not the selected line.
selected_part=$(vs KVO/Context/Nav/PartNum)
box=$(unticked_boxes "$shots/5-picked.png" | head -n 1)
[[ -n $box ]] || xs_fail "no unticked check box of another line is on the screen"
read -r x y <<<"$box"
xs_click "$x" "$y"
xs_wait_value KVO/PickList/Length 2 10 || xs_fail "the check box click did not pick its line"
ticked_part=$(vs KVO/Context/Nav/PartNum)
[[ -n $ticked_part && $ticked_part != "$selected_part" ]] ||
    xs_fail "the check box click at $x $y did not make its line the current one (part '$ticked_part')"
mapfile -t pick_list < <(picks)
[[ ${pick_list[1]} == "$picked" && ${pick_list[2]#X} == "${ticked_part#X}" ]] ||
    xs_fail "the pick list holds ${pick_list[*]:1}, not $picked and the ticked line's part $ticked_part"
xs_grab "$shots/5-ticked.png"
echo "the check box of the line of part $ticked_part picked it"

# On the vehicle page, the language box switches to German (a click on its name) and back to
# English (Up and Enter in the list) five times: each time the title, the names in the box and
# the stored language follow, and the pick list stays as it was.
timeout 10 xdotool mousemove --window "$win" --sync 32 72 click 1
before=$(picks)
for round in 1 2 3 4 5; do
    languages=$(open_languages) || xs_fail "round $round: a click on the language box opened no list"
    grab_language_names "$shots/12-names-en$round.png" "$languages" || xs_fail "the language list did not settle"
    click_language "$languages" 3
    xs__poll 30 in_language DEU "$german_title" ||
        xs_fail "round $round: German chosen, the program is in '$(stored_language)' titled '$(xdotool getwindowname "$win")'"
    [[ $(picks) == "$before" ]] || xs_fail "round $round: the switch to German changed the pick list to $(picks)"
    languages=$(open_languages) || xs_fail "round $round: in German a click on the language box opened no list"
    grab_language_names "$shots/12-names-de$round.png" "$languages" || xs_fail "the language list did not settle"
    xs_key Up Return
    xs__poll 30 in_language ENG "$english_title" ||
        xs_fail "round $round: English chosen, the program is in '$(stored_language)' titled '$(xdotool getwindowname "$win")'"
    [[ $(picks) == "$before" ]] || xs_fail "round $round: the switch to English changed the pick list to $(picks)"
done
for round in 2 3 4 5; do
    cmp -s "$shots/12-names-en1.png" "$shots/12-names-en$round.png" || xs_fail "the English names differ in round $round"
    cmp -s "$shots/12-names-de1.png" "$shots/12-names-de$round.png" || xs_fail "the German names differ in round $round"
done
! cmp -s "$shots/12-names-en1.png" "$shots/12-names-de1.png" || xs_fail "the box kept its English names in German"
# English (United States), which the sample's database lacks, is offered but cannot be chosen:
# a click on it leaves the program as it was, without a message.
languages=$(open_languages) || xs_fail "a click on the language box opened no list"
click_language "$languages" 1
xs_key Escape
xs_wait_gone "$languages" 10 || xs_fail "the language list stayed open"
in_language ENG "$english_title" || xs_fail "a click on English (United States) changed the language"
[[ -z $(messages) ]] || xs_fail "the language switches showed messages: $(messages)"
xs_grab "$shots/12-languages.png"
echo "five switches to German and back kept the pick list: ${before//$'\n'/ }"

# Types FILE into the file dialog DIALOG (titled TITLE) and confirms it with Return. A slow program
# may still be completing the typed name when Return comes, and the completion takes that Return:
# while the dialog stays open without the file, Return again.
enter_file_name() {
    local dialog=$1 title=$2 file=$3
    xs_type --window "$dialog" "$file"
    sleep 0.3
    xs_key --window "$dialog" Return
    for _ in 1 2 3; do
        xs_wait_file "$file" 10 && break
        xs__find_window --name "^$title\$" >/dev/null || break
        xs_key --window "$dialog" Return
    done
}

# On the pick-list page (a click on its tab): File, Print (Ctrl+P), the print dialog's OK, then the
# PDF file's name in the save dialog. The printed part numbers are those of the pick list, in its
# order.
pdf=$VANTOR_PREFIX/picks.pdf
timeout 10 xdotool mousemove --window "$win" --sync 231 72 click 1
xs_key --window "$win" ctrl+p
dialog=$(xs_wait_window '^Print$') || xs_fail "Ctrl+P showed no print dialog"
xs_key --window "$dialog" Return
dialog=$(xs_wait_window '^Print to File$') || xs_fail "the print dialog's OK asked for no file"
enter_file_name "$dialog" "Print to File" "$pdf"
xs_wait_gone "$dialog" || xs_fail "the print file dialog stayed open"
# The file is complete once the program has ended the job: pdftotext reads its part list.
xs__poll 20 eval 'printed=$(printed_parts "$pdf" 2>/dev/null) && [[ -n $printed ]]' ||
    xs_fail "the printout $pdf shows no part list"
expected=$(printf '%s\n' "${pick_list[@]:1}" | sed 's/^X//')
[[ $(sed 's/^X//' <<<"$printed") == "$expected" ]] ||
    xs_fail "the printout lists parts '${printed//$'\n'/ }', the pick list '${expected//$'\n'/ }'"
echo "the printout lists the picked parts ${printed//$'\n'/ }"

# File, Save pick list (Ctrl+S) through the file dialog; eplcat lists the lines. The question that
# follows, whether to clear the list, takes its default answer (Yes) from the message log.
epl=$VANTOR_PREFIX/order.epl
xs_key --window "$win" ctrl+s
dialog=$(xs_wait_window '^Save As$') || xs_fail "Ctrl+S showed no file dialog"
enter_file_name "$dialog" "Save As" "$epl"
xs_wait_file "$epl" 10 || xs_fail "the pick list was not saved to $epl"
xs_wait_gone "$dialog" || xs_fail "the file dialog stayed open"
listed=$("$bin/eplcat" "$epl") || xs_fail "eplcat does not read $epl"
grep -qF "PartNo=\"$picked\"" <<<"$listed" || xs_fail "eplcat does not list part $picked: $listed"
grep -qF "PartNo=\"${pick_list[2]}\"" <<<"$listed" || xs_fail "eplcat does not list part ${pick_list[2]}: $listed"
xs_grab "$shots/6-saved.png"

# The search page (a click on its tab): a click on the kind "Part number" (its Alt+P is
# the Pick list menu's too) moves the focus into the part-number edit; the part typed there opens
# its completion list, and Enter searches (Search is the page's default button). Model and year
# come from the vehicle, so each hit stands under a group and a section heading: the part's first
# hit, in this section, is the third entry. Enter on it shows its section with its line chosen:
# the store names the part again and its call-out is lit.
timeout 10 xdotool mousemove --window "$win" --sync 292 72 click 1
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
xs_wait_menu || xs_fail "Alt+V opened no View menu"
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

# File, Exit from the keyboard in the main window of NAME.
exit_catalogue() {
    xs_focus "$win"
    xs_key --window "$win" alt+f
    xs_wait_menu || xs_fail "Alt+F opened no File menu"
    xs_key x
    xs_wait_exit "$1" 30 || xs_fail "the catalogue ($1) did not end with status 0 after File, Exit"
}
exit_catalogue kvo
! grep -v -e 'KAPLO\[' -e $'\tbox\t.*\t1357$' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"

# A start whose stored language the database lacks (English (United States)): the catalogue opens
# in English (United Kingdom), the default, with one message naming the language, and stores the
# default, so that the start after it opens without a message.
# Starts KVO.EXE as NAME and waits until it is ready; `win` is its main window.
start_catalogue() {
    xs_run "$1" KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue ($1) did not become ready"
    win=$(xs_wait_window "^$english_title\$" 30) || xs_fail "no main window ($1)"
}
: >"$XS_DIR/messages.txt"
"$bin/vreg" add 'HKLM\Software\Vantor\KVO\Settings' /v Language /t REG_SZ /d ENU /f >/dev/null
start_catalogue kvo-fallback
[[ $(stored_language) == ENG ]] || xs_fail "the start did not store the default language but '$(stored_language)'"
shown=$(messages)
[[ $(grep -c . <<<"$shown") == 1 && $shown == *"English (United States)"* ]] ||
    xs_fail "the start in a language the database lacks showed not one message naming it: $shown"
xs_grab "$shots/13-fallback.png"
exit_catalogue kvo-fallback
: >"$XS_DIR/messages.txt"
start_catalogue kvo-next
in_language ENG "$english_title" || xs_fail "the next start is in '$(stored_language)'"
exit_catalogue kvo-next
[[ -z $(messages) ]] || xs_fail "the next start showed messages: $(messages)"
echo "PASS"
