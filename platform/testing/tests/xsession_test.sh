#!/usr/bin/env bash
# The shared X session (platform/testing/xsession.sh): a program started in it registers on KAPLO,
# shows a window that is found by title, grabbed and closed with a key through the window manager;
# the server refuses a client without the session's cookie; and when the test ends, the programs,
# the KAPLO a client started, openbox and Xvfb have all ended and the prefix is gone.
# Usage: xsession_test.sh   (ctest sets VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR and VANTOR_TEST_ROOT)
set -eu
harness=$VANTOR_SOURCE_DIR/platform/testing/xsession.sh
# The three sessions below share the test's one deadline.
[[ -z ${XS_BUDGET:-} || -n ${XS_DEADLINE:-} ]] || export XS_DEADLINE=$((EPOCHSECONDS + XS_BUDGET))
artefacts=$VANTOR_BUILD_DIR/artefacts/xsession
mkdir -p "$artefacts" "$VANTOR_TEST_ROOT"

if [[ ${1:-} == session ]]; then
    report=$2
    source "$harness"
    xs_start --wm
    xs_kaplo
    echo "prefix $VANTOR_PREFIX" >>"$report"
    echo "pid $XS_XVFB Xvfb" >>"$report"
    echo "pid $XS_WM openbox" >>"$report"

    XAUTHORITY=$XS_DIR/none xprop -root >/dev/null 2>&1 && xs_fail "the server let in a client without the cookie"
    xprop -root >/dev/null || xs_fail "the session's client was refused"

    xs_run first fakeapp --key XSONE
    xs_wait_value XSONE/About/AppReady True || xs_fail "fakeapp did not get ready"
    window=$(xs_wait_window '^XSONE$') || xs_fail "no fakeapp window"
    xs_grab "$artefacts/fakeapp.png" "$window" || xs_fail "the window's picture did not settle"
    size=$(/usr/bin/python3 -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' \
        "$artefacts/fakeapp.png")
    geometry=$(xwininfo -id "$window" | awk -F: '/^ *Width/ {w=$2+0} /^ *Height/ {h=$2+0} END {print w "x" h}')
    [[ $size == "$geometry" ]] || xs_fail "grab is $size, the window $geometry"
    xs_grab "$artefacts/screen.png" || xs_fail "the screen's picture did not settle"

    status=0
    xs_close first "$window" || status=$?
    [[ $status == 0 ]] || xs_fail "fakeapp closed by Alt+F4 ended with status $status"
    xs_wait_gone "$window" || xs_fail "the closed window is still shown"

    # Left running for the clean-up to end.
    xs_run second fakeapp --key XSTWO
    xs_wait_value XSTWO/About/AppReady True || xs_fail "the second fakeapp did not get ready"
    xs_wait_window '^XSTWO$' >/dev/null || xs_fail "no second fakeapp window"
    echo "pid $(xs_pid second) fakeapp" >>"$report"
    for pid in $(xs__prefix_pids); do
        [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */KAPLO.EXE ]] && echo "pid $pid KAPLO" >>"$report"
    done
    grep -q ' KAPLO$' "$report" || xs_fail "no KAPLO runs for the session"
    exit 0
fi

report=$(mktemp "$VANTOR_TEST_ROOT/xsession-report.XXXXXX")
trap 'rm -f "$report"' EXIT
status=0
bash "$0" session "$report" || status=$?
[[ $status == 0 ]] || { echo "FAIL: the session ended with status $status"; exit 1; }
failed=0
while read -r kind value what; do
    if [[ $kind == pid ]] && [[ -d /proc/$value ]] && ! grep -q '^State:.*Z' "/proc/$value/status" 2>/dev/null; then
        echo "FAIL: $what ($value) still runs after the session"
        failed=1
    elif [[ $kind == prefix && -e $value ]]; then
        echo "FAIL: the prefix $value is still there"
        failed=1
    fi
done <"$report"
[[ $(grep -c '^pid' "$report") == 4 ]] || { echo "FAIL: report incomplete:"; cat "$report"; failed=1; }

# As a command around another program: the session's display works and the status is passed on.
"$harness" -- sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null && exit 7' && rc=0 || rc=$?
[[ $rc == 7 ]] || { echo "FAIL: the wrapped command's status 7 came back as $rc"; failed=1; }
"$harness" --wm -- sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "FAIL: no window manager with --wm"; failed=1; }
[[ $failed == 0 ]] && echo "ok"
exit $failed
