#!/usr/bin/env bash
# KVO.EXE on a real X server (openbox) with KAPLO, on the small sample, driven by real key and
# mouse events: a model and a year chosen in the vehicle page's lists and applied with Enter
# publish "Vehicle/Model" and "Vehicle/Year" (no section yet) and make the content page current;
# the group "02" (shown as "2") and its section 1 publish "Nav/KVOSection" and "Nav/KVOPage" as the
# page shows them, Enter shows the section (the document's designation and "%04d" page last); File, Exit ends the program
# with status 0 and takes it out of the store. Each step is bounded.
# Usage: vehicle_content_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
xs_catalogue "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
win=$XS_KVO
vs() { timeout 20 "$bin/vsctl" get "$1" 2>/dev/null || true; }

# The vehicle: Arvo, J - 1988, applied with Enter from the keyboard.
xs_catalogue_vehicle
[[ -z $(vs KVO/Context/Nav/KVOSection) ]] || xs_fail "a section is published before one was chosen"
[[ -z $(vs KVO/Context/Nav/KVOPage) ]] || xs_fail "a page is published before one was chosen"

# The content page: group "2" by a click, its section 1 by keys, shown by Enter.
xs_catalogue_section
[[ $(vs KVO/Context/Nav/KVOSection) == 02 ]] || xs_fail "the document did not publish the group's designation"

# File, Exit from the keyboard.
xs_key --window "$win" alt+f
xs_wait_menu || xs_fail "Alt+F opened no File menu"
xs_key x
xs_wait_exit kvo 30 || xs_fail "the catalogue did not end with status 0 after File, Exit"
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
