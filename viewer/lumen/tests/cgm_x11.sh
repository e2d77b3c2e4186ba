#!/usr/bin/env bash
# A CGM drawing and a zipped one in the Lumen control on a real X server: ocxhost hosts Lumen.OCX,
# which shows the drawing through the stand-in CGM control CGMVIEW.OCX. The screen grabs (kept in
# build/artefacts/cgm/) show the red group of the drawing; a click on it, through XTEST, fires
# HotspotTouched with the group's ID; after SetHotspotState the group's colour changes on the screen.
# Usage: cgm_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/cgm
mkdir -p "$artefacts"
xs_start
bin=$VANTOR_BUILD_DIR/bin
"$bin/regsvr32" /s "$bin/Lumen.OCX" || xs_fail "regsvr32 Lumen.OCX"
"$bin/regsvr32" /s "$bin/CGMVIEW.OCX" || xs_fail "regsvr32 CGMVIEW.OCX"

# Sheet "Sheet 1" of 200 x 100 units: group IsoO0 (hotspot 5) a red square, IsoO1 (hotspot 6, a
# table-2 group: white until selected) a green one.
cat >"$XS_DIR/drawing.txt" <<'DRAWING'
picture 0 0 200 100 Sheet 1
fill solid
group IsoO0
name 5
colour fill 255 0 0
rect 20 20 80 80
end
group IsoO1
name 6x
colour fill 0 160 0
rect 120 20 180 80
end
endpicture
DRAWING
"$bin/cgmtool" write "$XS_DIR/drawing.txt" -o "$VANTOR_PREFIX/SHEET.CGM" >"$XS_DIR/cgmtool.log" 2>&1 ||
    xs_fail "cgmtool write: $(cat "$XS_DIR/cgmtool.log")"
# The same drawing zipped where the viewer looks for D:\IMG\XYZ12345.CGM (the archive of hash 10).
mkdir -p "$VANTOR_PREFIX/drive_d/img"
"$XS_PYTHON" - "$VANTOR_PREFIX/SHEET.CGM" "$VANTOR_PREFIX/drive_d/img/0A.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w") as z:
    z.write(sys.argv[1], "XYZ12345.CGM")
PY

# Shows one drawing, grabs it, clicks the red square and checks the event and the recolouring.
check() { # NAME FILE
    local name=$1 file=$2
    xs_run "$name" ocxhost LUMEN.LumenCtrl.1 --show --events --size 400x300 --call CreateViewer \
        --call "LoadImageFile $file none" --call "SetHotspotState 6 2"
    local window
    window=$(xs_wait_window --class 'ocxhost') || xs_fail "$name: no ocxhost window"
    xs_grab "$artefacts/$name.png" "$window" || xs_fail "$name: the picture did not settle"
    local red blue
    red=$(xs_find_colour "$artefacts/$name.png" 255 0 0) || xs_fail "$name: no red group on the screen"
    blue=$(xs_find_colour "$artefacts/$name.png" 0 0 255) || xs_fail "$name: the selected table-2 group is not blue"
    local geometry x y
    geometry=$(xdotool getwindowgeometry --shell "$window")
    x=$(sed -n 's/^X=//p' <<<"$geometry")
    y=$(sed -n 's/^Y=//p' <<<"$geometry")
    read -r rx ry <<<"$red"
    # xs_click waits for the pointer to move: it must not already be where the last run clicked.
    timeout 10 xdotool mousemove $((x + 1)) $((y + 1))
    xs_click $((x + rx)) $((y + ry))
    xs__poll 5 grep -q $'^event\tHotspotTouched\t5\t0\t1$' "$XS_DIR/$name.log" ||
        xs_fail "$name: no HotspotTouched for the red group: $(cat "$XS_DIR/$name.log")"
    xs_stop "$name"
    echo "ok   $name (red at $red, blue at $blue)"
}

check cgm "$VANTOR_PREFIX/SHEET.CGM"
check zipped 'D:\IMG\XYZ12345.CGM'
echo ok
