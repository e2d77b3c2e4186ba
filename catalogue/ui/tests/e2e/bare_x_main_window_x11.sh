#!/usr/bin/env bash
# KVO.EXE on an X server without a window manager (no _NET_SUPPORTING_WM_CHECK on the root): nobody
# frames or places its main window, so the program places it itself, at once. The window is mapped,
# viewable and wholly within the 1280x1024 screen; it is not left where it was built, off the
# screen.
# Usage: bare_x_main_window_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
xs_start --screen 1280x1024x24 || xs_fail "the X session did not start"
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    xs_fail "a window manager runs on the bare server"
fi
xs_kaplo || xs_fail "KAPLO could not be registered"
bin=$VANTOR_BUILD_DIR/bin
"$bin/sampledata" --prefix "$VANTOR_PREFIX" --size small >/dev/null || xs_fail "sampledata failed"
export VANTOR_APPDIR=$VANTOR_PREFIX/drive_c/TOVI/KVO VANTOR_MESSAGES=log:$XS_DIR/messages.txt
# The tests' recording viewer stands in for the image viewer the start-up checks.
"$bin/regsvr32" /s "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX" || xs_fail "regsvr32 failed"

xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready"
win=$(xs_wait_window '^KVO Electronic Parts Catalogue$' 30) || xs_fail "no visible main window"

# "left top width height state" of the window on the root.
place() {
    local info
    info=$(xwininfo -id "$win") || return 1
    printf '%s %s %s %s %s\n' "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")" "$(sed -n 's/^ *Width: *//p' <<<"$info")" \
        "$(sed -n 's/^ *Height: *//p' <<<"$info")" "$(sed -n 's/^ *Map State: *//p' <<<"$info")"
}
within_screen() {
    local x y w h state
    read -r x y w h state <<<"$(place)" || return 1
    [[ $state == IsViewable ]] && ((x >= 0 && y >= 0 && w >= 800 && h >= 600 && x + w <= 1280 && y + h <= 1024))
}
xs__poll 10 within_screen || xs_fail "the main window is at $(place), not viewable within the 1280x1024 screen"
xs_stop kvo
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
