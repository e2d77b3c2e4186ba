#!/usr/bin/env bash
# mkmedia_own_folder.sh MKMEDIA: mkmedia replaces only a medium it wrote. A link to a folder (named
# "link/" too) and a folder with other files are refused with their contents kept; a run ended by
# SIGTERM leaves no work folder behind, and one killed outright has its folder removed by the next.
set -euo pipefail
mkmedia=$1
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/mkmedia-own.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VANTOR_PREFIX=$work/prefix TMPDIR=$work/tmp
mkdir -p "$VANTOR_PREFIX" "$TMPDIR"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/theirs"
echo kept >"$work/theirs/kept.txt"
ln -s "$work/theirs" "$work/link"
for target in "$work/link" "$work/link/" "$work/theirs"; do
    if "$mkmedia" "$target" 2>"$work/err"; then fail "$target was replaced"; fi
    grep -q "is not a medium mkmedia wrote" "$work/err" || fail "no reason for $target: $(cat "$work/err")"
    [[ $(cat "$work/theirs/kept.txt") == kept && -L $work/link ]] || fail "$target was changed"
done

# Waits up to 60 s for a condition (a start under the sanitizers on a busy machine is slow).
wait_for() {
    local i
    for ((i = 0; i < 600; i++)); do
        if eval "$1"; then return 0; fi
        sleep 0.1
    done
    fail "waited in vain for: $1"
}
work_folders() { compgen -G "$TMPDIR/mkmedia.*" || true; }

"$mkmedia" "$work/medium" &
run=$!
wait_for '[[ -n $(work_folders) ]]'
kill -TERM "$run"
status=0
wait "$run" || status=$?
[[ $status -ne 0 ]] || fail "a run ended by SIGTERM reported success"
wait_for '[[ -z $(work_folders) ]]'

"$mkmedia" "$work/medium" &
run=$!
wait_for '[[ -n $(compgen -G "$TMPDIR/mkmedia.*/.lock") ]]'
kill -KILL "$run"
wait "$run" || true
# The killed run's sample writer may still hold the lock for a moment; then the folder is stale.
wait_for '! "$mkmedia" "$work/theirs" 2>/dev/null && [[ -z $(work_folders) ]]'
echo "only its own medium is replaced, and no work folder is left"
