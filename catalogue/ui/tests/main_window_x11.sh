#!/usr/bin/env bash
# KVO.EXE on a real X server (openbox) with KAPLO, on the small sample: it registers in the suite
# with "Hwnd" the X11 id of its main window, whose _NET_WM_PID is the program; activating the window
# announces the focus ("Wexo/Action/AppInFocus" = "KVO"); the window's frame fills the screen from
# its top-left corner; the window is grabbed (kept as
# build/artefacts/catalogue/main.png); closing it takes the program out of the store ("Running"
# False, "Hwnd" 0, the focus key emptied) and keeps the placement in the profile.
# On a screen of 800x600 the same holds: the frame, caption and borders included, is the screen.
# Usage: main_window_x11.sh [WIDTHxHEIGHT]   (1280x1024 by default; ctest gives VANTOR_BUILD_DIR,
# VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
screen=${1:-1280x1024}
screen_w=${screen%x*} screen_h=${screen#*x}
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/catalogue
grab=main.png
[[ $screen == 1280x1024 ]] || grab=main_$screen.png
mkdir -p "$artefacts"
# The tests' recording viewer stands in for the image viewer the start-up checks.
xs_sample --screen "${screen}x24" "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
bin=$VANTOR_BUILD_DIR/bin

xs_run kvo KVO.EXE
xs_wait_value KVO/About/Running True 60 || xs_fail "the catalogue did not register in the suite"
win=$(xs_wait_window '^KVO Electronic Parts Catalogue$') || xs_fail "no main window"
# The splash window stays a moment in front of the main window, whose grab it would spoil.
xs_wait_no_splash 30 || xs_fail "the splash window stayed"
hwnd=$("$bin/vsctl" get KVO/About/Hwnd)
[[ $hwnd == "$win" ]] || xs_fail "Hwnd $hwnd is not the main window $win"
[[ $(xdotool getwindowpid "$win") == $(xs_pid kvo) ]] || xs_fail "the window's _NET_WM_PID is not the program"

# The window's outer rectangle, frame included, fills the screen from (0,0): the caption lies on
# the screen, not above it. Printed as "left top width height" from the client's place and the
# frame extents openbox sets.
frame_rect() {
    local info extents left right top bottom x y w h
    info=$(xwininfo -id "$win") || return 1
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    [[ -n $extents ]] || return 1
    IFS=, read -r left right top bottom <<<"$extents"
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
frame_fills_screen() { [[ $(frame_rect) == "0 0 $screen_w $screen_h" ]]; }
xs__poll 15 frame_fills_screen || xs_fail "the frame is at $(frame_rect), not 0 0 $screen_w $screen_h"

"$bin/vsctl" set Wexo/Action/AppInFocus QEL >/dev/null
# The window manager may have activated the new window already: another program's window takes
# the activation first, so that giving it back is an activation the window sees. (Minimising and
# restoring instead left openbox without an active window now and then under load.) The round is
# tried up to three times.
xs_run other fakeapp --key OTHER
other=$(xs_wait_window '^OTHER$') || xs_fail "no window of the other program"
focused=
for attempt in 1 2 3; do
    xs_focus "$other" || true
    for _ in $(seq 50); do
        [[ $(xdotool getactivewindow 2>/dev/null) == "$other" ]] && break
        sleep 0.1
    done
    xs_focus "$win" || true
    if xs_wait_value Wexo/Action/AppInFocus KVO 15; then
        focused=1
        break
    fi
done
[[ -n $focused ]] || xs_fail "activating the window announced no focus"
xs_grab "$artefacts/$grab" "$win" || xs_fail "the main window's picture did not settle"

# The store ends with its last client, so the close's writes are read from a monitor's log.
xs_run monitor vsctl monitor --timeout 60
xs__poll 30 grep -q '^monitoring$' "$XS_DIR/monitor.log" || xs_fail "the monitor did not connect"
xs_close kvo "$win" || xs_fail "the catalogue did not end on its close"
log=$XS_DIR/monitor.log
xs__poll 10 grep -q $'^KVO/About/Hwnd\t' "$log" || xs_fail "no close writes: $(cat "$log")"
expected=$'monitoring\nKVO/About/AppReady\tboolean\tFalse\tchanged\nKVO/About/Running\tboolean\tFalse\tchanged'
expected+=$'\nKVO/About/Hwnd\tint\t0\tchanged\nWexo/Action/AppInFocus\tstring\t\tchanged'
[[ $(cat "$log") == "$expected" ]] || xs_fail "the close wrote other values than expected"
settings=$("$bin/vreg" query 'HKCU\Software\Vantor\KVO\Settings')
for name in x y cx cy Max; do
    grep -Eq "^ +$name +REG_DWORD" <<<"$settings" || xs_fail "the profile lacks $name: $settings"
done
# No message of the catalogue (the store server logs its own start there too).
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
