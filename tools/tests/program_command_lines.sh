#!/usr/bin/env bash
# What every program of the build answers on its command line, and how it ends when it cannot
# start. Three tables:
#   help     every program in BINDIR: "--help" and "-h" print the same usage on standard output,
#            nothing on standard error, status 0
#   unknown  every tool: an option it does not know prints the reason and the usage on standard
#            error, nothing on standard output, status 2
#   start    every program that needs the prefix or a display (the benchmarks too), with a prefix
#            that cannot be made and no display: it ends within 5 s of processor time with status
#            1, one line on standard error naming the cause, no core file and no process of its
#            own left running
# Usage: program_command_lines.sh BINDIR [--benchmarks]
#   --benchmarks  the build has its benchmarks (VANTOR_BENCH): start them too; without it, a tree
#                 built without them is not faulted for their absence
set -u
bin=$(cd "$1" && pwd)
with_benchmarks=0
[[ ${2:-} == --benchmarks ]] && with_benchmarks=1
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/command-lines.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VANTOR_PREFIX=$work/prefix
mkdir -p "$VANTOR_PREFIX"
# A program that aborts must leave no core file anywhere, whatever the machine's setting.
ulimit -c 0
status=0
fail() { echo "FAIL: $*"; status=1; }

# The component libraries (*.OCX) and shared libraries are loaded, not run; the rest of BINDIR is
# data (bundles, pictures, debug information).
programs=()
for file in "$bin"/*; do
    name=${file##*/}
    [[ -f $file && -x $file ]] || continue
    case $name in *.OCX | *.so | *.so.* | *.json | *.png | *.ico | *.debug) continue ;; esac
    programs+=("$name")
done
[[ ${#programs[@]} -ge 20 ]] || fail "only ${#programs[@]} programs found in $bin"

# run NAME ARGS...: runs one program in the prefix $run_prefix without a display into $work/out
# and $work/err, its status in rc. "Within 5 s" is counted in the program's processor time, which
# a crowded machine does not stretch as it does the wall clock; a program that waits instead of
# working is killed after 60 s (status 137).
run_prefix=$VANTOR_PREFIX
runs=0
run() {
    local name=$1 TIMEFORMAT='%U %S' cpu
    shift
    # Every process the program starts inherits the run's mark (left_running).
    runs=$((runs + 1))
    mark=$work/run$runs
    { time (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VANTOR_PREFIX="$run_prefix" \
        VANTOR_COMMAND_LINE_RUN="$mark" timeout -s KILL 60 "$bin/$name" "$@" >"$work/out" 2>"$work/err" \
        </dev/null); } 2>"$work/time"
    rc=$?
    cpu=$(awk '{ print $1 + $2 }' "$work/time")
    if awk -v cpu="$cpu" 'BEGIN { exit !(cpu > 5) }'; then
        fail "$name $*: used $cpu s of processor time"
    fi
}

# The processes that still carry the mark of the last run, waiting up to 5 s for those that end.
left_running() {
    local pids tries
    for tries in $(seq 50); do
        pids=$(grep -lzsx "VANTOR_COMMAND_LINE_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3)
        [[ -z $pids ]] && return
        sleep 0.1
    done
    echo $pids
}

# --- help ---
for name in "${programs[@]}"; do
    run "$name" --help
    if [[ $rc -ne 0 ]] || ! grep -qi '^usage:' "$work/out" || [[ -s $work/err ]]; then
        fail "$name --help: status $rc, stdout $(head -c 80 "$work/out"), stderr $(head -c 200 "$work/err")"
        continue
    fi
    cp "$work/out" "$work/help"
    run "$name" -h
    if [[ $rc -ne 0 ]] || ! cmp -s "$work/out" "$work/help"; then
        fail "$name -h: status $rc, not the --help text"
    else
        echo "ok: $name --help, -h"
    fi
done

# --- unknown ---
# Each tool with an option it does not know, in the form the tool's own options take (vreg and
# regsvr32 take reg.exe's and regsvr32's "/x" switches).
unknown_cases=(
    "cgmtool --frob"
    "cgmtool list --frob"
    "eplcat --frob"
    "eqimport --frob FILE"
    "EQUIVALENTS.EXE --frob"
    "fakeapp --frob"
    "gwdemo --frob TREE.json"
    "jexa7 FILE.j7 --frob"
    "kvoauto --frob"
    "kvolang check --frob"
    "kvoquery models --gearbx 1"
    "kvoquery --frob models"
    "kvoshot --frob"
    "lumenview --frob FILE"
    "mediazip --frob DIR"
    "mkmedia --frob"
    "ocxhost --frob"
    "qzmdump --frob FILE"
    "qzmpic --frob FILE.QZM"
    "regsvr32 /x FILE"
    "sampledata --frob"
    "vreg query HKLM /zz"
    "vreg --frob"
    "vsctl --frob get KEY"
    "vversion --frob FILE"
)
for case in "${unknown_cases[@]}"; do
    read -r -a words <<<"$case"
    [[ -x $bin/${words[0]} ]] || { fail "$case: no program ${words[0]}"; continue; }
    run "${words[@]}"
    if [[ $rc -ne 2 ]] || ! grep -qi '^usage:' "$work/err" || [[ -s $work/out ]]; then
        fail "$case: status $rc, stdout $(head -c 80 "$work/out"), stderr $(head -c 200 "$work/err")"
    else
        echo "ok: $case -> $(head -n 1 "$work/err")"
    fi
done

# --- start ---
# Each program that keeps state in the prefix or shows windows, started as it would do its work.
# A tool that needs neither (cgmtool, eplcat, gwdemo and kvolang render offscreen, jexa7, qzmdump,
# qzmpic, vversion, mediazip, mkmedia) is not affected by either. The installer's handling of an
# unusable prefix is tested with the installer (setup64/tests). eqimport reads the prefix: it finds
# no installation there, which it reports as an error. The benchmarks that install a catalogue,
# start servers or an X server in the prefix end as the programs do, leaving nothing running.
: >"$work/pairs.txt"
benchmark_cases=(
    "bench_catalogue_automation"
    "bench_catalogue_lists"
    "bench_catalogue_pages"
    "bench_catalogue_print"
    "bench_catalogue_window"
    "bench_equivalents_import"
    "bench_forged_bmp"
    "bench_forged_metafile"
    "bench_forged_tiff"
    "bench_ocx"
    "bench_pick_list"
    "bench_pictures"
    "bench_rendex_install"
    "bench_viewer"
    "lumen_bench"
    "prepare_large_installation"
    "valuestore_bench"
    "viewer_bench"
    "wexobar_show_bench"
    "wexobar_switch_bench"
)
start_cases=(
    "eqimport pairs.txt"
    "KVO.EXE"
    "YRN.EXE"
    "KVO.EXE -Automation"
    "WEXOBAR.EXE"
    "KAPLO.EXE"
    "EQUIVALENTS.EXE"
    "kvoshot --ready"
    "kvoauto Language"
    "kvoquery models"
    "regsvr32 /s Lumen.OCX"
    "vreg add HKCU\\Software\\Vantor /v a /d b"
    "vsctl stores"
    "lumenview picture.bmp"
    "ocxhost Lumen.Lumen --show"
    "fakeapp --key DAX"
)
((with_benchmarks)) && start_cases+=("${benchmark_cases[@]}")
for prefix in /proc/1/vantor-cannot-exist "$work/a-file"; do
    : >"$work/a-file"
    for case in "${start_cases[@]}"; do
        read -r -a words <<<"$case"
        [[ -x $bin/${words[0]} ]] || { fail "$case: no program ${words[0]}"; continue; }
        rm -f "$work"/core*
        run_prefix=$prefix
        run "${words[@]}"
        run_prefix=$VANTOR_PREFIX
        lines=$(grep -c . "$work/err")
        cores=$(find "$work" -maxdepth 1 -name 'core*' | wc -l)
        left=$(left_running)
        if [[ -n $left ]]; then
            fail "$case with prefix $prefix: left running: $(ps -o pid=,args= -p "${left// /,}")"
            kill -KILL $left 2>/dev/null
        fi
        if [[ $rc -ne 1 || $lines -ne 1 || $cores -ne 0 ]]; then
            fail "$case with prefix $prefix: status $rc (137: killed after 60 s), $lines lines on stderr:" \
                "$(head -c 300 "$work/err")"
        else
            echo "ok: $case with prefix $prefix -> $(cat "$work/err")"
        fi
    done
done
# With a usable prefix the window programs say that the display is missing.
for case in "KVO.EXE" "WEXOBAR.EXE" "EQUIVALENTS.EXE" "lumenview picture.bmp" "fakeapp --key DAX"; do
    read -r -a words <<<"$case"
    run "${words[@]}"
    if [[ $rc -ne 1 ]] || [[ $(grep -c . "$work/err") -ne 1 ]] || ! grep -q 'no display' "$work/err"; then
        fail "$case without a display: status $rc, stderr $(head -c 300 "$work/err")"
    else
        echo "ok: $case without a display -> $(cat "$work/err")"
    fi
done
exit $status
