#!/usr/bin/env bash
# xsession.sh: a real X session for tests (Xvfb, optionally openbox, KAPLO, xdotool input, PNG grabs
# and bounded waits), ended as a whole when the test ends.
#
# In a bash test script (run it with `vantor_add_test(NAME COMMAND bash SCRIPT ... PROPERTIES LABELS x11)`):
#   source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
#   xs_start [--wm] [--screen WxHxD]   a fresh prefix (VANTOR_PREFIX, under VANTOR_TEST_ROOT), Xvfb on a
#                                      free display with a cookie of its own (DISPLAY, XAUTHORITY), Qt on
#                                      xcb, openbox with --wm; an EXIT trap ends all it started
#   xs_kaplo                           registers KAPLO.EXE in the prefix; clients (vsctl too) start it
#   xs_catalogue OCX...                the catalogue on the small sample: xs_start --wm on a 1280x1024 screen,
#                                      KAPLO, the sample in the prefix (VANTOR_APPDIR; messages logged to
#                                      $XS_DIR/messages.txt), each control (a name in build/bin or a path)
#                                      registered with regsvr32 /s, KVO.EXE started as "kvo" and waited for
#                                      until ready and its splash window gone; XS_KVO is its main window,
#                                      which gets the focus
#   xs_catalogue_vehicle               in the catalogue's vehicle page (XS_KVO, model list focused): the
#                                      first model (Arvo) and the year J - 1988 chosen by keys, applied
#                                      with Enter
#   xs_catalogue_section [GROUP SECTION]
#                                      then on its content page: group "2" by a click (GROUP, one of
#                                      the sample's "2" to "9", by Down from there), section SECTION
#                                      (1) of the tree as the caret, shown by Enter
#   xs_run NAME PROGRAM [ARG...]       starts PROGRAM (a name in build/bin, else a path or PATH name) in
#                                      the background; its output goes to $XS_DIR/NAME.log
#   xs_pid NAME                        prints the process id of a program started by xs_run
#   xs_wait_window [--class] REGEX [S] waits for a visible window whose title (or class) matches;
#                                      prints its id
#   xs_wait_gone ID [S]                waits until window ID is no longer visible
#   xs_wait_file FILE [S]              waits until FILE exists and is not empty
#   xs_wait_value KEY VALUE [S]        waits until `vsctl get KEY` prints VALUE ("" = absent)
#   xs_wait_exit NAME [S]              waits until NAME has ended; returns its exit status
#   xs_wait_menu [S]                   waits until a pop-up or drop-down menu is shown (a menu opened
#                                      by a key or click shows only once its program has read the event)
#   xs_wait_no_splash [S]              waits until no splash window (a program's start-up picture) is
#                                      shown: the catalogue's takes the first key or click to hide itself
#   xs_stop NAME                       ends NAME (TERM, then KILL after 10 s) and waits for it
#   xs_close NAME ID [S]               closes window ID of program NAME with Alt+F4 through the window
#                                      manager, given again every 15 s while the window is still shown
#                                      (a loaded manager can take the key before the window is its
#                                      active one), and waits up to S s (60) for NAME to end; returns
#                                      its exit status like xs_wait_exit
#   xs_focus ID                        gives window ID the keyboard focus
#   xs_key [--window ID] KEY...        key strokes through XTEST (xdotool names: Return, alt+f, Down)
#   xs_type [--window ID] TEXT         types TEXT
#   xs_click X Y [BUTTON]              a click at screen coordinates
#   xs_click_for KEY VALUE X Y [S]     a left click at X Y, given again every 10 s (up to S, 30 by
#                                      default) until `vsctl get KEY` prints VALUE: for a click whose
#                                      repetition asks for the same thing, which a loaded server can
#                                      let a program miss
#   xs_grab FILE.png [ID]              the screen, or window ID's rectangle, as PNG once its picture has
#                                      settled (two grabs in a row equal, not one flat colour)
#   xs_find_colour FILE.png R G B      prints the centre "X Y" of the pixels of exactly that colour in a
#                                      grab (returns 1 when there are none)
#   xs_fail MESSAGE                    prints "FAIL: MESSAGE" with the session's logs and exits 1
# Every wait is bounded (S seconds, default XS_WAIT=20) and polls; on time-out it prints what it
# waited for and returns 1, so `set -e` or `|| xs_fail ...` ends the test. The session's files
# (logs, cookie) are in $XS_DIR; VANTOR_KEEP_PREFIX=1 keeps the prefix after the test.
#
# The whole test is bounded too: XS_BUDGET=S (set by the test's CMake entry from the sum of its
# waits' bounds, below its ctest TIMEOUT) fixes a deadline, XS_DEADLINE, exported so that sessions
# a test script starts share it. A session still running then ends with "FAIL: ... while waiting
# for ..." naming the wait it was in, and cleans up, before ctest would kill it without a word.
#
# As a command, around another program (for example a GoogleTest binary that needs a display):
#   xsession.sh [--wm] [--kaplo] [--screen WxHxD] -- COMMAND [ARG...]
# runs COMMAND inside a session and exits with its status.

XS_WAIT=${XS_WAIT:-20}
XS_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$XS_HERE/prefix_processes.sh"
XS_PYTHON=${XS_PYTHON:-/usr/bin/python3}
declare -gA XS_PIDS=()
XS_XVFB='' XS_WM='' XS_DIR='' XS_OWN_PREFIX='' XS_KVO='' XS_WATCHDOG=''
if [[ -n ${XS_BUDGET:-} && -z ${XS_DEADLINE:-} ]]; then
    export XS_DEADLINE=$((EPOCHSECONDS + XS_BUDGET))
fi

xs__bin() {
    local name=$1
    if [[ $name != */* && -n ${VANTOR_BUILD_DIR:-} && -x $VANTOR_BUILD_DIR/bin/$name ]]; then
        printf '%s\n' "$VANTOR_BUILD_DIR/bin/$name"
    else
        printf '%s\n' "$name"
    fi
}

xs__alive() {
    local state
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null) || return 1
    [[ -n $state && $state != Z && $state != X ]]
}

# Polls COMMAND... every 0.1 s until it succeeds or SECONDS pass.
xs__poll() {
    local seconds=$1; shift
    local end=$((SECONDS + seconds))
    [[ -n ${XS_IN_NAMED_WAIT:-} ]] || xs__waiting "the poll of $* (bounded to ${seconds}s)"
    while ! "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# TERM, then KILL after 10 s. A killed process can still take seconds to be gone on a crowded
# machine (its exit waits for the disk and a processor), so that wait is long and says when it ends
# without the process gone.
xs__end_pid() {
    local pid=$1
    xs__alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    if ! xs__poll 10 eval "! xs__alive $pid"; then
        kill -KILL "$pid" 2>/dev/null
        xs__poll 60 eval "! xs__alive $pid" ||
            echo "xsession: process $pid ($(cat "/proc/$pid/comm" 2>/dev/null)) still runs 60 s after SIGKILL" >&2
    fi
}

# Processes other than this shell, Xvfb and the window manager whose environment names the session's
# prefix (servers a client started, such as KAPLO, and children of the programs).
xs__prefix_pids() {
    local pid
    for pid in $(vantor_prefix_pids "$VANTOR_PREFIX"); do
        [[ $pid == "$XS_XVFB" || $pid == "$XS_WM" ]] || printf '%s\n' "$pid"
    done
}

xs_cleanup() {
    local status=$? name pid pass
    trap - EXIT INT TERM ALRM
    set +e
    [[ -z $XS_WATCHDOG ]] || kill "$XS_WATCHDOG" 2>/dev/null
    for name in "${!XS_PIDS[@]}"; do
        xs__end_pid "${XS_PIDS[$name]}"
        wait "${XS_PIDS[$name]}" 2>/dev/null
    done
    # Twice: ending a program can start a server (a client reaching for KAPLO as it closes).
    if [[ -n ${VANTOR_PREFIX:-} ]]; then
        for pass in 1 2; do
            for pid in $(xs__prefix_pids); do
                xs__end_pid "$pid"
            done
        done
    fi
    for pid in $XS_WM $XS_XVFB; do
        xs__end_pid "$pid"
        wait "$pid" 2>/dev/null
    done
    if [[ -n $XS_OWN_PREFIX && -z ${VANTOR_KEEP_PREFIX:-} ]]; then
        rm -rf "$XS_OWN_PREFIX"
    elif [[ -n $XS_OWN_PREFIX ]]; then
        echo "xsession: prefix kept in $XS_OWN_PREFIX" >&2
    fi
    return "$status"
}

xs_fail() {
    local log
    echo "FAIL: $*" >&2
    for log in "$XS_DIR"/*.log; do
        [[ -s $log ]] || continue
        echo "---- ${log##*/}" >&2
        tail -n 40 "$log" >&2
    done
    exit 1
}

xs__timeout() {
    echo "xsession: no $* after ${XS_LAST_WAIT}s" >&2
    return 1
}

# What the session waits for now, kept in a file for the message when the test's deadline passes:
# many waits run in a command substitution's subshell, whose variables the test's shell never
# sees. A named wait sets XS_IN_NAMED_WAIT (local to it) so that the polls it makes keep its name;
# a poll a test script makes itself names its command.
xs__waiting() {
    [[ -z $XS_DIR ]] || { printf '%s\n' "$*" >"$XS_DIR/waiting"; } 2>/dev/null
}

xs__out_of_time() {
    local what='nothing: no wait had begun'
    [[ -z $XS_DIR ]] || read -r what 2>/dev/null <"$XS_DIR/waiting"
    xs_fail "the test's bound (XS_BUDGET=${XS_BUDGET:-?}s) passed while waiting for $what"
}

xs_start() {
    local wm='' screen=1024x768x24
    while (($#)); do
        case $1 in
        --wm) wm=1 ;;
        --screen) screen=$2; shift ;;
        *) echo "xs_start: unknown option $1" >&2; return 2 ;;
        esac
        shift
    done
    local root=${VANTOR_TEST_ROOT:-${TMPDIR:-/tmp}}
    mkdir -p "$root"
    XS_OWN_PREFIX=$(mktemp -d "$root/xsession.XXXXXX") || return 1
    trap xs_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap xs__out_of_time ALRM
    if [[ -n ${XS_DEADLINE:-} ]]; then
        local left=$((XS_DEADLINE - EPOCHSECONDS))
        ((left > 0)) || left=1
        # Its sleep is ended with it, so that no process outlives the session.
        (
            trap - ALRM
            trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
            sleep "$left" &
            sleeper=$!
            wait "$sleeper" && kill -ALRM $$ 2>/dev/null
        ) >/dev/null 2>&1 &
        XS_WATCHDOG=$!
    fi
    export VANTOR_PREFIX=$XS_OWN_PREFIX
    XS_DIR=$VANTOR_PREFIX/xsession
    mkdir -p "$XS_DIR/runtime" "$XS_DIR/config" "$XS_DIR/cache" "$XS_DIR/data"
    chmod 700 "$XS_DIR/runtime"
    # Nothing the session starts writes into the user's home.
    export XDG_RUNTIME_DIR=$XS_DIR/runtime XDG_CONFIG_HOME=$XS_DIR/config XDG_CACHE_HOME=$XS_DIR/cache
    export XDG_DATA_HOME=$XS_DIR/data
    export XAUTHORITY=$XS_DIR/Xauthority QT_QPA_PLATFORM=xcb
    # Sanitizer builds: what the X platform's system libraries keep is not ours to report.
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$XS_HERE/x11_leaks.supp"
    unset WAYLAND_DISPLAY

    # The server reads every cookie of its -auth file whatever display it is filed under; the
    # client's entry for the real display is added once the server has picked it.
    local cookie
    cookie=$(mcookie) || return 1
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || return 1
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 "$screen" \
        3>"$XS_DIR/display" >"$XS_DIR/xvfb.log" 2>&1 &
    XS_XVFB=$!
    XS_LAST_WAIT=$XS_WAIT
    local XS_IN_NAMED_WAIT=1
    xs__waiting "display from Xvfb (bounded to ${XS_WAIT}s)"
    xs__poll "$XS_WAIT" grep -qs '^[0-9]' "$XS_DIR/display" || { xs__timeout "display from Xvfb"; return 1; }
    local number
    number=$(head -n 1 "$XS_DIR/display")
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" || return 1
    export DISPLAY=:$number
    if [[ -n $wm ]]; then
        openbox --sm-disable >"$XS_DIR/openbox.log" 2>&1 &
        XS_WM=$!
        xs__waiting "window manager (openbox) (bounded to ${XS_WAIT}s)"
        xs__poll "$XS_WAIT" eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
            { xs__timeout "window manager (openbox)"; return 1; }
    fi
}

xs_kaplo() {
    xs__waiting "KAPLO.EXE /RegServer"
    "$(xs__bin KAPLO.EXE)" /RegServer >"$XS_DIR/kaplo-register.log" 2>&1 ||
        { echo "xsession: KAPLO.EXE /RegServer failed" >&2; return 1; }
}

# xs_sample [--screen WxHxD] [OCX...]: an X session under openbox (1280x1024x24 unless named), KAPLO
# registered, the small sample installed in VANTOR_PREFIX with the programs pointed at it, and each
# control named registered (a bare name from the build's bin/, else the path as given).
xs_sample() {
    local screen=1280x1024x24 ocx
    if [[ ${1:-} == --screen ]]; then
        screen=$2
        shift 2
    fi
    xs_start --wm --screen "$screen" || xs_fail "the X session did not start"
    xs_kaplo || xs_fail "KAPLO could not be registered"
    "$(xs__bin sampledata)" --prefix "$VANTOR_PREFIX" --size small >/dev/null || xs_fail "sampledata failed"
    export VANTOR_APPDIR=$VANTOR_PREFIX/drive_c/TOVI/KVO VANTOR_MESSAGES=log:$XS_DIR/messages.txt
    for ocx in "$@"; do
        "$(xs__bin regsvr32)" /s "$(xs__bin "$ocx")" || xs_fail "regsvr32 $ocx failed"
    done
}

xs_catalogue() {
    xs_sample "$@"
    xs_run kvo KVO.EXE
    xs_wait_value KVO/About/AppReady True 60 || xs_fail "the catalogue did not become ready"
    XS_KVO=$(xs_wait_window '^KVO Electronic Parts Catalogue$' 30) || xs_fail "no main window"
    xs_wait_no_splash 30 || xs_fail "the splash window stayed"
    xs_focus "$XS_KVO"
}

xs_catalogue_vehicle() {
    # The model list's first entry by Down and Up; the year list by Right, where the caret starts
    # on F - 1985: J - 1988 is three further down.
    xs_key --window "$XS_KVO" Down Up
    xs_wait_value KVO/Context/Vehicle/Model Arvo 20 || xs_fail "the model choice was not published"
    xs_key --window "$XS_KVO" Right Down Down Down
    xs_wait_value KVO/Context/Vehicle/Year 1988 20 || xs_fail "the year choice was not published"
    xs_key --window "$XS_KVO" Return
    xs_wait_value KVO/Context/Vehicle/Model Arvo 20 || xs_fail "Apply lost the model"
}

xs_catalogue_section() {
    local group=${1:-2} section=${2:-1} i
    # The group list's second entry (designation "02", shown as "2"), Down to the group asked for,
    # then the tree by Right and Down until the section is the caret (a heading comes first when
    # the section has one, and the sections before it when it is not the first).
    timeout 10 xdotool mousemove --window "$XS_KVO" --sync 60 119 click 1
    xs_wait_value KVO/Context/Nav/KVOSection 2 20 || xs_fail "the group choice was not published"
    for ((i = 2; i < group; i++)); do xs_key --window "$XS_KVO" Down; done
    xs_wait_value KVO/Context/Nav/KVOSection "$group" 20 || xs_fail "Down did not choose group $group"
    xs_key --window "$XS_KVO" Right Down
    for ((i = 0; i < section + 2; i++)); do
        xs__value_is KVO/Context/Nav/KVOPage "$section" && break
        xs_key --window "$XS_KVO" Down
    done
    xs_wait_value KVO/Context/Nav/KVOPage "$section" 10 || xs_fail "section $section was not published by the page"
    xs_key --window "$XS_KVO" Return
    xs_wait_value KVO/Context/Nav/KVOPage "$(printf %04d "$section")" 20 || xs_fail "Enter did not show the section"
}

xs_run() {
    local name=$1 program
    program=$(xs__bin "$2")
    shift 2
    "$program" "$@" >"$XS_DIR/$name.log" 2>&1 &
    XS_PIDS[$name]=$!
}

xs_pid() {
    printf '%s\n' "${XS_PIDS[$1]:?xs_pid: no program $1}"
}

xs__find_window() {
    local ids
    ids=$(timeout 10 xdotool search --onlyvisible "$@" 2>/dev/null) || return 1
    [[ -n $ids ]] || return 1
    printf '%s\n' "${ids%%$'\n'*}"
}

xs_wait_window() {
    local field=--name
    [[ $1 == --class ]] && { field=--class; shift; }
    local regex=$1 id=''
    XS_LAST_WAIT=${2:-$XS_WAIT}
    local end=$((SECONDS + XS_LAST_WAIT))
    xs__waiting "visible window ${field#--} '$regex' (bounded to ${XS_LAST_WAIT}s)"
    until id=$(xs__find_window "$field" "$regex"); do
        ((SECONDS < end)) || { xs__timeout "visible window ${field#--} '$regex'"; return 1; }
        sleep 0.1
    done
    printf '%s\n' "$id"
}

xs_wait_gone() {
    XS_LAST_WAIT=${2:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "end of window $1 (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" eval "! xwininfo -id $1 2>/dev/null | grep -q 'IsViewable'" ||
        xs__timeout "end of window $1"
}

xs_wait_file() {
    XS_LAST_WAIT=${2:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "file $1 (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" test -s "$1" || xs__timeout "file $1"
}

xs__value_is() {
    local got
    got=$(timeout 20 "$(xs__bin vsctl)" get "$1" 2>/dev/null)
    [[ $got == "$2" ]]
}

xs_wait_value() {
    XS_LAST_WAIT=${3:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "value '$2' for $1 (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" xs__value_is "$1" "$2" ||
        xs__timeout "value '$2' for $1 (last: '$(timeout 20 "$(xs__bin vsctl)" get "$1" 2>&1)')"
}

# A shown menu is a top-level window that the window manager does not manage (override-redirect),
# mapped and owned by a program (it has a class), and not a tool tip.
xs__menu_shown() {
    local id props
    for id in $(xwininfo -root -children 2>/dev/null | awk '/^ +0x/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || continue
        props=$(xprop -id "$id" WM_CLASS _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
        grep -q 'WM_CLASS(STRING) = "[^"]' <<<"$props" || continue
        grep -q 'TOOLTIP' <<<"$props" && continue
        return 0
    done
    return 1
}

xs_wait_menu() {
    XS_LAST_WAIT=${1:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "menu shown (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" xs__menu_shown || xs__timeout "menu shown"
}

# A splash window is a mapped window of the splash type (_NET_WM_WINDOW_TYPE_SPLASH).
xs__splash_shown() {
    local id
    for id in $(timeout 10 xdotool search --onlyvisible --name '' 2>/dev/null); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '_NET_WM_WINDOW_TYPE_SPLASH' && return 0
    done
    return 1
}

xs_wait_no_splash() {
    XS_LAST_WAIT=${1:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "end of the splash window (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" eval '! xs__splash_shown' || xs__timeout "end of the splash window"
}

xs_wait_exit() {
    local pid
    pid=$(xs_pid "$1") || return 1
    XS_LAST_WAIT=${2:-$XS_WAIT}
    local XS_IN_NAMED_WAIT=1
    xs__waiting "end of $1 (bounded to ${XS_LAST_WAIT}s)"
    xs__poll "$XS_LAST_WAIT" eval "! xs__alive $pid" || { xs__timeout "end of $1"; return 124; }
    local status=0
    wait "$pid" || status=$?
    unset "XS_PIDS[$1]"
    return "$status"
}

xs_close() {
    local name=$1 window=$2 seconds=${3:-60} pid end
    pid=$(xs_pid "$name") || return 1
    end=$((SECONDS + seconds))
    local XS_IN_NAMED_WAIT=1
    xs__waiting "end of $name after Alt+F4 on window $window (bounded to ${seconds}s)"
    while xs__alive "$pid" && ((SECONDS < end)); do
        if xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable'; then
            xs_key --window "$window" alt+F4 || true
        fi
        xs__poll 15 eval "! xs__alive $pid" && break
    done
    xs_wait_exit "$name" 1
}

xs_stop() {
    local pid
    pid=$(xs_pid "$1") || return 1
    xs__end_pid "$pid"
    wait "$pid" 2>/dev/null || true
    unset "XS_PIDS[$1]"
}

xs_focus() {
    # Under a window manager the window is made the active one as well: the manager's own keys
    # (Alt+F4) act on the window it thinks active, which can lag behind the X focus under load.
    if [[ -n ${XS_WM:-} ]]; then
        timeout 10 xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    fi
    timeout 10 xdotool windowfocus --sync "$1"
}

xs_key() {
    if [[ $1 == --window ]]; then
        xs_focus "$2" || return 1
        shift 2
    fi
    timeout 10 xdotool key --delay 50 "$@"
}

xs_type() {
    if [[ $1 == --window ]]; then
        xs_focus "$2" || return 1
        shift 2
    fi
    timeout 10 xdotool type --delay 30 -- "$1"
}

xs_click() {
    # `mousemove --sync` waits for the pointer to move, which it never does when already there.
    if [[ $(xdotool getmouselocation 2>/dev/null) == "x:$1 y:$2 "* ]]; then
        timeout 10 xdotool click "${3:-1}"
    else
        timeout 10 xdotool mousemove --sync "$1" "$2" click "${3:-1}"
    fi
}

xs_click_for() {
    local key=$1 value=$2 x=$3 y=$4 seconds=${5:-30} end
    end=$((SECONDS + seconds))
    local XS_IN_NAMED_WAIT=1
    xs__waiting "value '$value' for $key after clicks at $x,$y (bounded to ${seconds}s)"
    while ((SECONDS < end)); do
        xs_click "$x" "$y" || return 1
        xs__poll 10 xs__value_is "$key" "$value" && return 0
    done
    XS_LAST_WAIT=$seconds
    xs__timeout "value '$value' for $key after clicks at $x,$y"
}

xs_find_colour() {
    "$XS_PYTHON" - "$@" <<'EOF'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
want = tuple(map(int, sys.argv[2:5]))
w, h = image.size
data = image.load()
xs = ys = n = 0
for y in range(h):
    for x in range(w):
        if data[x, y] == want:
            xs += x; ys += y; n += 1
if not n:
    sys.exit(1)
print(xs // n, ys // n)
EOF
}

xs_grab() {
    local file=$1 box=''
    if [[ -n ${2:-} ]]; then
        local info
        info=$(xwininfo -id "$2") || return 1
        box=$(awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
                       /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x+0, y+0, w+0, h+0}' <<<"$info")
    fi
    XS_LAST_WAIT=$XS_WAIT
    xs__waiting "settled picture for $file (bounded to ${XS_WAIT}s)"
    "$XS_PYTHON" - "$file" "$XS_WAIT" $box <<'EOF' || xs__timeout "settled picture for $file"
import os, sys, time
from PIL import ImageGrab
file, seconds = sys.argv[1], float(sys.argv[2])
box = None
if len(sys.argv) == 7:
    x, y, w, h = map(int, sys.argv[3:7])
    box = (x, y, x + w, y + h)
end = time.monotonic() + seconds
last = None
while True:
    shot = ImageGrab.grab(bbox=box, xdisplay=os.environ["DISPLAY"])
    data = shot.tobytes()
    flat = all(low == high for low, high in shot.getextrema())
    if data == last and not flat:
        shot.save(file)
        sys.exit(0)
    if time.monotonic() > end:
        shot.save(file)
        sys.exit(1)
    last = data
    time.sleep(0.2)
EOF
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -u
    start_args=() kaplo=''
    while (($#)) && [[ $1 != -- ]]; do
        case $1 in
        --wm) start_args+=(--wm) ;;
        --screen) start_args+=(--screen "$2"); shift ;;
        --kaplo) kaplo=1 ;;
        *) echo "usage: xsession.sh [--wm] [--kaplo] [--screen WxHxD] -- COMMAND [ARG...]" >&2; exit 2 ;;
        esac
        shift
    done
    [[ ${1:-} == -- && $# -ge 2 ]] || { echo "usage: xsession.sh [--wm] [--kaplo] [--screen WxHxD] -- COMMAND [ARG...]" >&2; exit 2; }
    shift
    xs_start "${start_args[@]}" || xs_fail "the X session did not start"
    [[ -z $kaplo ]] || xs_kaplo || xs_fail "KAPLO could not be registered"
    "$@" &
    XS_PIDS[command]=$!
    status=0
    wait "${XS_PIDS[command]}" || status=$?
    unset "XS_PIDS[command]"
    exit "$status"
fi
