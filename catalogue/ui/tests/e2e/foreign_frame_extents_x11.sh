#!/usr/bin/env bash
# The frame's borders that another client writes on the catalogue's main window: on a real 800x600 X
# server with a window manager (openbox) and KAPLO, on the small sample, a client other than the
# window manager sets _NET_FRAME_EXTENTS (as xprop does), which any client may. Borders that no
# frame has leave the window where it is and its minimum size as it was: each side 2^31 - 1, each
# 2^32 - 1 (-1 to a signed reader), and sides wider together than a quarter of the screen. Borders
# a frame may have are followed, wider or narrower: the minimum grows to fit wider borders and
# returns once the window manager's own come back; narrower ones do not grow the window. A close
# with borders no frame has keeps the screen as the window's placement.
# Usage: foreign_frame_extents_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
source "$here/window_frame.sh"
bin=$VANTOR_BUILD_DIR/bin

xs_sample --screen 800x600x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready"
win=$(xs_wait_window '^KVO Electronic Parts Catalogue$' 30) || xs_fail "no main window"

where() { echo "the client at $(wf_client_rect "$win"), borders $(wf_extents "$win"), minimum $(wf_minimum "$win")"; }
framed_on_screen() { ! wf_maximised "$win" && [[ $(wf_frame_rect "$win") == "0 0 800 600" ]] && [[ $(wf_extents "$win") != "0 0 0 0" ]]; }
xs__poll 30 framed_on_screen || xs_fail "the window was not framed on the screen: $(where)"
wf_stays 3 framed_on_screen || xs_fail "the window left the screen after its start: $(where)"
read -r left right top bottom < <(wf_extents "$win")
frame="$left $right $top $bottom"
client=$(wf_client_rect "$win")

# Another client's borders, "left right top bottom", written as the window manager writes them.
set_extents() {
    local l r t b
    read -r l r t b <<<"$1"
    xprop -id "$win" -f _NET_FRAME_EXTENTS 32c -set _NET_FRAME_EXTENTS "$l,$r,$t,$b" ||
        xs_fail "xprop could not set the borders $1"
}
# The smallest client is 800 x 600 less the borders "left right top bottom".
minimum_for() {
    local l r t b
    read -r l r t b <<<"$1"
    [[ $(wf_minimum "$win") == "$((800 - l - r)) $((600 - t - b))" ]]
}
kept() { [[ $(wf_client_rect "$win") == "$client" ]] && minimum_for "$frame"; }
minimum_for "$frame" || xs_fail "started: the minimum does not fit the frame: $(where)"

# Borders a frame may have (together 40 of 200 across, 60 of 150 down): taken once the program has
# read every change written before them, so that a wrong minimum left by those would show.
wider='20 20 40 20'
for bogus in '2147483647 2147483647 2147483647 2147483647' '4294967295 4294967295 4294967295 4294967295' \
    '300 300 20 20' '1 1 160 1'; do
    set_extents "$bogus"
    wf_stays 3 kept || xs_fail "borders $bogus: the window did not stay as it was: $(where)"
    set_extents "$wider"
    xs__poll 30 minimum_for "$wider" || xs_fail "borders $bogus, then $wider: the minimum did not follow: $(where)"
    set_extents "$frame"
    xs__poll 30 minimum_for "$frame" || xs_fail "borders $bogus, $wider, then the frame's again: $(where)"
    [[ $(wf_client_rect "$win") == "$client" ]] || xs_fail "borders $bogus: the window moved: $(where)"
done

# Borders narrower than the manager's own, which a frame may have: the minimum they raise does not
# grow the window, whose frame would reach off the screen once the manager's borders come back.
set_extents '1 1 1 1'
wf_stays 5 eval '[[ $(wf_client_rect "$win") == "$client" ]]' || xs_fail "borders 1 1 1 1: the window grew: $(where)"
set_extents "$frame"
xs__poll 30 minimum_for "$frame" || xs_fail "borders 1 1 1 1, then the frame's again: $(where)"
framed_on_screen || xs_fail "borders 1 1 1 1, then the frame's again: the frame left the screen: $(where)"

set_extents '2147483647 2147483647 2147483647 2147483647'
xs_close kvo "$win" || xs_fail "the catalogue did not end on its close"
for value in "Max 0x0" "x 0x0" "y 0x0" "cx 0x320" "cy 0x258"; do
    read -r name expected <<<"$value"
    got=$("$bin/vreg" query 'HKCU\Software\Vantor\KVO\Settings' /v "$name" 2>/dev/null | awk -v n="$name" '$1 == n {print $3}')
    [[ $got == "$expected" ]] || xs_fail "closed with borders no frame has, the profile holds $name '$got'"
done
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
