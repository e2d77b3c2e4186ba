#!/usr/bin/env bash
# window_frame.sh: a top-level window's place and state as the window manager keeps them, for the X
# tests of the catalogue's main window (sourced after platform/testing/xsession.sh). Rectangles are
# "left top width height" on the root.
#   wf_client_rect ID              the client area
#   wf_extents ID                  the frame's borders, "left right top bottom" (_NET_FRAME_EXTENTS)
#   wf_frame_rect ID               the frame: the client grown by the extents
#   wf_on_screen RECT W H          the rectangle lies wholly on a W x H screen
#   wf_maximised ID                the manager holds the window maximised both ways
#   wf_ask_maximised ID add|remove asks the manager to maximise or restore the window, as a task bar
#                                  asks it: a _NET_WM_STATE message to the root window
#   wf_minimum ID                  the smallest client the window asks for (WM_NORMAL_HINTS), "W H",
#                                  empty when it asks none
#   wf_stays SECONDS COMMAND...    COMMAND keeps succeeding, polled for SECONDS: a state that was
#                                  reached is not left again by what the program does in answer

wf_client_rect() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
             /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x+0, y+0, w+0, h+0}' <<<"$info"
}

wf_extents() {
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [[ -n $extents ]] || return 1
    tr ',' ' ' <<<"$extents"
}

wf_frame_rect() {
    local left right top bottom x y w h
    read -r left right top bottom < <(wf_extents "$1") || return 1
    read -r x y w h < <(wf_client_rect "$1") || return 1
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

wf_on_screen() {
    local x y w h
    read -r x y w h <<<"$1"
    ((x >= 0 && y >= 0 && x + w <= $2 && y + h <= $3))
}

wf_maximised() {
    local state
    state=$(xprop -id "$1" _NET_WM_STATE 2>/dev/null) || return 1
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

wf_ask_maximised() {
    "$XS_PYTHON" - "$1" "$2" <<'PY'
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
}

wf_minimum() {
    xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null |
        sed -n 's/.*program specified minimum size: *\([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}

wf_stays() {
    local seconds=$1; shift
    local end=$((SECONDS + seconds))
    while ((SECONDS < end)); do
        "$@" || return 1
        sleep 0.1
    done
}
