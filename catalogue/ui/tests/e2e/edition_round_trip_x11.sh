#!/usr/bin/env bash
# KVO and YRN with the toolbar and KAPLO on the small sample, on a real X server (openbox), switched
# by clicks on the toolbar's cells as a dealer switches. YRN takes "DalenR" 1997 with its chassis
# number from another program (the model's own entry, not the "Dalen J" listed before it); KVO takes
# a Brisa (Q10) 1999 with its number. The round trip KVO → YRN → KVO then keeps KVO's vehicle: YRN
# does not list Brisa (Q10), says so once, keeps showing its Dalen 1997 with its own number but
# takes it out of its context, and KVO is handed nothing. Apply in YRN afterwards gives the Dalen
# again, asking first whether its chassis number may go (so the refusal left it there).
# Usage: edition_round_trip_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
xs_sample --screen 1600x1024x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
bin=$VANTOR_BUILD_DIR/bin
# The bar at the screen's top left corner.
"$bin/vreg" add 'HKLM\Software\Wexo\Toolbar\About/Left' /ve /d 0 /f >/dev/null
"$bin/vreg" add 'HKLM\Software\Wexo\Toolbar\About/Top' /ve /d 0 /f >/dev/null

xs_run toolbar WEXOBAR.EXE
xs_wait_value Wexo/About/AppReady True || xs_fail "the toolbar did not start"
xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "KVO did not get ready"
xs_run yrn YRN.EXE
xs_wait_value YRN/About/AppReady True 60 || xs_fail "YRN did not get ready"
yrn=$(xs_wait_window '^YRN Electronic Parts Catalogue$' 30) || xs_fail "no YRN window"
# The chassis numbers' last eight characters: V: 1997, "2": Dalen; X: 1999, "7": Brisa (Q10).
xs_run a fakeapp --key A --order 7 --context Vehicle/Model=DalenR --context Vehicle/Year=1997 \
    --context Vehicle/VIN=XT9DR3120V2000001
xs_wait_value A/About/AppReady True || xs_fail "A did not start"
xs_run b fakeapp --key B --order 8 --context Vehicle/Model=Brisa --context Vehicle/Year=1999 \
    --context Vehicle/VIN=XT9BR1120X7512345
xs_wait_value B/About/AppReady True || xs_fail "B did not start"

bar=$(xs_wait_window '^WexoBar$') || xs_fail "no bar"
read -r bar_x bar_y < <(xwininfo -id "$bar" |
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2} END {print x+0, y+0}')
# A click on a program's cell, until the program announces its focus. Cells are 40 pixels apart in
# order (KVO, YRN, A, B), the first centred 33 pixels in and 25 down.
switch_to() {
    local index
    case $1 in KVO) index=0 ;; YRN) index=1 ;; A) index=2 ;; B) index=3 ;; esac
    xs_click_for Wexo/Action/AppInFocus "$1" $((bar_x + 33 + 40 * index)) $((bar_y + 25)) 40 ||
        xs_fail "a click on $1's cell did not switch to it"
}
refusals() { grep -c $'\t1485$' "$XS_DIR/messages.txt" || true; }

switch_to A
switch_to YRN
xs_wait_value YRN/Context/Vehicle/Model Dalen 30 || xs_fail "YRN did not take Dalen"
xs_wait_value YRN/Context/Vehicle/Year 1997 || xs_fail "YRN did not take 1997"
xs_wait_value YRN/Context/Vehicle/VIN XT9DR3120V2000001 || xs_fail "YRN did not take the Dalen's number"
switch_to B
switch_to KVO
xs_wait_value KVO/Context/Vehicle/Model "Brisa (Q10)" 30 || xs_fail "KVO did not take Brisa (Q10)"
xs_wait_value KVO/Context/Vehicle/Year 1999 || xs_fail "KVO did not take 1999"
xs_wait_value KVO/Context/Vehicle/VIN XT9BR1120X7512345 || xs_fail "KVO did not take the Brisa's number"

# KVO → YRN: YRN's lists do not hold Brisa (Q10); it says so and drops its own vehicle items.
switch_to YRN
xs_wait_value YRN/Context/Vehicle/Model "" 30 || xs_fail "YRN still publishes a vehicle it did not take"
xs_wait_value YRN/Context/Vehicle/Year "" || xs_fail "YRN still publishes a year it did not take"
xs_wait_value YRN/Context/Vehicle/VIN "" || xs_fail "YRN still publishes a number it did not take"
[[ $(refusals) == 1 ]] || xs_fail "YRN told of the vehicle it does not hold $(refusals) times"

# YRN → KVO: the toolbar hands over YRN's list, which names no vehicle item (so KVO has nothing
# of a vehicle to apply), and KVO keeps Brisa (Q10) 1999 with its number.
switch_to KVO
handed=$("$bin/vsctl" get Wexo/Context)
[[ $handed != *Vehicle/* ]] || xs_fail "the toolbar handed KVO a vehicle: '$handed'"
xs__value_is KVO/Context/Vehicle/Model "Brisa (Q10)" ||
    xs_fail "KVO's model became '$("$bin/vsctl" get KVO/Context/Vehicle/Model 2>&1)'"
xs__value_is KVO/Context/Vehicle/Year 1999 ||
    xs_fail "KVO's year became '$("$bin/vsctl" get KVO/Context/Vehicle/Year 2>&1)'"
xs__value_is KVO/Context/Vehicle/VIN XT9BR1120X7512345 ||
    xs_fail "KVO's number became '$("$bin/vsctl" get KVO/Context/Vehicle/VIN 2>&1)'"

# Back in YRN's window (not through the bar, which would hand KVO's Brisa over again): its vehicle
# page (the page before the content page it shows) and Apply. The Dalen still holds its number, so
# the page asks once whether it may go, and applies the Dalen 1997 it shows.
xs_key --window "$yrn" ctrl+shift+Tab Return
xs_wait_value YRN/Context/Vehicle/Model Dalen 30 || xs_fail "Apply in YRN did not give the Dalen"
xs_wait_value YRN/Context/Vehicle/Year 1997 || xs_fail "Apply in YRN did not give 1997"
questions=$(grep -c $'\t1326$' "$XS_DIR/messages.txt" || true)
[[ $questions == 1 ]] || xs_fail "Apply in YRN asked about a chassis number $questions times"
[[ $(refusals) == 1 ]] || xs_fail "YRN told of the vehicle it does not hold $(refusals) times"
echo "PASS"
