#!/usr/bin/env bash
# mkmedia DIR [--zip FILE]: writes the suite's installation medium into DIR (replacing a medium it
# wrote before, refusing anything else) from
# the programs built beside this script and the small sample data, and with --zip also packs it
# into the archive FILE; an archive target that mediazip would refuse (not a regular file, a
# symbolic link, read-only) is refused before any work. The tree is the same on every run for the
# same programs: the sample's and the modules' time stamps fixed, fixed modification times,
# programs without their debug information, modes 0755 for programs and 0644 for the rest.
# mkmedia --libraries: prints the shared libraries of ours the medium carries, one physical path a
# line, and writes nothing.
#   KVO\                    the catalogue's program folder: KVO.EXE, YRN.EXE, the language bundles and
#                           pictures, models.ini, BuildID.ini, YrnBldID.ini, the controls (*.OCX),
#                           regsvr32, the shared libraries they load, KVO-01-00.MDB, YRN-01-00.MDB,
#                           VIN.MDB and empty KVONOTES.MDB / YRNNOTES.MDB
#   KVO\IMAGES\, KVO\NEWS\  the sample's pictures and news, when it has any
#   KVO\SYSTEM\WINDOWS64\   RENDEX.EXE, regsvr32, WEXOBAR.EXE, KAPLO.EXE
#   ENGLISH\INSTALL.INI     "Customer_info": Version and the maker's four values
#   QRT DEALER UTILITY\     EQUIVALENTS.EXE
#   DAX\, ZUB\, QEL\        the sibling programs, played by fakeapp under their names
# Install from it with VANTOR_DRIVE_D=DIR and
#   RENDEX.EXE "/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\"
set -euo pipefail
help() {
    cat <<'EOF_USAGE'
usage: mkmedia DIR [--zip FILE]
       mkmedia --libraries

Writes the suite's installation medium into DIR (replacing it) from the programs built beside this
script and the small sample data: the catalogue's program folder KVO\ with its installer in
KVO\SYSTEM\WINDOWS64\, ENGLISH\INSTALL.INI, the dealer utility and the sibling programs DAX\,
ZUB\ and QEL\. Install from it with VANTOR_DRIVE_D=DIR and
  RENDEX.EXE "/I SYS=KVO SRC=D:\KVO\SYSTEM\WINDOWS64\ TAR=C:\TOVI\KVO\"
  --zip FILE     also pack the medium into the zip archive FILE, the same bytes on every run
  --libraries    print the shared libraries of ours the medium carries and write nothing
  -h, --help     print this help
EOF_USAGE
}
usage() { [[ -z ${1:-} ]] || echo "mkmedia: $1" >&2; help >&2; exit 2; }
out= zip= list_libraries=
while [[ $# -gt 0 ]]; do
    case $1 in
        -h|--help) help; exit 0 ;;
        --zip) [[ $# -ge 2 && -n $2 ]] || usage "--zip needs a file"; zip=$2; shift 2 ;;
        --libraries) list_libraries=1; shift ;;
        -*) usage "unknown option $1" ;;
        *) [[ -z $out && -n $1 ]] || usage; out=$1; shift ;;
    esac
done
if [[ -n $list_libraries ]]; then
    [[ -z $out && -z $zip ]] || usage
else
    [[ -n $out ]] || usage
fi
# Physical paths: ldd names the libraries by the run path the build wrote, which never goes
# through a symbolic link by which this script may have been reached.
bin=$(cd "$(dirname "$0")" && pwd -P)
lib=$(cd "$bin/../lib" 2>/dev/null && pwd -P || echo "$bin")

# The controls the catalogue hosts, those built (test controls beside them stay off the medium).
controls=()
for control in Lumen.OCX VIN.OCX Tesmark.OCX MSMASK32.OCX CGMVIEW.OCX; do
    if [[ -e $bin/$control ]]; then controls+=("$control"); fi
done

# our_libraries PROGRAM...: the shared libraries of ours (under $lib) the programs load, one
# physical path a line. Only the folder is resolved: the file keeps the name the program asks for.
# The print support module, which the platform library loads from its own folder at the first
# print (ldd cannot see it), goes with the platform library.
our_libraries() {
    local program so folder
    for program in "$@"; do
        ldd "$program" 2>/dev/null | awk '$3 ~ /^\// {print $3}' || true
    done | LC_ALL=C sort -u | while read -r so; do
        if [[ ${so##*/} == libvantor_platform.so ]]; then echo "${so%/*}/libvantor_print_support.so"; fi
        echo "$so"
    done | while read -r so; do
        folder=$(cd "${so%/*}" 2>/dev/null && pwd -P) || continue
        if [[ $folder == "$lib" ]]; then echo "$folder/${so##*/}"; fi
    done | LC_ALL=C sort -u
}

if [[ -n $list_libraries ]]; then
    our_libraries "$bin/KVO.EXE" "${controls[@]/#/$bin/}"
    exit 0
fi

# The archive's target is checked by the rule mediazip writes it by, before the medium is built.
if [[ -n $zip ]] && ! refusal=$("$bin/mediazip" --check "$zip" 2>&1); then
    echo "mkmedia: ${refusal#mediazip: }" >&2
    exit 1
fi

# The work folder goes on every exit, a signal's too. A run killed outright (SIGKILL) leaves its
# folder; the next run removes such folders, known by their lock that no live run holds.
tmp=${TMPDIR:-/tmp}
for stale in "$tmp"/mkmedia.??????; do
    if [[ -d $stale && ! -L $stale && -O $stale && -f $stale/.lock ]] && flock -n "$stale/.lock" true 2>/dev/null; then
        rm -rf -- "$stale"
    fi
done
# DIR is replaced only when it is absent, an empty folder or a medium this script wrote (a real
# folder holding ENGLISH/INSTALL.INI, written first, and nothing but the medium's top folders);
# a file, device, FIFO, symbolic link or any other folder is refused before any work.
# "link/" names the link itself, not the folder it leads to.
while [[ $out == */ && $out != / ]]; do out=${out%/}; done
medium_top='^(KVO|ENGLISH|QRT DEALER UTILITY|DAX|ZUB|QEL)$'
is_own_medium() {
    [[ -d $1 && ! -L $1 ]] || return 1
    local entries
    entries=$(ls -A -- "$1") || return 1
    [[ -z $entries ]] && return 0
    [[ -f $1/ENGLISH/INSTALL.INI && ! -L $1/ENGLISH && ! -L $1/ENGLISH/INSTALL.INI ]] || return 1
    ! grep -Eqv "$medium_top" <<<"$entries"
}
if [[ -e $out || -L $out ]] && ! is_own_medium "$out"; then
    echo "mkmedia: $out: exists and is not a medium mkmedia wrote; remove it or name another folder" >&2
    exit 1
fi

# The traps are set before the work folder is made, and the folder is made once its name is known
# here: a signal at any moment leaves no folder behind (one between a mktemp -d and the trap after
# it did).
work=
trap '[[ -n $work && -d $work && -O $work ]] && rm -rf -- "$work"' EXIT
# The sample writer is ended and waited for first: the folder is removed once nothing writes in it.
# It is found among the background jobs, not by a variable set after it started: a signal between
# the start and that assignment left it running, and it made the removed folder again.
trap 'children=$(jobs -p); if [[ -n $children ]]; then kill $children 2>/dev/null; wait $children 2>/dev/null; fi; exit 143' TERM INT HUP
until work=$(mktemp -u "$tmp/mkmedia.XXXXXX") && mkdir -m 0700 -- "$work" 2>/dev/null; do
    [[ -d $tmp && -w $tmp ]] || { echo "mkmedia: $tmp: cannot make a work folder there" >&2; work=; exit 1; }
done
exec {lock}>"$work/.lock"
flock -n "$lock"
# Whatever the sample writes with a time in it (module headers, database stamps) gets this one.
export SOURCE_DATE_EPOCH=946684800
# In the background so that a signal ends this script at once, not when the sample is written.
"$bin/sampledata" --prefix "$work/sample" --size small >/dev/null &
wait "$!"
sample=$work/sample/drive_c/TOVI/KVO

rm -rf -- "$out"
mkdir -p "$out/ENGLISH"
printf '[Customer_info]\r\nVersion=5.1\r\nTOVI_NAME=Vantor Cars AB\r\nTOVI_ADDRESS=Box 100, 40508 Goteborg\r\nTOVI_PHONE=+46 31 590100\r\nTOVI_FAX=+46 31 590101\r\n' \
    >"$out/ENGLISH/INSTALL.INI"
put() { # put SOURCE DEST-FOLDER [NAME]
    [[ -d $out/$2 ]] || mkdir -p "$out/$2"
    cp -L "$1" "$out/$2/${3:-${1##*/}}"
}

kvo=KVO
for f in "$sample"/*; do
    if [[ -f $f ]]; then put "$f" "$kvo"; fi
done
for f in "$sample"/DATA/*.MDB; do put "$f" "$kvo"; done
for f in "$sample"/NOTES/*.MDB; do put "$f" "$kvo"; done
for folder in IMAGES NEWS; do
    if [[ -d $sample/$folder ]]; then
        (cd "$sample/$folder" && find . -type f) | LC_ALL=C sort | while read -r f; do
            put "$sample/$folder/$f" "$kvo/$folder/$(dirname "$f")"
        done
    fi
done
put "$bin/KVO.EXE" "$kvo"
put "$bin/YRN.EXE" "$kvo"
put "$bin/regsvr32" "$kvo"
for control in "${controls[@]}"; do put "$bin/$control" "$kvo"; done
# The shared libraries of ours that the programs and controls load.
our_libraries "$bin/KVO.EXE" "${controls[@]/#/$bin/}" | while read -r so; do put "$so" "$kvo"; done
for f in RENDEX.EXE regsvr32 WEXOBAR.EXE KAPLO.EXE; do put "$bin/$f" "$kvo/SYSTEM/WINDOWS64"; done
put "$bin/EQUIVALENTS.EXE" "QRT DEALER UTILITY"

# The siblings: fakeapp plays a program by its file name.
put "$bin/RENDEX.EXE" DAX/SYSTEM/WINDOWS64
put "$bin/fakeapp" DAX DAX.EXE
put "$bin/RENDEX.EXE" ZUB/SYSTEM/WINDOWS64
put "$bin/fakeapp" ZUB ZUB32.EXE
put "$bin/fakeapp" ZUB VALMAR.EXE
put "$bin/fakeapp" QEL SETUP.EXE
put "$bin/fakeapp" "QEL/Data/Program Files" QEL.EXE
put "$bin/fakeapp" "QEL/Data/Program Files" InstallAcrobat.EXE
put "$bin/fakeapp" "QEL/Data/Client Setup/Data/Program Files" qel.exe
put "$bin/WEXOBAR.EXE" QEL/TOOLBAR
put "$bin/KAPLO.EXE" QEL/TOOLBAR
put "$bin/fakeapp" QEL/TOOLBAR AdbeRdr707_en_US.exe
put "$bin/fakeapp" QEL/ACROBAT AdbeRdr707_en_US.exe
{
    printf 'LangName1=English\r\nLangName2=Deutsch\r\nLangName3=Francais\r\nLangName4=Svenska\r\n\r\n'
    n=1
    for ext in ENG DEU FRA SVE; do
        printf '[language%d]\r\nLangName1=English\r\nLangName2=German\r\nLangName3=French\r\nLangName4=Swedish\r\nEXTENS=%s\r\n\r\n' "$n" "$ext"
        n=$((n + 1))
    done
} >"$out/QEL/Data/Program Files/languages.ini"
for ext in ENG DEU FRA SVE; do
    mkdir -p "$out/QEL/PDF/MANUALS.$ext"
    printf 'Manual (%s)\n' "$ext" >"$out/QEL/PDF/MANUALS.$ext/manual.txt"
done

# The debug information stays in the build tree: a medium carries what runs.
# The magic is read by the shell itself: a process or three per file made this the slowest step.
elf_magic=$'\x7fELF'
find "$out" -type f -print0 | while IFS= read -r -d '' f; do
    magic=
    LC_ALL=C IFS= read -r -d '' -n 4 magic <"$f" || true
    if [[ $magic == "$elf_magic" ]]; then
        strip --strip-debug "$f"
    fi
done

# Programs and libraries executable, everything else not; one modification time for all.
find "$out" -type d -exec chmod 0755 {} +
find "$out" -type f -exec chmod 0644 {} +
find "$out" -type f \( -iname '*.exe' -o -iname '*.ocx' -o -iname '*.so' -o -name regsvr32 \) -exec chmod 0755 {} +
find "$out" -exec touch -h -d @946684800 {} +

if [[ -n $zip ]]; then
    "$bin/mediazip" "$zip" "$out"
fi
