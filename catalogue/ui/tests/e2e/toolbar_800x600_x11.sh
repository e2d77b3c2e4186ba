#!/usr/bin/env bash
# Every button of the catalogue's toolbar on the smallest screen the suite is made for: on a real
# 800x600 X server with a window manager (openbox) and KAPLO, on the small sample, each edition (KVO,
# YRN) in English and in German, whose language box holds the longest names
# ("Englisch (Vereinigtes Königreich)"), with a host's window in the store, which adds the Hide
# button: the toolbar at its widest. It ends with the Hide and Help buttons, no "»" extension hides
# them: the rightmost thing drawn on the toolbar is the Help button, and a click on it shows the
# help (here the message that the help file cannot be found).
# Usage: toolbar_800x600_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
source "$here/window_frame.sh"
bin=$VANTOR_BUILD_DIR/bin
artefacts=$VANTOR_BUILD_DIR/artefacts/toolbar-800x600
rm -rf "$artefacts" && mkdir -p "$artefacts"

xs_sample --screen 800x600x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"

help_boxes() { grep -v 'KAPLO\[' "$XS_DIR/messages.txt" | awk -F'\t' '$2 == "box" && $4 ~ /\.hlp/' | wc -l; }

# The things drawn on the toolbar's right quarter, from the right, one a line as "LEFT RIGHT TOP
# BOTTOM" in the window: runs of columns that differ from each row's background (the row's
# commonest colour there, a line's own where a line crosses the window), parted by four plain
# columns. The toolbar's rows are those near the window's top whose last pixel shows the toolbar's
# shaded background rather than the window's plain one (the menu bar's, in the first row).
toolbar_items() {
    "$XS_PYTHON" - "$1" <<'PY'
import sys
from collections import Counter
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
w, h = image.size
rows = [y for y in range(min(h, 90)) if image.getpixel((w - 1, y)) != image.getpixel((w - 1, 0))]
background = {y: Counter(image.getpixel((x, y)) for x in range(w * 3 // 4, w)).most_common(1)[0][0] for y in rows}
def marked(x):
    return [y for y in rows if sum(abs(a - b) for a, b in zip(image.getpixel((x, y)), background[y])) > 60]
item = None
for x in range(w - 2, w * 3 // 4, -1):
    found = marked(x)
    if found:
        item = [x, item[1], min(item[2], *found), max(item[3], *found)] if item else [x, x, min(found), max(found)]
        plain = 0
    elif item:
        plain += 1
        if plain == 4:
            print(*item)
            item = None
PY
}

# The toolbar ends with the host's Hide button and the Help button, each in a group of its own:
# from the right a button, a separator, a button, a separator (a "»" extension is narrower than a
# button). Prints the Help button's middle, "X Y" in the window.
ends_with_hide_and_help() {
    local items i left right top bottom
    mapfile -t items < <(toolbar_items "$1")
    ((${#items[@]} >= 4)) || return 1
    for i in 0 1 2 3; do
        read -r left right top bottom <<<"${items[i]}"
        if ((i % 2 == 0)); then ((right - left >= 12)) || return 1; else ((right - left <= 3)) || return 1; fi
    done
    read -r left right top bottom <<<"${items[0]}"
    echo "$(((left + right) / 2)) $(((top + bottom) / 2))"
}

check_toolbar() {
    local program=$1 language=$2 key=${1%.EXE} win before x y cx cy shot
    "$bin/vreg" add "HKLM\\Software\\Vantor\\$key\\Settings" /v Language /d "$language" /f >/dev/null ||
        xs_fail "$program $language: the settings did not take the language"
    # The suite's language, which the program follows at its start, is the same.
    "$bin/vsctl" set NavCurrentLanguage "$language" >/dev/null || xs_fail "$program $language: the store did not take the language"
    xs_run app "$program"
    xs_wait_value "$key/About/AppReady" True 60 || xs_fail "$program $language: did not become ready"
    win=$(xs_wait_window "^$key " 30) || xs_fail "$program $language: no main window"
    # The splash window stays a moment in front of the main window, and hides on the first click.
    xs_wait_no_splash 30 || xs_fail "$program $language: the splash window stayed"
    shot=$artefacts/$key-$language.png
    # The pointer off the toolbar: a button under it is drawn raised, wider than its picture.
    timeout 10 xdotool mousemove 799 599 || true
    # The Hide button shows once the program has read the host's window from the store.
    xs__poll 30 eval 'xs_grab "$shot" "$win" && ends_with_hide_and_help "$shot" >/dev/null' ||
        xs_fail "$program $language: the toolbar does not end with the Hide and Help buttons (see $shot)"
    read -r x y < <(ends_with_hide_and_help "$shot")
    read -r cx cy _ < <(wf_client_rect "$win")
    before=$(help_boxes)
    xs_focus "$win" || true
    xs_click $((cx + x)) $((cy + y)) || xs_fail "$program $language: the click failed"
    xs__poll 30 eval '(($(help_boxes) > before))' ||
        xs_fail "$program $language: the click on the toolbar's last button at $x,$y showed no help (see $shot)"
    xs_close app "$win" || xs_fail "$program $language: did not end on its close"
}

# A host's window in the store shows the toolbar's Hide button, its widest form; the monitor keeps
# the store, and the value in it, from before the first start to the end.
xs_run monitor vsctl monitor --timeout 900
xs__poll 30 grep -q '^monitoring$' "$XS_DIR/monitor.log" || xs_fail "the monitor did not connect"
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
"$bin/vsctl" set HostWnd "$((root))" --type I4 >/dev/null || xs_fail "the store did not take the host's window"

for program in KVO.EXE YRN.EXE; do
    for language in ENG DEU; do
        check_toolbar "$program" "$language"
    done
done
echo "PASS"
