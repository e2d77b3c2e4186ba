#!/usr/bin/env bash
# EQUIVALENTS.EXE on a real X server over the small sample installation: the dialog comes up with
# its caption, "Convert KVO" preset and no message, is grabbed (kept as build/artefacts/equivalents/dialog.png), and ends
# with status 0 on Escape typed into it (Cancel).
# Usage: dialog_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/equivalents
mkdir -p "$artefacts"
xs_start
"$VANTOR_BUILD_DIR/bin/sampledata" --prefix "$VANTOR_PREFIX" >"$XS_DIR/sampledata.log" 2>&1 ||
    xs_fail "sampledata failed"
# The utility's preset looks for the catalogue program in "<its folder>\..\kvo\".
utility="$VANTOR_PREFIX/drive_c/TOVI/QRT DEALER UTILITY"
mkdir -p "$utility"
: >"$VANTOR_PREFIX/drive_c/TOVI/KVO/KVO.EXE"
export VANTOR_APPDIR=$utility VANTOR_MESSAGES=log:$XS_DIR/messages.txt

xs_run equivalents EQUIVALENTS.EXE
window=$(xs_wait_window '^KVO: Import QRT Equivalent part numbers$') || xs_fail "no Equivalents dialog"
xs_grab "$artefacts/dialog.png" "$window" || xs_fail "the dialog's picture did not settle"
read -r width height < <("$XS_PYTHON" -c 'import sys; from PIL import Image; print(*Image.open(sys.argv[1]).size)' \
    "$artefacts/dialog.png")
((width >= 460 && height >= 420)) || xs_fail "the dialog is ${width}x$height, smaller than its 460x420"
[[ ! -s $XS_DIR/messages.txt ]] || xs_fail "messages at start-up: $(cat "$XS_DIR/messages.txt")"

xs_key --window "$window" Escape
status=0
xs_wait_exit equivalents || status=$?
[[ $status == 0 ]] || xs_fail "Escape ended EQUIVALENTS.EXE with status $status"
echo ok
