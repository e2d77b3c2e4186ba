#!/usr/bin/env bash
# KVO and YRN with the toolbar and KAPLO on the small sample, on a real X server (openbox), switched
# through the toolbar's "Wexo/Action/ChangeToApp": YRN takes Dalen 1997 from another program (the
# model's own entry, not the "Dalen J" listed before it); KVO takes Brisa (Q10) 1999; the round trip
# KVO → YRN → KVO then keeps KVO's vehicle: YRN does not list Brisa (Q10), says so once, keeps
# showing Dalen 1997 but takes it out of its context, and KVO is handed nothing.
# Usage: edition_round_trip_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
xs_sample "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
bin=$VANTOR_BUILD_DIR/bin

xs_run toolbar WEXOBAR.EXE
xs_wait_value Wexo/About/AppReady True || xs_fail "the toolbar did not start"
xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "KVO did not get ready"
xs_run yrn YRN.EXE
xs_wait_value YRN/About/AppReady True 60 || xs_fail "YRN did not get ready"
xs_run a fakeapp --key A --order 7 --context Vehicle/Model=Dalen --context Vehicle/Year=1997
xs_wait_value A/About/AppReady True || xs_fail "A did not start"
xs_run b fakeapp --key B --order 8 --context Vehicle/Model=Brisa --context Vehicle/Year=1999
xs_wait_value B/About/AppReady True || xs_fail "B did not start"

# The toolbar's switch from one program to another, done when the target announces its focus.
switch() {
    "$bin/vsctl" set Wexo/Action/ChangeToApp "$1~$2" >/dev/null
    xs_wait_value Wexo/Action/AppInFocus "$2" 40 || xs_fail "the switch from $1 to $2 did not end"
}

switch A YRN
xs_wait_value YRN/Context/Vehicle/Model Dalen 30 || xs_fail "YRN did not take Dalen"
xs_wait_value YRN/Context/Vehicle/Year 1997 || xs_fail "YRN did not take 1997"
switch B KVO
xs_wait_value KVO/Context/Vehicle/Model "Brisa (Q10)" 30 || xs_fail "KVO did not take Brisa (Q10)"
xs_wait_value KVO/Context/Vehicle/Year 1999 || xs_fail "KVO did not take 1999"

# KVO → YRN: YRN's lists do not hold Brisa (Q10); it says so and drops its own vehicle items.
switch KVO YRN
xs_wait_value YRN/Context/Vehicle/Model "" 30 || xs_fail "YRN still publishes a vehicle it did not take"
xs_wait_value YRN/Context/Vehicle/Year "" || xs_fail "YRN still publishes a year it did not take"
refusals=$(grep -c $'\t1485$' "$XS_DIR/messages.txt" || true)
[[ $refusals == 1 ]] || xs_fail "YRN told of the vehicle it does not hold $refusals times"

# YRN → KVO: the toolbar hands over YRN's list, which names no vehicle item (so KVO has nothing
# of a vehicle to apply), and KVO keeps Brisa (Q10) 1999.
switch YRN KVO
handed=$("$bin/vsctl" get Wexo/Context)
[[ $handed != *Vehicle/* ]] || xs_fail "the toolbar handed KVO a vehicle: '$handed'"
xs__value_is KVO/Context/Vehicle/Model "Brisa (Q10)" ||
    xs_fail "KVO's model became '$("$bin/vsctl" get KVO/Context/Vehicle/Model 2>&1)'"
xs__value_is KVO/Context/Vehicle/Year 1999 ||
    xs_fail "KVO's year became '$("$bin/vsctl" get KVO/Context/Vehicle/Year 2>&1)'"
echo "PASS"
