#!/usr/bin/env bash
# mkmedia_own_folder.sh MKMEDIA: mkmedia replaces only a medium it wrote. A link to a folder (named
# "link/" too) and a folder with other files are refused with their contents kept; a run ended by
# SIGTERM leaves no work folder behind, and one killed outright has its folder removed by the next.
set -euo pipefail
mkmedia=$1
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/mkmedia-own.XXXXXX")
export VANTOR_PREFIX=$work/prefix TMPDIR=$work/tmp
mkdir -p "$VANTOR_PREFIX" "$TMPDIR"
source "$VANTOR_SOURCE_DIR/platform/testing/prefix_processes.sh"
trap 'vantor_end_prefix_processes "$VANTOR_PREFIX" || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/theirs"
echo kept >"$work/theirs/kept.txt"
ln -s "$work/theirs" "$work/link"
for target in "$work/link" "$work/link/" "$work/theirs"; do
    if "$mkmedia" "$target" 2>"$work/err"; then fail "$target was replaced"; fi
    grep -q "is not a medium mkmedia wrote" "$work/err" || fail "no reason for $target: $(cat "$work/err")"
    [[ $(cat "$work/theirs/kept.txt") == kept && -L $work/link ]] || fail "$target was changed"
done

# Waits up to 120 s for a condition (a start under the sanitizers on a busy machine is slow). The
# bound is time, not tries: a condition that runs mkmedia takes long on a crowded machine.
wait_for() {
    local end=$((SECONDS + 120))
    until eval "$1"; do
        ((SECONDS < end)) || fail "waited in vain for: $1 (work folders: $(work_folders | tr '\n' ' ');" \
            "processes of this test: $(vantor_prefix_ps "$VANTOR_PREFIX" | tr '\n' ';'))"
        sleep 0.1
    done
}
work_folders() { compgen -G "$TMPDIR/mkmedia.*" || true; }

# SIGTERM as soon as the work folder is there: the moment right after it is made is the one that
# left it behind.
"$mkmedia" "$work/medium" &
run=$!
end=$((SECONDS + 120))
until compgen -G "$TMPDIR/mkmedia.*" >/dev/null; do # no subshell: it would take longer than the moment
    ((SECONDS < end)) || fail "no work folder was made"
done
kill -TERM "$run"
status=0
wait "$run" || status=$?
[[ $status -ne 0 ]] || fail "a run ended by SIGTERM reported success"
wait_for '[[ -z $(work_folders) ]]'

# A run killed outright with its sample writer, as a closed terminal or the out-of-memory killer
# ends them: in a session of its own, so that the whole group can be killed at once. (A sample
# writer that outlived its run would hold the lock until it had written the whole sample, which on
# a crowded machine takes minutes.)
setsid "$mkmedia" "$work/medium" &
run=$!
wait_for '[[ -n $(compgen -G "$TMPDIR/mkmedia.*/.lock") ]]'
kill -KILL -- "-$run"
wait "$run" || true
# The lock goes with the last of the killed processes; then the folder is stale.
wait_for '! "$mkmedia" "$work/theirs" 2>/dev/null && [[ -z $(work_folders) ]]'
echo "only its own medium is replaced, and no work folder is left"
