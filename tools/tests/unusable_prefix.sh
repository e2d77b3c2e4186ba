#!/bin/sh
# Every program that keeps state in the prefix, given a prefix folder it cannot create, must end
# with status 1 and one line on standard error (never an abort with status 134).
# Usage: unusable_prefix.sh BINDIR
bin=$1
export VANTOR_PREFIX=/proc/1/vantor-cannot-exist
status=0
check() {
    err=$(timeout 20 "$bin/$@" 2>&1 >/dev/null)
    rc=$?
    lines=$(printf '%s\n' "$err" | grep -c .)
    if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ]; then
        echo "FAIL: $* -> status $rc, $lines lines on stderr: $err"
        status=1
    else
        echo "ok: $* -> $err"
    fi
}
check vsctl stores
check vsctl set KVO Test 1
check vreg add 'HKCU\Software\Vantor' /v a /d b
check vreg import /dev/zero
check kvoquery models
check KAPLO.EXE
exit $status
