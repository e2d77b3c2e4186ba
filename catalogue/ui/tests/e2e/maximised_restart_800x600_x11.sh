#!/usr/bin/env bash
# A catalogue closed maximised starts maximised again, on the smallest screen it is made for: on a
# real X server of 800x600 with a window manager (openbox) and KAPLO, on the small sample,
# KVO.EXE is started, maximised through the window manager (as a task bar asks it), closed
# (the profile keeps "Max" = 1) and started again. Both times the maximised window, its frame and
# its status bar lie on the screen, and the size the window asks as its minimum fits there; restored
# after the second start, the window takes the whole screen (the profile keeps no placement of its
# own) with its frame, and its minimum still fits.
# Usage: maximised_restart_800x600_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR,
# VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
bin=$VANTOR_BUILD_DIR/bin
artefacts=$VANTOR_BUILD_DIR/artefacts/maximised-restart
rm -rf "$artefacts" && mkdir -p "$artefacts"
screen_w=800 screen_h=600

xs_sample --screen ${screen_w}x${screen_h}x24 "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX"

# The client's rectangle and the frame's (the client grown by the extents openbox sets), each as
# "left top width height".
client_rect() {
    local info
    info=$(xwininfo -id "$win") || return 1
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
             /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x+0, y+0, w+0, h+0}' <<<"$info"
}
frame_rect() {
    local extents left right top bottom x y w h
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    [[ -n $extents ]] || return 1
    IFS=, read -r left right top bottom <<<"$extents"
    read -r x y w h < <(client_rect) || return 1
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
on_screen() {
    local x y w h
    read -r x y w h <<<"$1"
    ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h))
}
maximised() { xprop -id "$win" _NET_WM_STATE | grep -q '_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT'; }
# The maximised window fills the screen, frame included, and lies on it whole.
fills_screen() {
    maximised && [[ $(frame_rect) == "0 0 $screen_w $screen_h" ]] && on_screen "$(client_rect)"
}
# The minimum size the window gives the window manager fits in its client area on this screen.
minimum_fits() {
    local hints min_w min_h x y w h
    hints=$(xprop -id "$win" WM_NORMAL_HINTS)
    read -r min_w min_h < <(sed -n 's/.*program specified minimum size: *\([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$hints")
    [[ -n ${min_w:-} ]] || return 0
    read -r x y w h < <(client_rect)
    ((min_w <= w && min_h <= h)) || { echo "minimum ${min_w}x$min_h, client ${w}x$h" >"$XS_DIR/minimum.txt"; return 1; }
}
# The status bar ends the window: the filter pane's sunken frame has its light right edge in one of
# the window's last columns, within its last rows.
status_bar_shown() {
    xs_grab "$artefacts/$1" "$win" || return 1
    "$XS_PYTHON" - "$artefacts/$1" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
w, h = image.size
rows = range(h - 24, h)
def light(x): return sum(1 for y in rows if image.getpixel((x, y)) == (255, 255, 255))
if not any(light(x) >= 8 for x in range(w - 1, w - 5, -1)):
    sys.exit("no status bar pane edge in the window's last rows")
PY
}

start_catalogue() {
    xs_run kvo KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready ($1)"
    win=$(xs_wait_window '^KVO Electronic Parts Catalogue$' 30) || xs_fail "no main window ($1)"
}

# Asks the window manager to maximise the window (`add`) or restore it (`remove`), as a task bar
# or the caption's button asks it: a _NET_WM_STATE message to the root window. Given again (up to
# three times) while the window's state does not follow.
set_maximised() {
    local change=$1
    for attempt in 1 2 3; do
        "$XS_PYTHON" - "$win" "$change" <<'PY' || return 1
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
atom = lambda name: x11.XInternAtom(display, name, 0)
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = int(sys.argv[1])
event.message.message_type = atom(b"_NET_WM_STATE")
event.message.format = 32
event.message.data[0] = 1 if sys.argv[2] == "add" else 0
event.message.data[1] = atom(b"_NET_WM_STATE_MAXIMIZED_VERT")
event.message.data[2] = atom(b"_NET_WM_STATE_MAXIMIZED_HORZ")
event.message.data[3] = 2  # from a pager or task bar
mask = (1 << 19) | (1 << 20)  # SubstructureNotify, SubstructureRedirect
x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, mask, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
        if [[ $change == add ]]; then xs__poll 10 maximised && return 0; else xs__poll 10 eval '! maximised' && return 0; fi
    done
    return 1
}

start_catalogue "first start"
set_maximised add || xs_fail "the window manager did not maximise the window"
xs__poll 15 fills_screen || xs_fail "maximised, the frame is at $(frame_rect), the client at $(client_rect)"
minimum_fits || xs_fail "maximised: $(cat "$XS_DIR/minimum.txt")"
status_bar_shown first.png || xs_fail "maximised: the status bar is not shown whole (see $artefacts/first.png)"

xs_close kvo "$win" || xs_fail "the catalogue did not end on its close"
max=$("$bin/vreg" query 'HKCU\Software\Vantor\KVO\Settings' /v Max 2>/dev/null | awk '$1 == "Max" {print $3}')
[[ $max == 0x1 ]] || xs_fail "closed maximised, the profile holds Max '$max'"

start_catalogue "second start"
xs__poll 15 fills_screen || xs_fail "started again, the frame is at $(frame_rect), the client at $(client_rect)"
minimum_fits || xs_fail "started again: $(cat "$XS_DIR/minimum.txt")"
status_bar_shown second.png || xs_fail "started again: the status bar is not shown whole (see $artefacts/second.png)"
# Restored, the window takes the placement the profile keeps (none: the whole screen) and its
# minimum still fits.
set_maximised remove || xs_fail "the window manager did not restore the window"
xs__poll 15 eval '[[ $(frame_rect) == "0 0 $screen_w $screen_h" ]]' ||
    xs_fail "restored, the frame is at $(frame_rect), the client at $(client_rect)"
minimum_fits || xs_fail "restored: $(cat "$XS_DIR/minimum.txt")"
! grep -v 'KAPLO\[' "$XS_DIR/messages.txt" || xs_fail "the catalogue showed messages"
echo "PASS"
