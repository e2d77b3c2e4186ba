#!/usr/bin/env bash
# The catalogue installed unattended from the generated medium (build/media as drive D:) on a real
# X server: Rendex exits 0 without a message; every file of the medium's program folder lands in
# C:\TOVI\KVO\ byte for byte, nothing of the siblings, ENGLISH or SYSTEM\WINDOWS64 does; the toolbar
# pair is in C:\WEXOBAR\ and KAPLO's registration names that copy, as the controls' registrations
# name theirs; the toolbar runs at the end and lists the two catalogue editions; and the
# catalogue's models, read through the "Data Path" the installer wrote, are the sample's. The
# installed programs run from the installed files alone: the toolbar, KAPLO, Rendex and the dealer
# utility need no shared library of ours, and the catalogue started from C:\TOVI\KVO loads its
# libraries from there; the toolbar then shows it, and switching to the second edition starts that.
# Usage: install_from_media_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
# A step that fails without a message of its own still says which it was, with the session's logs.
trap 'xs_fail "line $LINENO: $BASH_COMMAND"' ERR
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

# The programs copied on their own carry the platform with them.
ours='lib(trevane|vantor)'
for exe in "$c/WEXOBAR/WEXOBAR.EXE" "$c/WEXOBAR/KAPLO.EXE" "$media/KVO/SYSTEM/WINDOWS64/RENDEX.EXE" \
           "$c/TOVI/KVO/QRT DEALER UTILITY/EQUIVALENTS.EXE"; do
    if readelf -d "$exe" | grep NEEDED | grep -Eq "$ours"; then
        xs_fail "${exe##*/} needs a shared library of the build: $(readelf -d "$exe" | grep NEEDED)"
    fi
done
# The process running FILE, found through /proc (the toolbar started it, not this script).
pid_of_exe() {
    find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$1" 2>/dev/null | head -n 1 | cut -d/ -f3
}
# The files of the build tree that process PID has mapped (the prefix lies in the build tree too).
build_tree_files() {
    awk '{print $6}' "/proc/$1/maps" 2>/dev/null | grep "^$VANTOR_BUILD_DIR/" |
        grep -v "^$VANTOR_PREFIX/" | sort -u || true
}
toolbar=$(pid_of_exe "$c/WEXOBAR/WEXOBAR.EXE")
[[ -n $toolbar ]] || xs_fail "the running toolbar is not the installed C:\\WEXOBAR\\WEXOBAR.EXE"
[[ -z $(build_tree_files "$toolbar") ]] || xs_fail "the toolbar maps files of the build: $(build_tree_files "$toolbar")"

# The catalogue hosts the image viewer; a build without the real control installs the recording
# one that the tests use, registered from the build (the catalogue refuses to start without one).
if ! compgen -G "$c/TOVI/KVO/Lumen.OCX" >/dev/null; then
    "$bin/regsvr32" /s "$VANTOR_BUILD_DIR/tests/RecordingLumen.OCX" ||
        xs_fail "the recording viewer control cannot be registered"
fi
xs_run kvo "$c/TOVI/KVO/KVO.EXE"
xs_wait_value KVO/About/AppReady True 60 || xs_fail "the installed catalogue did not get ready"
kvo=$(pid_of_exe "$c/TOVI/KVO/KVO.EXE")
[[ -n $kvo ]] || xs_fail "the running catalogue is not C:\\TOVI\\KVO\\KVO.EXE"
app_path=$("$bin/vsctl" get KVO/About/AppPath)
[[ ${app_path^^} == 'C:\TOVI\KVO\KVO.EXE' ]] || xs_fail "the catalogue publishes AppPath $app_path"
for lib in $(readelf -d "$c/TOVI/KVO/KVO.EXE" | grep NEEDED | grep -Eo "$ours[^]]*"); do
    grep -q " $c/TOVI/KVO/$lib\$" "/proc/$kvo/maps" || xs_fail "the catalogue did not load $lib from C:\\TOVI\\KVO"
done
unexpected=$(build_tree_files "$kvo" | grep -v '/tests/RecordingLumen.OCX$' || true)
[[ -z $unexpected ]] || xs_fail "the installed catalogue maps files of the build: $unexpected"
xs_wait_window '^WexoBar$' >/dev/null || xs_fail "no toolbar window"
mkdir -p "$VANTOR_BUILD_DIR/artefacts/setup64"
# The picture is for people to look at; a screen still changing after the wait checks nothing.
xs_grab "$VANTOR_BUILD_DIR/artefacts/setup64/toolbar_with_catalogue.png" ||
    echo "note: the screen had not settled; the grab shows it as it was" >&2

# The toolbar switches to the second edition, which it starts from its installed path. A KVO
# installation writes no settings for YRN, so it may only get as far as its configuration box.
"$bin/vsctl" set Wexo/Action/ChangeToApp '~YRN'
started=
for _ in $(seq 600); do
    if [[ $("$bin/vsctl" get YRN/About/AppReady 2>/dev/null) == True ]] ||
        grep -q $'\tYRN Electronic Parts Catalogue\t' "$XS_DIR/messages.txt" 2>/dev/null; then
        started=1
        break
    fi
    sleep 0.1
done
[[ -n $started ]] || xs_fail "switching to YRN did not start the second edition"
echo ok
