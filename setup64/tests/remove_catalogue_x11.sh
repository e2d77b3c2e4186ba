#!/usr/bin/env bash
# The catalogue installed from the generated medium (build/media as drive D:), then removed with
# "/U SYS=KVO" on a real X server under openbox, with the installed toolbar running: Rendex exits
# 0 without a message and deletes KVO.EXE alone; the rest of the installation stays (the second
# edition, the databases, the controls and their registrations, the catalogue's settings and the
# toolbar's client key for KVO). The toolbar drops KVO from its bar at its next tidy round: with the
# second edition as the only program left, the bar is off the screen, as it is with a single
# program; once another program registers, the bar is back at its place with both.
# Usage: remove_catalogue_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
trap 'xs_fail "line $LINENO: $BASH_COMMAND"' ERR
media=$VANTOR_BUILD_DIR/media
bin=$VANTOR_BUILD_DIR/bin
[[ -d $media/KVO ]] || { echo "FAIL: no medium in $media (the build writes it)"; exit 1; }
xs_start --wm
export VANTOR_DRIVE_D=$media VANTOR_MESSAGES=log:$XS_DIR/messages.txt
printf '[Answers]\nSystemType=Standard\n' >"$XS_DIR/answers.ini"
export VANTOR_RENDEX_ANSWERS=$XS_DIR/answers.ini
c=$VANTOR_PREFIX/drive_c
boxes() { grep $'\t' "$XS_DIR/messages.txt" 2>/dev/null || true; }

status=0
"$bin/RENDEX.EXE" '/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\' 2>"$XS_DIR/rendex.log" || status=$?
[[ $status == 0 ]] || xs_fail "the installation ended with status $status"
xs_wait_value Wexo/About/AppReady True 30 || xs_fail "the installed toolbar did not get ready"
xs_wait_value Wexo/About/InstalledApps KVO,YRN || xs_fail "the toolbar does not list KVO and YRN"
bar=$(xs_wait_window '^WexoBar$') || xs_fail "the toolbar shows no bar with two programs"
read -r bar_x bar_y < <(xwininfo -id "$bar" |
    awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2} END {print x+0, y+0}')
[[ -z $(boxes) ]] || xs_fail "messages during the installation: $(boxes)"
"$bin/vreg" query 'HKCR\CLSID' /s >"$XS_DIR/clsid-installed.txt"
mapfile -t kept < <(cd "$c/TOVI/KVO" && find . -type f ! -name KVO.EXE | sort)
((${#kept[@]} > 10)) || xs_fail "the installation left only ${#kept[@]} files beside KVO.EXE"

status=0
"$bin/RENDEX.EXE" '/U SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\' 2>"$XS_DIR/rendex-remove.log" || status=$?
[[ $status == 0 ]] || xs_fail "the removal ended with status $status"
[[ -z $(boxes) ]] || xs_fail "messages during the removal: $(boxes)"
[[ ! -e $c/TOVI/KVO/KVO.EXE ]] || xs_fail "KVO.EXE was not deleted"
for file in "${kept[@]}"; do
    [[ -f $c/TOVI/KVO/$file ]] || xs_fail "the removal deleted $file"
done
[[ -x $c/WEXOBAR/WEXOBAR.EXE && -x $c/WEXOBAR/KAPLO.EXE ]] || xs_fail "the removal touched the toolbar's folder"
"$bin/vreg" query 'HKCR\CLSID' /s >"$XS_DIR/clsid-removed.txt"
cmp -s "$XS_DIR/clsid-installed.txt" "$XS_DIR/clsid-removed.txt" || xs_fail "the removal changed the registered classes"
[[ $("$bin/vreg" query 'HKLM\Software\Vantor\KVO\Settings' /v 'Data Path') == *'C:\TOVI\KVO\'* ]] ||
    xs_fail "the removal took the catalogue's settings"
"$bin/vreg" query 'HKLM\Software\Wexo\Toolbar\Clients\KVO\About/AppPath' /ve >/dev/null ||
    xs_fail "the removal took the toolbar's client key for KVO"

# The running toolbar drops the program whose file has gone; the one left alone keeps the bar off
# the screen.
xs_wait_value Wexo/About/InstalledApps YRN 10 || xs_fail "the toolbar still lists KVO"
off_screen() {
    local info x
    info=$(xwininfo -id "$bar" 2>/dev/null) || return 0
    grep -q IsViewable <<<"$info" || return 0
    x=$(awk -F: '/Absolute upper-left X/ {print $2 + 0}' <<<"$info")
    ((x < 0))
}
xs__poll 10 off_screen || xs_fail "the bar stays on the screen with one program"
xwininfo -id "$bar" >/dev/null 2>&1 || xs_fail "the toolbar's window is gone"

# A second program: the bar is back where it was, with both programs.
xs_run a fakeapp --key A --order 7
xs_wait_value A/About/AppReady True || xs_fail "the further program did not start"
xs_wait_value Wexo/About/InstalledApps YRN,A 10 || xs_fail "the toolbar does not list YRN and the further program"
on_place() {
    xwininfo -id "$bar" 2>/dev/null | grep -q IsViewable &&
        [[ $(xwininfo -id "$bar" | awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
             END {print x+0, y+0}') == "$bar_x $bar_y" ]]
}
xs__poll 10 on_place || xs_fail "the bar did not come back at $bar_x,$bar_y with two programs"
echo "PASS"
