#!/bin/bash
# screenshots.sh BIN SAMPLE OUT
#
# Each viewer control (Lumen and lumendax) shows the small sample's module picture i0201001.qzm and
# its TIFF I0401001.TIF in ocxhost, offscreen; the grabs go to OUT as artefacts. Each load must
# answer 0, and each grab must hold the picture inside the viewer: ink at all, and the module
# picture's coloured call-outs (many colours), not only the TIFF's black and white.
set -u
bin=$1 sample=$2 out=$3
root=${VANTOR_TEST_ROOT:-${TMPDIR:-/tmp}}
mkdir -p "$root" "$out"
prefix=$(mktemp -d "$root/viewer-shots.XXXXXX") || { echo "FAIL no prefix under $root"; exit 1; }
trap 'rm -rf "$prefix"' EXIT
export VANTOR_PREFIX=$prefix QT_QPA_PLATFORM=offscreen VANTOR_SCREEN=320x240mm@1024x768
images=$sample/drive_c/TOVI/KVO/IMAGES/I0
status=0

for control in "Lumen.OCX LUMEN.LumenCtrl.1 lumen" "LUMENDAX.OCX LUMENDAX.LumendaxCtrl.1 lumendax"; do
    read -r library class name <<<"$control"
    "$bin/regsvr32" /s "$bin/$library" || { echo "FAIL regsvr32 /s $library"; exit 1; }
    for picture in i0201001.qzm I0401001.TIF; do
        shot=$out/$name-${picture%.*}.png
        "$bin/ocxhost" "$class" --size 400x300 --call CreateViewer --call "LoadImageFile $images/$picture none" \
            --screenshot "$shot" >"$prefix/calls.txt" 2>"$prefix/stderr.txt"
        if ! grep -qP '^call\tLoadImageFile\t0x00000000\t0\t' "$prefix/calls.txt"; then
            echo "FAIL $name $picture: load did not answer 0"
            cat "$prefix/calls.txt" "$prefix/stderr.txt"
            status=1
            continue
        fi
        # Inside the viewer, clear of its frame and of the zoom buttons at the bottom.
        counts=$(/usr/bin/python3 - "$shot" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
width, height = image.size
pixels = list(image.crop((10, 10, width - 10, height - 40)).getdata())
print(sum(1 for p in pixels if p != (255, 255, 255)), len(set(pixels)))
PY
)
        read -r inked colours <<<"$counts"
        minimum_colours=2
        [[ $picture == *.qzm ]] && minimum_colours=10
        if (( inked < 1000 || colours < minimum_colours )); then
            echo "FAIL $name $picture: $inked inked pixels, $colours colours in $shot"
            status=1
        else
            echo "ok   $name $picture: $inked inked pixels, $colours colours"
        fi
    done
done
exit $status
