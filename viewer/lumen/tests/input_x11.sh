#!/usr/bin/env bash
# The Lumen control on a real X server, with real input: ocxhost hosts Lumen.OCX by class id, loads
# rgb24.bmp (127 x 64 pixels), adds hotspot 7 at (10, 20, 52, 72) and makes hotspots movable; the
# screen grab (kept in build/artefacts/lumen/) shows the picture and the hotspot's white fill and blue
# border where the fitted mapping puts them; clicks, a right click, the size and flip buttons and two
# drags through XTEST give the events of the offscreen conformance run (its golden events.txt, less
# the call lines); last, ocxhost shows the control's property frame with its one page "General".
# Usage: input_x11.sh IMAGES   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
images=${1:?usage: input_x11.sh IMAGES}
if [[ ! -f $images/bmp/rgb24.bmp ]]; then
    echo "no rgb24.bmp under '$images'" >&2
    exit 1
fi
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/lumen
mkdir -p "$artefacts"
golden=$VANTOR_SOURCE_DIR/viewer/lumen/tests/conformance/lumen
xs_start
bin=$VANTOR_BUILD_DIR/bin
"$bin/regsvr32" /s "$bin/Lumen.OCX" || xs_fail "regsvr32 Lumen.OCX"
cp "$images/bmp/rgb24.bmp" "$VANTOR_PREFIX/rgb24.bmp"
export VANTOR_SCREEN=320x240mm@1024x768

xs_run host ocxhost LUMEN.LumenCtrl.1 --show --events --size 400x300 --call CreateViewer \
    --call "LoadImageFile $VANTOR_PREFIX/rgb24.bmp none" --call "AddHotspot 7 7 - 10 20 30 40" \
    --call "SetSizeButtonVisibility 0 1" --call "SetFlipButtonVisibility 1" --call "MovableHotspots 1"
window=$(xs_wait_window --class 'ocxhost') || xs_fail "no ocxhost window"
xs_grab "$artefacts/input.png" "$window" || xs_fail "the picture did not settle"

# The same calls offscreen give the same picture, pixel for pixel.
"$bin/ocxhost" LUMEN.LumenCtrl.1 --size 400x300 --call CreateViewer \
    --call "LoadImageFile $VANTOR_PREFIX/rgb24.bmp none" --call "AddHotspot 7 7 - 10 20 30 40" \
    --call "SetSizeButtonVisibility 0 1" --call "SetFlipButtonVisibility 1" --call "MovableHotspots 1" \
    --screenshot "$artefacts/offscreen.png" >"$XS_DIR/offscreen.log" 2>&1 || xs_fail "offscreen ocxhost"

# The control's 400 x 300 window holds the viewer; the 127 x 64 picture is fitted to the viewer's
# width, about 3.1 screen pixels a picture pixel. The hotspot's box (10, 20)-(52, 72), 42 x 52
# picture pixels, is about 131 x 162 on the screen from x 33 (its border, a thick pen, straddles
# the edges): pure blue, white inside; the picture beside it is rgb24.bmp's colours. (Pure blue also
# appears in the picture's blue band further right, so the border is looked for left of x 180.)
"$XS_PYTHON" - "$artefacts/input.png" "$artefacts/offscreen.png" <<'PY' || xs_fail "the grab does not show the picture and the hotspot"
import sys
from PIL import Image, ImageChops
image = Image.open(sys.argv[1]).convert("RGB")
if ImageChops.difference(image, Image.open(sys.argv[2]).convert("RGB")).getbbox():
    sys.exit("the grab differs from the offscreen picture")
data = image.load()
w, h = image.size
blue = [(x, y) for y in range(h) for x in range(180) if data[x, y] == (0, 0, 255)]
if not blue:
    sys.exit("no blue hotspot border")
left, right = min(x for x, _ in blue), max(x for x, _ in blue)
top, bottom = min(y for _, y in blue), max(y for _, y in blue)
print(f"hotspot border {left},{top} - {right},{bottom}")
if not (20 <= left <= 40 and 155 <= right <= 175 and 150 <= bottom - top <= 190):
    sys.exit("hotspot border not around x 33-164, about 162 high")
inside = data[(left + right) // 2, top + (bottom - top) // 4]
if inside != (255, 255, 255):
    sys.exit(f"hotspot not filled white: {inside}")
# Picture right of the hotspot, at the hotspot's middle height.
coloured = sum(1 for x in range(right + 10, w - 10) if data[x, (top + bottom) // 2] != (255, 255, 255))
if coloured < (w - right - 20) // 2:
    sys.exit(f"no picture right of the hotspot ({coloured} coloured pixels)")
PY

geometry=$(xdotool getwindowgeometry --shell "$window")
wx=$(sed -n 's/^X=//p' <<<"$geometry")
wy=$(sed -n 's/^Y=//p' <<<"$geometry")
log=$XS_DIR/host.log

# Pointer input at window coordinates, through XTEST; the pointer first moves (no button held), so
# every action reaches the window even at the point of the last one.
input() { # ACTION X Y
    local action=$1 x=$((wx + $2)) y=$((wy + $3))
    case $action in
    click) timeout 10 xdotool mousemove "$x" "$y" click 1 ;;
    rclick) timeout 10 xdotool mousemove "$x" "$y" click 3 ;;
    press) timeout 10 xdotool mousemove "$x" "$y" mousedown 1 ;;
    move) timeout 10 xdotool mousemove "$x" "$y" ;;
    release) timeout 10 xdotool mousemove "$x" "$y" mouseup 1 ;;
    esac
}
# Waits until the log holds N event lines.
events_reach() {
    xs__poll 10 eval "(( \$(grep -c '^event' '$log') >= $1 ))" ||
        xs_fail "after $2: $(grep -c '^event' "$log") events, not $1: $(cat "$log")"
}
input move 300 20
input click 95 190; events_reach 1 "a click on the hotspot"
input rclick 100 100; events_reach 2 "a right click"
input click 79 280; events_reach 3 "the maximise button"
input move 300 20
input click 79 280; events_reach 4 "the restore button"
input click 109 280; events_reach 5 "the flip button"
# A drag far up and left (clamped to the picture's corner), then one far down and right.
input press 95 190; input move 90 185; input move 10 60; input release 10 60
events_reach 6 "a drag up and left"
input press 60 100; input move 65 105; input move 390 290; input release 390 290
events_reach 7 "a drag down and right"
grep '^event' "$golden/events.txt" >"$XS_DIR/expected.txt"
grep '^event' "$log" >"$XS_DIR/events.txt" || true
diff -u "$XS_DIR/expected.txt" "$XS_DIR/events.txt" || xs_fail "events differ from the offscreen run's"
xs_stop host
echo "ok   input"

# The property frame: one tab, the page "General" of 250 x 62 dialog units (375 x 101 pixels).
xs_run pages ocxhost LUMEN.LumenCtrl.1 --show --property-pages
frame=$(xs_wait_window 'Lumen Control Properties') || xs_fail "no property frame"
grep -qx $'page\t{D74B6B8A-6A19-11D0-BEA9-0000F800AFEF}\t0x00000000\tLUMEN.LumenPropPage.1\tLumen Property Page\tGeneral\t375x101' \
    "$XS_DIR/pages.log" || xs_fail "property page listing: $(cat "$XS_DIR/pages.log")"
xs_grab "$artefacts/property_frame.png" "$frame" || xs_fail "the property frame did not settle"
xs_stop pages
echo "ok   property frame"
echo ok
