#!/usr/bin/env bash
# A language that another program asks for through the store ("NavCurrentLanguage") while that
# program's window is in front: KVO.EXE switches (the stored language follows) and the window
# that was active when the request came is active again afterwards, on a real X server with
# openbox and KAPLO, on the small sample. fakeapp stands for the program (the toolbar, a host).
# The catalogue's own window in front stays in front the same way. Each step is bounded.
# Usage: language_keeps_front_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
xs_catalogue "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
win=$XS_KVO

stored_language() {
    "$bin/vreg" query 'HKLM\Software\Vantor\KVO\Settings' /v Language 2>/dev/null | awk '$1 == "Language" {print $3}'
}
active() { timeout 10 xdotool getactivewindow 2>/dev/null; }
active_is() { [[ $(active) == "$1" ]]; }
# The catalogue has carried out every store event sent before this one: it answers "HolvaneWnd"
# (the first edition's host key) with its window only once it reads the request.
catalogue_caught_up() {
    "$bin/vsctl" set HolvaneWnd 0 >/dev/null
    xs__poll 30 eval '[[ $(timeout 20 "$bin/vsctl" get HolvaneWnd 2>/dev/null) =~ ^[1-9][0-9]*$ ]]'
}

xs_run other fakeapp --key OTHER
other=$(xs_wait_window '^OTHER$' 30) || xs_fail "the other program shows no window"

# Round by round: the window put in front, a language asked for, the switch seen in the settings.
round=0
for code in DEU ENG DEU; do
    round=$((round + 1))
    front=$other
    ((round == 2)) && front=$win
    # The user worked in the catalogue last (its key press is the newest user time the window
    # manager knows), then the other window came in front without input of its own, as a host
    # program's does when it brings itself forward.
    xs_key --window "$win" shift
    xs_focus "$front"
    xs__poll 10 active_is "$front" || xs_fail "round $round: window $front did not become active"
    "$bin/vsctl" set NavCurrentLanguage "$code" >/dev/null
    xs__poll 60 eval '[[ $(stored_language) == '"$code"' ]]' ||
        xs_fail "round $round: the catalogue did not switch to $code (stored: '$(stored_language)')"
    catalogue_caught_up || xs_fail "round $round: the catalogue did not answer after the switch"
    # The window manager carries out the catalogue's request after the catalogue made it.
    xs__poll 10 active_is "$front" ||
        xs_fail "round $round: window $front was active before the switch to $code, $(active) is after it"
done
echo "PASS"
