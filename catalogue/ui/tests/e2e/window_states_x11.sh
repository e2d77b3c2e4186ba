#!/usr/bin/env bash
# The catalogue's main window through the window manager's state changes, on a real X server with a
# window manager (openbox) and KAPLO, on the small sample, with no placement in the profile: KVO.EXE
# starts as a normal window that fills the screen; it is maximised as a task bar asks it (a
# _NET_WM_STATE message), restored the same way, maximised again by the caption's maximise button
# and closed (the profile keeps "Max" 1), started again maximised and restored, and closed (the
# profile keeps "Max" 0 and the screen as its placement). After each step the state is the one
# asked for and stays so, the whole frame lies on the screen (the whole screen: the normal window
# takes the screen, having no placement of its own), the status bar ends the window, and the
# smallest window the catalogue allows, its normal frame included, is 800 x 600 (never the
# maximised client's size, which would push a restored frame off a screen of that size).
# Usage: window_states_x11.sh [WIDTHxHEIGHT]   (800x600 by default; ctest gives VANTOR_BUILD_DIR,
# VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
screen=${1:-800x600}
screen_w=${screen%x*} screen_h=${screen#*x}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
source "$here/window_frame.sh"
bin=$VANTOR_BUILD_DIR/bin
artefacts=$VANTOR_BUILD_DIR/artefacts/window-states-$screen
rm -rf "$artefacts" && mkdir -p "$artefacts"

xs_sample --screen "${screen}x24" "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"

start_catalogue() {
    xs_run kvo KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready ($1)"
    win=$(xs_wait_window '^KVO Electronic Parts Catalogue$' 30) || xs_fail "no main window ($1)"
}
close_catalogue() {
    xs_close kvo "$win" || xs_fail "the catalogue did not end on its close ($1)"
}
profile() {
    "$bin/vreg" query 'HKCU\Software\Vantor\KVO\Settings' /v "$1" 2>/dev/null | awk -v name="$1" '$1 == name {print $3}'
}
where() { echo "the frame at $(wf_frame_rect "$win"), the client at $(wf_client_rect "$win"), $(xprop -id "$win" _NET_WM_STATE)"; }

# The frame fills the screen; maximised or not as asked.
fills_screen_maximised() { wf_maximised "$win" && [[ $(wf_frame_rect "$win") == "0 0 $screen_w $screen_h" ]]; }
fills_screen_normal() { ! wf_maximised "$win" && [[ $(wf_frame_rect "$win") == "0 0 $screen_w $screen_h" ]]; }
# Reached within the bound and kept for three seconds, while the program answers the change.
reach() {
    local state=$1 step=$2
    xs__poll 30 "$state" || xs_fail "$step: not ${state#fills_screen_}: $(where)"
    wf_stays 3 "$state" || xs_fail "$step: ${state#fills_screen_} for a moment only: $(where)"
}

# The smallest client the window allows, with the normal frame around it: 800 x 600 where that
# frame is known to the program (exactly), else no more than the screen.
normal_frame=''
minimum_is_800x600() {
    local min_w min_h left right top bottom
    read -r min_w min_h < <(wf_minimum "$win") || min_w=''
    read -r left right top bottom <<<"$normal_frame"
    [[ -n $min_w ]] || xs_fail "$1: the window asks no minimum size"
    ((min_w + left + right == 800 && min_h + top + bottom == 600)) ||
        xs_fail "$1: the minimum client ${min_w}x$min_h with the frame $normal_frame is not 800x600"
}
minimum_fits() {
    local min_w min_h left right top bottom
    read -r min_w min_h < <(wf_minimum "$win") || return 0
    read -r left right top bottom <<<"$normal_frame"
    ((min_w + left + right <= screen_w && min_h + top + bottom <= screen_h)) ||
        xs_fail "$1: the minimum client ${min_w}x$min_h with the frame $normal_frame exceeds the screen"
}

# The status bar ends the window: the filter pane's sunken frame has its light right edge in one of
# the window's last columns, within its last rows.
status_bar_shown() {
    xs_grab "$artefacts/$1" "$win" || return 1
    "$XS_PYTHON" - "$artefacts/$1" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
w, h = image.size
rows = range(h - 24, h)
def light(x): return sum(1 for y in rows if image.getpixel((x, y)) == (255, 255, 255))
if not any(light(x) >= 8 for x in range(w - 1, w - 5, -1)):
    sys.exit("no status bar pane edge in the window's last rows")
PY
}

# Openbox's default theme puts the caption's buttons iconify, maximise and close at the frame's
# right end: the maximise button's middle lies 27 pixels left of the frame's right edge and 10
# below its top.
click_maximise_button() {
    local x y w h
    read -r x y w h < <(wf_frame_rect "$win") || xs_fail "no frame to click"
    xs_click $((x + w - 27)) $((y + 10)) || xs_fail "the click on the caption's maximise button failed"
}

start_catalogue "first start"
reach fills_screen_normal "started"
normal_frame=$(wf_extents "$win")
minimum_is_800x600 "started"

wf_ask_maximised "$win" add || xs_fail "the maximise request could not be sent"
reach fills_screen_maximised "maximised by request"
minimum_is_800x600 "maximised by request"
status_bar_shown maximised.png || xs_fail "maximised: the status bar is not shown whole (see $artefacts/maximised.png)"

wf_ask_maximised "$win" remove || xs_fail "the restore request could not be sent"
reach fills_screen_normal "restored by request"
minimum_is_800x600 "restored by request"

click_maximise_button
reach fills_screen_maximised "maximised by the caption's button"
minimum_is_800x600 "maximised by the caption's button"

close_catalogue "maximised"
[[ $(profile Max) == 0x1 ]] || xs_fail "closed maximised, the profile holds Max '$(profile Max)'"

start_catalogue "second start"
reach fills_screen_maximised "started again"
minimum_fits "started again"
status_bar_shown again.png || xs_fail "started again: the status bar is not shown whole (see $artefacts/again.png)"

wf_ask_maximised "$win" remove || xs_fail "the restore request could not be sent"
reach fills_screen_normal "restored after the start"
[[ $(wf_extents "$win") == "$normal_frame" ]] || xs_fail "restored, the frame's borders are $(wf_extents "$win")"
minimum_is_800x600 "restored after the start"
status_bar_shown restored.png || xs_fail "restored: the status bar is not shown whole (see $artefacts/restored.png)"

close_catalogue "restored"
for value in "Max 0x0" "x 0x0" "y 0x0" "cx $(printf '0x%x' "$screen_w")" "cy $(printf '0x%x' "$screen_h")"; do
    read -r name expected <<<"$value"
    [[ $(profile "$name") == "$expected" ]] || xs_fail "closed restored, the profile holds $name '$(profile "$name")'"
done
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
