#!/usr/bin/env bash
# startup_side_by_side.sh [BUILD_DIR] [RUNS]
# The catalogue's start-up as a whole process beside a minimal Qt window program (minimal_qt_window),
# on the large sample installed in a private prefix (with a copy of the catalogue of its own).
#
# The peer: the least a Qt Widgets program does to show a main window of the catalogue's size with a
# menu bar, a tool bar, a status bar and a text, and to paint it once: the Qt part of the
# catalogue's start-up (the platform, the font database, the widgets, the first paint), without the
# catalogue's own work (its settings, language bundle, catalogue database, pages and lists). Both
# run in the same environment, started the same way, so the ratio is what the catalogue adds to
# what any Qt window program pays. The bench refuses to run unless both sides give their answer:
# each ends with status 0 once its window is ready, and on X each draws a main window of at least
# 640x480.
#
# Both in turn (A B A B ...), RUNS pairs (11 unless given), each run timed the same way (timed_run:
# a fresh process spawned, its output to /dev/null, the wall time from the spawn to the reaping,
# and the processor time the kernel accounted to it; no shell command falls inside a run's time):
#   ready:   `kvoshot --ready` (offscreen) against minimal_qt_window (offscreen); goal: within 1.3x
#            by wall time and by instructions (each side once under callgrind, where valgrind is
#            installed, all threads).
#   drawing: on an X server without a window manager (Xvfb), KVO.EXE against minimal_qt_window until
#            the first drawing of a main window on the screen (x_first_drawing); goal: within 1.4x.
#            Without a session bus and without dbus-launch, Qt's minimal program forks at its first
#            window for D-Bus's autolaunch, which can only fail; the catalogue skips it
#            (DBUS_SESSION_BUS_ADDRESS=disabled:). So the peer runs twice in each round: as it is,
#            and with DBUS_SESSION_BUS_ADDRESS=disabled: as the catalogue runs; the goal is against
#            the second.
# Prints the medians, the median of the ratios pair by pair, and the machine's load: on a shared
# machine quote the ratio, not the times.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-11}
bin=$build/bin
for program in "$bin/kvoshot" "$bin/KVO.EXE" "$bin/minimal_qt_window" "$bin/x_first_drawing" \
               "$bin/prepare_large_installation" "$bin/timed_run"; do
    [[ -x $program ]] || { echo "missing $program: build the benchmarks first" >&2; exit 2; }
done
work=$(mktemp -d /tmp/startup-side-by-side.XXXXXX)
xvfb=
# A run that fails shows the messages the programs logged (a catalogue they could not open, say)
# before the folder goes.
cleanup() {
    local status=$?
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    if [[ $status -ne 0 && -s $work/messages.txt ]]; then
        echo "messages of the programs:" >&2
        cat "$work/messages.txt" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export VANTOR_PREFIX=$work/prefix VANTOR_MESSAGES=log:$work/messages.txt
mkdir -p "$VANTOR_PREFIX"
VANTOR_APPDIR=$("$bin/prepare_large_installation") || { echo "the installation failed" >&2; exit 1; }
export VANTOR_APPDIR
unset DISPLAY QT_QPA_PLATFORM

# median: of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { cut -d' ' -f"$1" "$2" | median; }
# timed FILE COMMAND...: appends "wall_ms cpu_ms read_MB exit" of one run to FILE.
timed() {
    local file=$1
    shift
    "$bin/timed_run" "$@" >>"$file"
}
report() { # report NAME PEER_NAME FILE_A FILE_B: the processor time where it was measured
    local a b cpu_a='' cpu_b=''
    awk '$4 != 0 { print "note: a run ended with status " $4; exit }' "$3" "$4"
    a=$(column 1 "$3"); b=$(column 1 "$4")
    if [[ $(column 2 "$3") != 0 ]]; then
        cpu_a=$(printf ' (cpu %.1f ms)' "$(column 2 "$3")"); cpu_b=$(printf ' (cpu %.1f ms)' "$(column 2 "$4")")
    fi
    printf '%-8s project %7.1f ms%s   %s %7.1f ms%s   ratio %.2f (pairwise median %.2f)\n' \
        "$1" "$a" "$cpu_a" "$2" "$b" "$cpu_b" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" \
        "$(paste -d' ' "$3" "$4" | awk '{ print $1 / $5 }' | median)"
}
instructions() { # instructions COMMAND...: the whole process's instructions under callgrind
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null </dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
ready=("$bin/kvoshot" --ready)
peer=("$bin/minimal_qt_window")

echo "load before: $(uptime)"
# The answers, which also warm the file cache. A side that fails shows what it wrote.
answer() {
    local status=0
    "$@" >/dev/null 2>"$work/answer.err" </dev/null || status=$?
    if [[ $status -ne 0 ]]; then
        echo "$* ended with status $status: not timed" >&2
        cat "$work/answer.err" >&2
        exit 1
    fi
}
answer "${ready[@]}"
answer "${peer[@]}"
if command -v valgrind >/dev/null; then
    ia=$(instructions "${ready[@]}"); ib=$(instructions "${peer[@]}")
    awk -v a="$ia" -v b="$ib" 'BEGIN { printf "instructions kvoshot --ready %.1f M   minimal Qt %.1f M   ratio %.2f\n", a / 1e6, b / 1e6, a / b }'
else
    echo "instructions: no valgrind"
fi
for _ in $(seq "$runs"); do
    timed "$work/ready.a" "${ready[@]}"
    timed "$work/ready.b" "${peer[@]}"
done
report ready "minimal Qt" "$work/ready.a" "$work/ready.b"

# A bare X server: no window manager, so neither program is framed or placed by anyone.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do grep -qs '^[0-9]' "$work/display" && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display") QT_QPA_PLATFORM=xcb
# drawing FILE COMMAND...: appends the milliseconds to the first drawing to FILE. An environment
# setting for the program goes before the call, so that no other program starts inside the time.
drawing() {
    local file=$1 line
    shift
    line=$("$bin/x_first_drawing" --min 640x480 --timeout 60 -- "$@" 2>/dev/null) || { echo "no drawing: $*: not timed" >&2; exit 1; }
    awk '{ print $4, 0, 0, 0 }' <<<"$line" >>"$file"
}
drawing "$work/draw.a" "$bin/KVO.EXE"
drawing "$work/draw.b" "$bin/minimal_qt_window" --stay
DBUS_SESSION_BUS_ADDRESS=disabled: drawing "$work/draw.c" "$bin/minimal_qt_window" --stay
rm -f "$work"/draw.?
for _ in $(seq "$runs"); do
    drawing "$work/draw.a" "$bin/KVO.EXE"
    drawing "$work/draw.b" "$bin/minimal_qt_window" --stay
    DBUS_SESSION_BUS_ADDRESS=disabled: drawing "$work/draw.c" "$bin/minimal_qt_window" --stay
done
report drawing "minimal Qt" "$work/draw.a" "$work/draw.b"
report drawing "minimal Qt, no autolaunch" "$work/draw.a" "$work/draw.c"
echo "load after: $(uptime)"
