#!/usr/bin/env bash
# The catalogue installed unattended from the generated medium (build/media as drive D:) on a real
# X server: Rendex exits 0 without a message; every file of the medium's program folder lands in
# C:\TOVI\KVO\ byte for byte, nothing of the siblings, ENGLISH or SYSTEM\WINDOWS64 does; the toolbar
# pair is in C:\WEXOBAR\ and KAPLO's registration names that copy, as the controls' registrations
# name theirs; the toolbar runs at the end and lists the two catalogue editions; and the
# catalogue's models, read through the "Data Path" the installer wrote, are the sample's.
# Usage: install_from_media_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
media=$VANTOR_BUILD_DIR/media
bin=$VANTOR_BUILD_DIR/bin
[[ -d $media/KVO ]] || { echo "FAIL: no medium in $media (the build writes it)"; exit 1; }
xs_start
export VANTOR_DRIVE_D=$media VANTOR_MESSAGES=log:$XS_DIR/messages.txt
printf '[Answers]\nSystemType=Standard\n' >"$XS_DIR/answers.ini"
export VANTOR_RENDEX_ANSWERS=$XS_DIR/answers.ini

status=0
"$bin/RENDEX.EXE" '/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\' 2>"$XS_DIR/rendex.log" || status=$?
[[ $status == 0 ]] || xs_fail "RENDEX.EXE ended with status $status"
# Message boxes are the tab-separated lines of the log (the servers log plain lines there too).
! grep -q $'\t' "$XS_DIR/messages.txt" 2>/dev/null || xs_fail "messages during the installation: $(cat "$XS_DIR/messages.txt")"

c=$VANTOR_PREFIX/drive_c
for file in "$media"/KVO/*; do
    [[ -f $file ]] || continue
    name=${file##*/}
    cmp -s "$file" "$c/TOVI/KVO/$name" || xs_fail "$name is not in C:\\TOVI\\KVO as on the medium"
done
for absent in TOVI/KVO/SYSTEM TOVI/KVO/KVOSETUP TOVI/KVO/DAX TOVI/KVO/QEL TOVI/KVO/ZUB TOVI/KVO/ENGLISH DAX QEL ZUB; do
    [[ ! -e $c/$absent ]] || xs_fail "a standard installation copied $absent"
done
cmp -s "$media/QRT DEALER UTILITY/EQUIVALENTS.EXE" "$c/TOVI/KVO/QRT DEALER UTILITY/EQUIVALENTS.EXE" ||
    xs_fail "no dealer utility"
for program in WEXOBAR.EXE KAPLO.EXE; do
    cmp -s "$media/KVO/SYSTEM/WINDOWS64/$program" "$c/WEXOBAR/$program" || xs_fail "no $program in C:\\WEXOBAR"
done
grep -q "\"C:\\\\WEXOBAR\\\\KAPLO.EXE\" /RegServer	0" "$XS_DIR/rendex.log" || xs_fail "KAPLO.EXE /RegServer not run: $(cat "$XS_DIR/rendex.log")"
grep -q "\"C:\\\\WEXOBAR\\\\WEXOBAR.EXE\" /RegServer	0" "$XS_DIR/rendex.log" || xs_fail "WEXOBAR.EXE /RegServer did not end at once"
"$bin/vreg" query 'HKCR\CLSID' /s >"$XS_DIR/clsid.txt"
grep -q "$c/WEXOBAR/KAPLO.EXE\|C:\\\\WEXOBAR\\\\KAPLO.EXE" "$XS_DIR/clsid.txt" || xs_fail "KAPLO's LocalServer32 does not name the installed copy"
# The controls the catalogue hosts are registered where they were copied.
for control in "$media"/KVO/*.OCX; do
    [[ -e $control ]] || continue
    grep -qF "$c/TOVI/KVO/${control##*/}" "$XS_DIR/clsid.txt" || xs_fail "${control##*/} is not registered in C:\\TOVI\\KVO"
done

xs_wait_value Wexo/About/AppReady True 30 || xs_fail "the installed toolbar did not get ready"
xs_wait_value Wexo/About/InstalledApps KVO,YRN || xs_fail "the toolbar does not list KVO and YRN"
[[ $("$bin/vreg" query 'HKLM\Software\Vantor\KVO\Settings' /v 'Data Path') == *'C:\TOVI\KVO\'* ]] ||
    xs_fail "Data Path is not the target"

# The sample's models, once from the sample installation and once through the installed settings.
installed=$("$bin/kvoquery" models) || xs_fail "kvoquery cannot read the installed catalogue"
sample_prefix=$VANTOR_PREFIX/sample
"$bin/sampledata" --prefix "$sample_prefix" --size small >/dev/null
expected=$(VANTOR_PREFIX=$sample_prefix "$bin/kvoquery" models)
[[ $installed == "$expected" ]] || xs_fail "installed models differ from the sample's:
$installed
---
$expected"
echo ok
