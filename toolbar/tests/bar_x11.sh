#!/usr/bin/env bash
# WEXOBAR.EXE on a real X server (3840 x 1080, openbox) with two fakeapps whose icon files are red and
# blue: the bar comes up at its remembered place pulled onto the screen (99999 / -5 twips -> 3683, 0),
# 157 x 51 pixels, with the two pictures in their cells; it is grabbed (kept as
# build/artefacts/toolbar/bar.png). A click on A's cell switches to A; the drop-down's "About" shows
# six blanks and 1.3.70; "DEU" re-captions it and is kept in "About/Language".
# Usage: bar_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/toolbar
mkdir -p "$artefacts"
xs_start --wm --screen 3840x1080x24
xs_kaplo
export VANTOR_APPDIR=$VANTOR_PREFIX/wexobar VANTOR_MESSAGES=log:$XS_DIR/messages.txt
mkdir -p "$VANTOR_APPDIR" "$VANTOR_PREFIX/drive_c/ICONS"
vreg=$VANTOR_BUILD_DIR/bin/vreg
vsctl=$VANTOR_BUILD_DIR/bin/vsctl
"$vreg" add 'HKLM\Software\Wexo\Toolbar\About/Left' /ve /d 99999 /f >/dev/null
"$vreg" add 'HKLM\Software\Wexo\Toolbar\About/Top' /ve /d -5 /f >/dev/null
"$XS_PYTHON" - "$VANTOR_PREFIX/drive_c/ICONS" <<'PY'
import sys
from PIL import Image
for name, colour in (("red", (255, 0, 0)), ("blue", (0, 0, 255))):
    Image.new("RGB", (32, 32), colour).save(f"{sys.argv[1]}/{name}.png")
PY

xs_run toolbar WEXOBAR.EXE
xs_wait_value Wexo/About/AppReady True || xs_fail "the toolbar did not start"
xs_run a fakeapp --key A --order 1 --icon 'C:\ICONS\red.png'
xs_wait_value A/About/AppReady True || xs_fail "A did not start"
xs_run b fakeapp --key B --order 2 --icon 'C:\ICONS\blue.png'
xs_wait_value B/About/AppReady True || xs_fail "B did not start"
bar=$(xs_wait_window '^WexoBar$') || xs_fail "no bar with two programs"
xs_grab "$artefacts/bar.png" "$bar" || xs_fail "the bar's picture did not settle"
read -r x y width height < <(xwininfo -id "$bar" |
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2} /^ *Width/ {w=$2} /^ *Height/ {h=$2}
             END {print x+0, y+0, w+0, h+0}')
[[ "$x $y $width $height" == "3683 0 157 51" ]] || xs_fail "the bar is ${width}x$height at $x,$y"
# The cells' centres: A's at 4 + 1 + 8 + 20, B's 40 further, both 4 + 1 + 20 down.
"$XS_PYTHON" - "$artefacts/bar.png" <<'PY' || xs_fail "the pictures are not in their cells"
import sys
from PIL import Image
shot = Image.open(sys.argv[1]).convert("RGB")
assert shot.getpixel((33, 25)) == (255, 0, 0), shot.getpixel((33, 25))
assert shot.getpixel((73, 25)) == (0, 0, 255), shot.getpixel((73, 25))
PY

xs_click_for Wexo/RequestedApp A $((3683 + 33)) 25 || xs_fail "a click on A's cell did not switch to A"

# The drop-down's arrow (the last 12 pixels of its cell) opens the menu; "About" is its fourth item.
for attempt in 1 2 3; do
    xs_click $((3683 + 4 + 135)) 25
    xs_wait_menu 15 && break
done
xs_wait_menu 1 || xs_fail "the drop-down's arrow opened no menu"
xs_key Down Down Down Down Return
xs_wait_file "$XS_DIR/messages.txt" || xs_fail "no About box"
grep -qP '\tAbout\t      1\.3\.70\t' "$XS_DIR/messages.txt" || xs_fail "About box: $(cat "$XS_DIR/messages.txt")"

"$vsctl" set NavCurrentLanguage DEU >/dev/null
for _ in $(seq 300); do
    "$vreg" query 'HKLM\Software\Wexo\Toolbar\About/Language' /ve 2>/dev/null | grep -q DEU && break
    sleep 0.1
done
"$vreg" query 'HKLM\Software\Wexo\Toolbar\About/Language' /ve | grep -q DEU || xs_fail "About/Language is not DEU"
xs_stop toolbar
echo ok
