#!/usr/bin/env bash
# The shared search for a prefix's processes (prefix_processes.sh) finds a program by its
# environment's VANTOR_PREFIX although its command line names only a Windows path, leaves the
# processes of a neighbouring prefix alone, and ends a program that ignores SIGTERM.
# Usage: prefix_processes_test.sh   (ctest sets VANTOR_SOURCE_DIR and VANTOR_TEST_ROOT)
set -euo pipefail
source "$VANTOR_SOURCE_DIR/platform/testing/prefix_processes.sh"
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/prefix-processes.XXXXXX")
ours=$work/prefix
theirs=$work/prefix2 # shares its first characters with ours
trap 'vantor_end_prefix_processes "$ours"; vantor_end_prefix_processes "$theirs"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Started with a command line as the installer's toolbar has it, and one that ignores SIGTERM.
VANTOR_PREFIX=$ours bash -c 'exec -a "C:\\WEXOBAR\\WEXOBAR.EXE" sleep 600' &
bar=$!
VANTOR_PREFIX=$ours bash -c 'trap "" TERM; exec sleep 600' &
stubborn=$!
VANTOR_PREFIX=$theirs sleep 600 &
other=$!

sorted() { tr ' ' '\n' | sort -n | tr '\n' ' '; }
expected=$(echo "$bar $stubborn" | sorted)
[[ $(vantor_prefix_pids "$ours" | sorted) == "$expected" ]] ||
    fail "the prefix's processes are $(vantor_prefix_pids "$ours" | sorted), not $expected"
[[ $(vantor_prefix_pids "$theirs") == "$other" ]] || fail "the neighbouring prefix's process was not told apart"
[[ $(vantor_prefix_pids --under "$work" | sorted) == "$(echo "$bar $stubborn $other" | sorted)" ]] ||
    fail "--under missed a process of a prefix under the folder"
# Until bash has replaced itself by sleep, the command line is bash's.
for ((i = 0; i < 300; i++)); do
    listing=$(vantor_prefix_ps "$ours")
    [[ $listing == *"$bar C:\WEXOBAR\WEXOBAR.EXE 600"* ]] && break
    sleep 0.1
done
[[ $listing == *"$bar C:\WEXOBAR\WEXOBAR.EXE 600"* ]] ||
    fail "the listing does not show the toolbar's command line: $listing"

vantor_end_prefix_processes "$ours" || fail "the prefix's processes were not ended"
for pid in $bar $stubborn; do
    wait "$pid" 2>/dev/null || true
    [[ ! -e /proc/$pid ]] || fail "process $pid of the prefix still runs"
done
[[ -z $(vantor_prefix_pids "$ours") ]] || fail "the prefix still lists processes"
kill -0 "$other" 2>/dev/null || fail "the neighbouring prefix's process was ended too"
echo "a prefix's processes are found by their environment and ended"
