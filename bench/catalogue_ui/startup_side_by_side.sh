#!/usr/bin/env bash
# startup_side_by_side.sh [BUILD_DIR] [RUNS]
# The catalogue's start-up as a whole process beside a minimal Qt window program (minimal_qt_window),
# both started fresh, in turn (A B A B ...), RUNS times each (11 unless given), on the large sample
# installed in a private prefix:
#   ready:   `kvoshot --ready` (offscreen) against minimal_qt_window (offscreen), wall and processor
#            time; goal: within 1.3x.
#   drawing: on an X server without a window manager (Xvfb), KVO.EXE against minimal_qt_window until
#            the first drawing of a main window on the screen (x_first_drawing); goal: within 1.4x.
#            Without a session bus and without dbus-launch, Qt's minimal program forks at its first
#            window for D-Bus's autolaunch, which can only fail; the catalogue skips it.
# Prints the medians, the median of the ratios pair by pair, and the machine's load: on a shared
# machine quote the ratio, not the times.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-11}
bin=$build/bin
here=$bin
for program in "$bin/kvoshot" "$bin/KVO.EXE" "$here/minimal_qt_window" "$here/x_first_drawing" \
               "$here/prepare_large_installation"; do
    [[ -x $program ]] || { echo "missing $program: build the benchmarks first" >&2; exit 2; }
done
work=$(mktemp -d /tmp/startup-side-by-side.XXXXXX)
xvfb=
cleanup() {
    [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export VANTOR_PREFIX=$work/prefix VANTOR_MESSAGES=log:$work/messages.txt
mkdir -p "$VANTOR_PREFIX"
VANTOR_APPDIR=$("$here/prepare_large_installation") || { echo "the installation failed" >&2; exit 1; }
export VANTOR_APPDIR

# median: of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# timed FILE COMMAND...: appends "wall_ms cpu_ms" of one run to FILE.
timed() {
    local file=$1 start end cpu
    shift
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1 || true
    cpu=$(tail -n 1 "$work/time.txt")
    end=$(date +%s%N)
    awk -v w=$(((end - start) / 1000)) -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.1f %.1f\n", w / 1000, (t[1] + t[2]) * 1000 }' >>"$file"
}
report() { # report NAME FILE_A FILE_B
    local a b
    a=$(cut -d' ' -f1 "$2" | median); b=$(cut -d' ' -f1 "$3" | median)
    printf '%-8s project %8.1f ms (cpu %.1f ms)   minimal Qt %8.1f ms (cpu %.1f ms)   ratio %.2f (pairwise median %.2f)\n' \
        "$1" "$a" "$(cut -d' ' -f2 "$2" | median)" "$b" "$(cut -d' ' -f2 "$3" | median)" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" \
        "$(paste -d' ' "$2" "$3" | awk '{ print $1 / $3 }' | median)"
}

echo "load before: $(uptime)"
"$bin/kvoshot" --ready >/dev/null 2>&1 || true # warm-up, also of the file cache
"$here/minimal_qt_window" >/dev/null 2>&1 || true
for _ in $(seq "$runs"); do
    timed "$work/ready.a" "$bin/kvoshot" --ready
    timed "$work/ready.b" "$here/minimal_qt_window"
done
report ready "$work/ready.a" "$work/ready.b"

# A bare X server: no window manager, so neither program is framed or placed by anyone.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do grep -qs '^[0-9]' "$work/display" && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display") QT_QPA_PLATFORM=xcb
drawing() { # drawing FILE COMMAND...: appends the milliseconds to the first drawing to FILE
    local file=$1 line
    shift
    line=$("$here/x_first_drawing" --min 640x480 --timeout 60 -- "$@" 2>/dev/null) || { echo "no drawing: $*" >&2; return 1; }
    awk '{ print $4, 0 }' <<<"$line" >>"$file"
}
drawing "$work/draw.a" "$bin/KVO.EXE" && rm -f "$work/draw.a"
for _ in $(seq "$runs"); do
    drawing "$work/draw.a" "$bin/KVO.EXE"
    drawing "$work/draw.b" "$here/minimal_qt_window" --stay
done
report drawing "$work/draw.a" "$work/draw.b"
echo "load after: $(uptime)"
