#!/usr/bin/env bash
# KVO.EXE on a real X server (openbox) with KAPLO, on the small sample, with fakeapp as the dealer
# management program ("DMS System"): Tools, Dealer system starts it once; minimised, the same
# command restores it instead of starting a second one; after it ended, the command starts it
# again. Each step is bounded.
# Usage: dealer_program_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
xs_sample "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
bin=$VANTOR_BUILD_DIR/bin
"$bin/vreg" add 'HKLM\Software\Vantor\KVO\Settings' /v 'DMS System' /d "$bin/fakeapp --key DMS" /f >/dev/null
starts=$VANTOR_PREFIX/fakeapp-starts.log

xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready"
win=$(xs_wait_window '^KVO Electronic Parts Catalogue$') || xs_fail "no main window"
# The splash window stays a moment in front of the main window, and hides on the first key.
xs_wait_no_splash 30 || xs_fail "the splash window stayed"
dealer_system() { xs_key --window "$win" alt+t d; }
hidden() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
count_starts() { [[ -f $starts ]] && wc -l <"$starts" || echo 0; }

dealer_system
dms=$(xs_wait_window '^DMS$' 30) || xs_fail "the dealer program did not start"
first=$(xdotool getwindowpid "$dms")
[[ $(count_starts) == 1 ]] || xs_fail "expected one start: $(cat "$starts")"

# Minimised, then the command again: the same program comes back, nothing new starts.
timeout 10 xdotool windowminimize --sync "$dms" || true
xs__poll 10 hidden "$dms" || xs_fail "the dealer program's window did not minimise"
dealer_system
xs__poll 20 eval "! hidden $dms" || xs_fail "the dealer program's window was not restored"
sleep 1
[[ $(count_starts) == 1 ]] || xs_fail "a second dealer program started: $(cat "$starts")"

# Ended: the next command starts it again.
kill "$first"
xs_wait_gone "$dms" 20 || xs_fail "the dealer program did not end"
# Under a sanitizer's load the menu's key can arrive before the menu shows; the command is then
# given again (a program already started is only raised, so this never starts two).
for attempt in 1 2 3; do
    dealer_system
    xs__poll 15 eval '[[ $(count_starts) == 2 ]]' && break
done
[[ $(count_starts) == 2 ]] || xs_fail "the dealer program did not start again"
again=$(xs_wait_window '^DMS$' 30) || xs_fail "the second dealer program shows no window"
[[ $(xdotool getwindowpid "$again") != "$first" ]] || xs_fail "the old program's window came back"
echo "PASS"
