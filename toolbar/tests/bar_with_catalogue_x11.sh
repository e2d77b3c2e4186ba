#!/usr/bin/env bash
# The toolbar with the catalogue on the small sample, on a real X server (openbox): the bar shows
# KVO's cell with the catalogue's own icon; "A~KVO" hands A's vehicle to the running catalogue,
# which publishes it as its own context; clicking B's cell and then KVO's brings the catalogue to
# the front with B's vehicle ("Wexo/Action/AppInFocus" KVO, its window the active one). The bar
# and the catalogue are grabbed (build/artefacts/toolbar/bar_with_catalogue.png, catalogue_front.png).
# Usage: bar_with_catalogue_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/toolbar
mkdir -p "$artefacts"
xs_sample --screen 1600x1024x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"
bin=$VANTOR_BUILD_DIR/bin
# The bar at the screen's top left corner.
"$bin/vreg" add 'HKLM\Software\Wexo\Toolbar\About/Left' /ve /d 0 /f >/dev/null
"$bin/vreg" add 'HKLM\Software\Wexo\Toolbar\About/Top' /ve /d 0 /f >/dev/null

xs_run toolbar WEXOBAR.EXE
xs_wait_value Wexo/About/AppReady True || xs_fail "the toolbar did not start"
xs_run kvo KVO.EXE
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not get ready"
kvo_window=$(xs_wait_window '^KVO Electronic Parts Catalogue$') || xs_fail "no catalogue window"
xs_run a fakeapp --key A --order 7 --context Vehicle/Model=DalenJ --context Vehicle/Year=1990
xs_wait_value A/About/AppReady True || xs_fail "A did not start"
xs_run b fakeapp --key B --order 8 --context Vehicle/Model=Brisa --context Vehicle/Year=1996
xs_wait_value B/About/AppReady True || xs_fail "B did not start"

"$bin/vsctl" set Wexo/Action/ChangeToApp 'A~KVO' >/dev/null
xs_wait_value KVO/Context/Vehicle/Model "Dalen J" 30 || xs_fail "the catalogue did not take A's model"
xs_wait_value KVO/Context/Vehicle/Year 1990 || xs_fail "the catalogue did not take A's year"

bar=$(xs_wait_window '^WexoBar$') || xs_fail "no bar"
xs_grab "$artefacts/bar_with_catalogue.png" "$bar" || xs_fail "the bar's picture did not settle"
read -r bar_x bar_y < <(xwininfo -id "$bar" |
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2} END {print x+0, y+0}')
# Cells are 40 pixels apart in order (KVO, A, B), the first centred 33 pixels in and 25 down.
"$XS_PYTHON" - "$artefacts/bar_with_catalogue.png" "$bin/kvoicon.ico" <<'PY' || xs_fail "KVO's cell does not show the catalogue's icon"
import sys
from collections import Counter
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
icon = Image.open(sys.argv[2]).convert("RGB")
icon_colour = Counter(icon.getdata()).most_common(1)[0][0]
def cell(left):
    return Counter(shot.getpixel((x, y)) for x in range(left, left + 25) for y in range(13, 38))
kvo, a = cell(21), cell(61)
# The icon's main colour fills most of KVO's cell and none of A's (which has no icon file).
assert kvo[icon_colour] > 25 * 25 // 2, (icon_colour, kvo.most_common(3))
assert a[icon_colour] == 0, a.most_common(3)
PY

xs_click_for Wexo/Action/AppInFocus B $((bar_x + 33 + 80)) $((bar_y + 25)) ||
    xs_fail "a click on B's cell did not switch to B"
xs_click_for Wexo/Action/AppInFocus KVO $((bar_x + 33)) $((bar_y + 25)) 40 ||
    xs_fail "a click on KVO's cell did not bring the catalogue back"
xs_wait_value KVO/Context/Vehicle/Model "Brisa (Q10)" 30 || xs_fail "the catalogue did not take B's model"
xs_wait_value KVO/Context/Vehicle/Year 1996 || xs_fail "the catalogue did not take B's year"
active=
for _ in $(seq 300); do
    active=$(xdotool getactivewindow 2>/dev/null || true)
    [[ $active == "$kvo_window" ]] && break
    sleep 0.1
done
[[ $active == "$kvo_window" ]] || xs_fail "the catalogue's window is not in front (active: $active)"
xs_grab "$artefacts/catalogue_front.png" || xs_fail "the screen's picture did not settle"
echo ok
