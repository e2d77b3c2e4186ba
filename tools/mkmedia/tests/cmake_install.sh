#!/usr/bin/env bash
# cmake_install.sh BUILD: `cmake --install BUILD --prefix DIR` lays out the medium in DIR, and the
# installer on it installs the catalogue from DIR as drive D: into a fresh prefix, where KVO.EXE,
# YRN.EXE, their language bundles and the sample's database stand ready.
set -euo pipefail
build=$1
mkdir -p "$VANTOR_TEST_ROOT"
work=$(mktemp -d "$VANTOR_TEST_ROOT/cmake-install.XXXXXX")
export VANTOR_PREFIX=$work/prefix
mkdir -p "$VANTOR_PREFIX"
source "$VANTOR_SOURCE_DIR/platform/testing/prefix_processes.sh"
cleanup() {
    # The installer starts the toolbar and the value store of this prefix: end them, and wait until
    # they have gone, since one still ending writes into the folder being removed.
    vantor_end_prefix_processes "$VANTOR_PREFIX" || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/medium" >/dev/null
# The programs, the sample's catalogue and the language bundles: English, German (the sample's
# second language) and the fall-back.
bundles=(KVO_ENG.json KVO_DEU.json KVO_xxx.json YRN_ENG.json YRN_DEU.json YRN_xxx.json)
for file in KVO/KVO.EXE KVO/YRN.EXE KVO/KVO-01-00.MDB "${bundles[@]/#/KVO/}" KVO/SYSTEM/WINDOWS64/RENDEX.EXE \
    "QRT DEALER UTILITY/EQUIVALENTS.EXE"; do
    [[ -f $work/medium/$file ]] || { echo "cmake --install laid out no $file" >&2; exit 1; }
done

printf '[Answers]\nSystemType=Standard\n' >"$work/answers.ini"
QT_QPA_PLATFORM=offscreen VANTOR_DRIVE_D=$work/medium VANTOR_RENDEX_ANSWERS=$work/answers.ini \
    timeout 120 "$work/medium/KVO/SYSTEM/WINDOWS64/RENDEX.EXE" \
    '/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\' >"$work/rendex.log" 2>&1 \
    || { cat "$work/rendex.log" >&2; echo "the installer failed on the installed medium" >&2; exit 1; }
for file in KVO.EXE YRN.EXE KVO-01-00.MDB "${bundles[@]}"; do
    [[ -f $VANTOR_PREFIX/drive_c/TOVI/KVO/$file ]] || { echo "the installation holds no $file" >&2; exit 1; }
done
# The installed bundles hold what the catalogue uses, beside the pictures they name.
"$build/bin/kvolang" check "${bundles[@]/#/$VANTOR_PREFIX/drive_c/TOVI/KVO/}" >"$work/kvolang.log" 2>&1 ||
    { cat "$work/kvolang.log" >&2; echo "an installed language bundle fails kvolang check" >&2; exit 1; }
echo "cmake --install lays out a medium the installer installs from"
