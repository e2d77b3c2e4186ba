#!/usr/bin/env bash
# A window manager that frames the catalogue's main window late, on a real 800x600 X server with KAPLO,
# on the small sample: the window ends as one framed at once, its whole frame on the screen. Ways
# to be late:
#   held     openbox runs but is stopped (SIGSTOP) from before KVO.EXE starts until the program has
#            given up waiting for a frame and placed its window as an unframed one (its minimum size
#            then the whole screen); then it goes on (SIGCONT) and frames the window while the
#            program is busy (stopped until the frame is there), as on a crowded machine, so that
#            the program learns of the frame only after the window manager has done all its work.
#   started  no window manager runs when KVO.EXE starts, so it places its window itself; openbox
#            starts afterwards and frames the window.
#   held, maximised meanwhile  held as above, and maximised by a task bar's request before the
#            program learns of the frame; restored, it takes its placement with its normal frame.
#   maximised  as started, with "Max" 1 in the profile: the window starts maximised without a manager
#            (the whole screen its client area); the manager that comes keeps it maximised, and the
#            maximised frame, its caption included, lies on the screen whole: the minimum counted
#            without a frame would hold the client at the screen's size, the frame below the screen.
# Each time the frame then fills the screen (the profile's placement: none at first, the screen
# after the first close), the window is not maximised, the smallest window it allows is 800 x 600
# with its frame, and a close keeps the screen as its placement with "Max" 0.
# Usage: late_frame_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
source "$here/window_frame.sh"
bin=$VANTOR_BUILD_DIR/bin
title='^KVO Electronic Parts Catalogue$'

xs_sample --screen 800x600x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && xs__alive "$wm"; }
where() { echo "the client at $(wf_client_rect "$win"), frame $(wf_extents "$win" || echo none), $(xprop -id "$win" _NET_WM_STATE)"; }
framed_on_screen() {
    ! wf_maximised "$win" && [[ $(wf_frame_rect "$win") == "0 0 800 600" ]] && [[ $(wf_extents "$win") != "0 0 0 0" ]]
}
# The main window before anybody maps it: found by its title among all windows.
unmapped_window() { timeout 10 xdotool search --name "$title" 2>/dev/null | head -n 1; }
unframed_minimum() { [[ $(wf_minimum "$win") == "800 600" ]]; }

check_framed() {
    local min_w min_h left right top bottom
    xs__poll 30 framed_on_screen || xs_fail "$1: framed late, $(where)"
    wf_stays 3 framed_on_screen || xs_fail "$1: on the screen for a moment only, $(where)"
    read -r min_w min_h < <(wf_minimum "$win") || xs_fail "$1: the window asks no minimum size"
    read -r left right top bottom < <(wf_extents "$win")
    ((min_w + left + right == 800 && min_h + top + bottom == 600)) ||
        xs_fail "$1: the minimum client ${min_w}x$min_h with the frame $left $right $top $bottom is not 800x600"
    xs_close kvo "$win" || xs_fail "$1: the catalogue did not end on its close"
    local value name expected got
    for value in "Max 0x0" "x 0x0" "y 0x0" "cx 0x320" "cy 0x258"; do
        read -r name expected <<<"$value"
        got=$("$bin/vreg" query 'HKCU\Software\Vantor\KVO\Settings' /v "$name" 2>/dev/null | awk -v n="$name" '$1 == n {print $3}')
        [[ $got == "$expected" ]] || xs_fail "$1: closed, the profile holds $name '$got'"
    done
}

# Held: the window manager stands still until the program has placed its window without a frame;
# with "maximise", a task bar has it maximised before the program learns of the frame.
wm=$XS_WM
step=''
held_fail() {
    kill -CONT "$wm" "$(xs_pid kvo)"
    xs_fail "$step: $*"
}
start_held() {
    step=$1
    kill -STOP "$wm"
    xs_run kvo KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || held_fail "the catalogue did not become ready"
    xs__poll 30 eval 'win=$(unmapped_window); [[ -n $win ]]' || held_fail "no main window"
    xs__poll 30 unframed_minimum || held_fail "the program did not place its window as unframed: $(where)"
    kill -STOP "$(xs_pid kvo)"
    kill -CONT "$wm"
    xs__poll 30 eval 'wf_extents "$win" >/dev/null && xwininfo -id "$win" | grep -q IsViewable' ||
        held_fail "the window manager did not frame the window"
    if [[ ${2:-} == maximise ]]; then
        wf_ask_maximised "$win" add || held_fail "the maximise request could not be sent"
        xs__poll 30 wf_maximised "$win" || held_fail "the window manager did not maximise the window"
    fi
    kill -CONT "$(xs_pid kvo)"
}
maximised_on_screen() { wf_maximised "$win" && [[ $(wf_frame_rect "$win") == "0 0 800 600" ]]; }
check_maximised_then_restored() {
    xs__poll 30 maximised_on_screen || xs_fail "$1: framed late, $(where)"
    wf_stays 3 maximised_on_screen || xs_fail "$1: on the screen for a moment only, $(where)"
    wf_ask_maximised "$win" remove || xs_fail "$1: the restore request could not be sent"
    check_framed "$1, restored"
}

start_held held
check_framed held

start_held "held, maximised meanwhile" maximise
check_maximised_then_restored "held, maximised meanwhile"

# No manager at the catalogue's start; it comes once the window lies on the screen unframed.
start_before_manager() {
    xs__end_pid "$wm"
    xs__poll 20 eval '! wm_running' || xs_fail "the window manager did not end"
    xs_run kvo KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || xs_fail "$1: the catalogue did not become ready"
    win=$(xs_wait_window "$title" 30) || xs_fail "$1: no main window"
    xs__poll 30 eval '[[ $(wf_client_rect "$win") == "0 0 800 600" ]]' || xs_fail "$1: not placed unframed: $(where)"
    xs_run wm openbox --sm-disable
    wm=$(xs_pid wm)
    xs__poll 20 wm_running || xs_fail "the window manager did not start again"
}

start_before_manager started
check_framed started

# Maximised: as started, but closed maximised before.
"$bin/vreg" add 'HKCU\Software\Vantor\KVO\Settings' /v Max /t REG_DWORD /d 1 /f >/dev/null
start_before_manager maximised
check_maximised_then_restored maximised
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
