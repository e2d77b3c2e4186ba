#!/usr/bin/env bash
# The dealer's German at 800x600 on a real X server (openbox) with KAPLO, on the small sample:
# the settings name German ("Language" DEU) and the store holds the empty text in
# "NavCurrentLanguage", as the toolbar leaves it when it starts. KVO.EXE starts and stays German,
# gives the store its DEU, and the settings keep DEU; an empty, an unknown and a lower-case code
# written to the store later change nothing; ENG switches to English and DEU back. A message box without a caption of its own
# is titled in the running language after each switch (the box: a language the sample lacks,
# asked for through the store). F1 without an installed help file says in German that the file
# C:\TOVI\KVO\kvo_DEU.hlp cannot be found. The status bar's filter pane lies whole on the window,
# its frame included; the main toolbar dragged off its dock floats within the screen.
# Usage: dealer_language_800x600_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
artefacts=$VANTOR_BUILD_DIR/artefacts/dealer-language
rm -rf "$artefacts" && mkdir -p "$artefacts"
english_title='KVO Electronic Parts Catalogue' german_title='KVO Elektronischer Teilekatalog'

xs_sample --screen 800x600x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
"$bin/vreg" add 'HKLM\Software\Vantor\KVO\Settings' /v Language /d DEU /f >/dev/null ||
    xs_fail "the settings did not take the language"

stored_language() {
    "$bin/vreg" query 'HKLM\Software\Vantor\KVO\Settings' /v Language 2>/dev/null | awk '$1 == "Language" {print $3}'
}
# The store lives while a client is connected: the monitor holds it from before the catalogue's
# start to the end.
xs_run monitor vsctl monitor --timeout 600
xs__poll 30 grep -q '^monitoring$' "$XS_DIR/monitor.log" || xs_fail "the monitor did not connect"
"$bin/vsctl" set NavCurrentLanguage '' >/dev/null || xs_fail "the store did not take the empty language"
[[ $("$bin/vsctl" type NavCurrentLanguage) == *8* || $("$bin/vsctl" type NavCurrentLanguage) == *BSTR* ]] ||
    xs_fail "NavCurrentLanguage holds no text: $("$bin/vsctl" type NavCurrentLanguage)"

xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready"
win=$(xs_wait_window '^KVO ' 30) || xs_fail "no main window"
# The splash window stays a moment in front of the main window, and hides on the first key.
xs_wait_no_splash 30 || xs_fail "the splash window stayed"

# The catalogue has carried out every store event sent before this one: it answers "HolvaneWnd"
# (the first edition's host key) with its window only once it reads the request.
catalogue_caught_up() {
    "$bin/vsctl" set HolvaneWnd 0 >/dev/null
    xs__poll 30 eval '[[ $(timeout 20 "$bin/vsctl" get HolvaneWnd 2>/dev/null) =~ ^[1-9][0-9]*$ ]]'
}
in_language() { [[ $(xdotool getwindowname "$win") == "$2" && $(stored_language) == "$1" ]]; }
catalogue_caught_up || xs_fail "the catalogue did not answer after its start"
in_language DEU "$german_title" ||
    xs_fail "started as '$(xdotool getwindowname "$win")' with the stored language '$(stored_language)'"
# The store named no language: the catalogue's own became the suite's, for the toolbar to follow.
[[ $("$bin/vsctl" get NavCurrentLanguage) == DEU ]] ||
    xs_fail "the suite's language is '$("$bin/vsctl" get NavCurrentLanguage)', not the catalogue's DEU"

for code in '' XYZ deu ENGL; do
    "$bin/vsctl" set NavCurrentLanguage "$code" >/dev/null
    catalogue_caught_up || xs_fail "the catalogue did not answer after the code '$code'"
    in_language DEU "$german_title" ||
        xs_fail "the code '$code' made it '$(xdotool getwindowname "$win")', stored '$(stored_language)'"
done

# A box titled by the program: the language the sample lacks (English, United States), refused with
# one message, whose caption is the running language's title.
messages() { grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || true; }
last_caption() { messages | awk -F'\t' '$2 == "box" {caption = $3} END {print caption}'; }
box_count() { messages | awk -F'\t' '$2 == "box"' | wc -l; }
refused_with_caption() {
    local before
    before=$(box_count)
    "$bin/vsctl" set NavCurrentLanguage ENU >/dev/null
    xs__poll 30 eval '(($(box_count) > before))' || xs_fail "no message for a language the sample lacks"
    [[ $(last_caption) == "$1" ]] || xs_fail "the box's caption is '$(last_caption)', not '$1'"
}
for round in ENG DEU; do
    title=$german_title
    [[ $round == ENG ]] && title=$english_title
    "$bin/vsctl" set NavCurrentLanguage "$round" >/dev/null
    xs__poll 60 in_language "$round" "$title" ||
        xs_fail "no switch to $round: '$(xdotool getwindowname "$win")', stored '$(stored_language)'"
    refused_with_caption "$title"
    catalogue_caught_up || xs_fail "the catalogue did not answer after the refused language"
    in_language "$round" "$title" || xs_fail "the refused language changed the $round catalogue"
done

# F1 without a help file installed: the German box under the German title names the file as the
# dealer knows it (the log doubles each backslash).
help_box() {
    messages | awk -F'\t' -v caption="$german_title" '$2 == "box" && $3 == caption {print $4}' |
        grep -qxF 'Die Hilfedatei "C:\\TOVI\\KVO\\kvo_DEU.hlp" wurde nicht gefunden.'
}
xs_key --window "$win" F1
xs__poll 20 help_box || xs_fail "F1 said no German help box: $(messages)"

xs_grab "$artefacts/main.png" "$win" || xs_fail "the main window's picture did not settle"
# The filter pane ends the status bar: its sunken frame's light right edge is one of the window's
# last columns, with the pane's background, no text, between it and the text.
"$XS_PYTHON" - "$artefacts/main.png" <<'PY' || xs_fail "the filter pane's right edge is not whole (see $artefacts/main.png)"
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
w, h = image.size
rows = range(h - 24, h)
def light(x): return sum(1 for y in rows if image.getpixel((x, y)) == (255, 255, 255))
def dark(x): return any(sum(image.getpixel((x, y))) < 300 for y in rows)
edge = next((x for x in range(w - 1, w - 5, -1) if light(x) >= 8), None)
if edge is None:
    sys.exit("no frame edge in the last four columns")
if dark(edge - 1):
    sys.exit(f"text touches the frame edge at column {edge}")
PY

# The toolbar's handle lies at its left end, under the menu bar; dragged down into the window the
# bar floats.
toolbar_window() {
    local id width height
    for id in $(timeout 10 xdotool search --onlyvisible --class '^KVO\.EXE$' 2>/dev/null); do
        [[ $id == "$win" ]] && continue
        width=$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Width: *//p')
        height=$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Height: *//p')
        ((${height:-0} >= 20 && ${height:-0} <= 80 && ${width:-0} >= 300)) && { echo "$id"; return 0; }
    done
    return 1
}
timeout 10 xdotool mousemove --window "$win" --sync 4 37 mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    timeout 10 xdotool mousemove --window "$win" --sync $((4 + step * 30)) $((37 + step * 30))
done
timeout 10 xdotool mouseup 1
bar=''
xs__poll 20 eval 'bar=$(toolbar_window)' || xs_fail "the toolbar did not float"
within_screen() {
    local info x y w h
    info=$(xwininfo -id "$bar") || return 1
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    echo "$x $y $w $h" >"$XS_DIR/toolbar.txt"
    ((x >= 0 && y >= 0 && x + w <= 800 && y + h <= 600))
}
xs__poll 20 within_screen || xs_fail "the floating toolbar lies at $(cat "$XS_DIR/toolbar.txt"), off the 800x600 screen"
xs_grab "$artefacts/floating.png" || xs_fail "the screen's picture did not settle"
echo "PASS"
