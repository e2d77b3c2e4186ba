#!/bin/bash
# conformance.sh BIN LIBRARY CLASS GOLDEN [IMAGES]
#
# Drives a viewer control by class id through ocxhost in a fresh prefix and compares what it
# answers with the golden transcripts in the folder GOLDEN: the class key that `regsvr32 /s
# BIN/LIBRARY` writes (registration.reg, the library's path as @LIBRARY@), the members without a
# viewer (no_viewer.txt), the property pages the control names (pages.txt), loads, sizes, hotspots, the refused name and the trace line with a viewer
# (viewer.txt, which needs rgb24.bmp and hopper_lzw.tif of the real test images IMAGES), events
# from mouse input (events.txt, the same images), the trace line through a listening
# `ocxhost --monitor` (monitor.txt), and the
# class after `regsvr32 /u /s` (unregistered.txt). Exits 0 when all match, 1 otherwise (a missing
# IMAGES fails too, after the rest is compared).
set -u
if [ $# -lt 4 ]; then
  echo "usage: conformance.sh BIN LIBRARY CLASS GOLDEN [IMAGES]" >&2
  exit 2
fi
bin=$1 library=$(realpath "$1/$2") class=$3 golden=$4 images=${5:-}
root=${VANTOR_TEST_ROOT:-${TMPDIR:-/tmp}}
mkdir -p "$root"
prefix=$(mktemp -d "$root/viewer-conformance.XXXXXX") || { echo "FAIL no prefix under $root"; exit 1; }
trap 'rm -rf "$prefix"' EXIT
export VANTOR_PREFIX=$prefix QT_QPA_PLATFORM=offscreen VANTOR_SCREEN=320x240mm@1024x768
status=0

compare() { # NAME FILE
  if diff -u "$golden/$1" "$2"; then echo "ok   $1"; else echo "FAIL $1"; status=1; fi
}

# Runs ocxhost on the class; a run that ends otherwise than with EXPECTED (first argument) fails,
# with what it wrote on stderr (a sanitizer's report, for example).
host() {
  local expected=$1
  shift
  "$bin/ocxhost" "$class" "$@" 2>"$prefix/stderr.txt"
  local code=$?
  if [ $code -ne "$expected" ]; then
    echo "FAIL ocxhost exited with $code:" >&2
    cat "$prefix/stderr.txt" >&2
    status=1
  fi
}

"$bin/regsvr32" /s "$library" || { echo "FAIL regsvr32 /s $library"; exit 1; }
clsid=$(sed -n 's/^\[HKEY_CLASSES_ROOT\\CLSID\\\({[^}]*}\)\]$/\1/p' "$golden/registration.reg" | head -n 1)
"$bin/vreg" export "HKCR\\CLSID\\$clsid" "$prefix/clsid.reg" /y >/dev/null
# Lines as regedit writes them end in CR LF; the golden file has plain line ends.
tr -d '\r' <"$prefix/clsid.reg" | sed "s|\"$library\"|\"@LIBRARY@\"|" >"$prefix/registration.reg"
compare registration.reg "$prefix/registration.reg"

host 0 --monitor --call DeleteViewer --call MovableHotspots --call "MovableHotspots 0" --call MovableHotspots \
  --call ZoomPercentage --call ZoomLevel --call "DeleteHotspot 1 0" --call "GetHotspotState 1" \
  --call "SetHotspotState 1 2" --call "PrintPicture 12345 0 0 10 10" --call "PrintPictureMM 0 0 0 10 10" \
  --call "AddHotspot 1 1" --call "NoSuchMember" --call "DeleteHotspot 1" --call "ZoomLevel abc" \
  >"$prefix/no_viewer.txt"
compare no_viewer.txt "$prefix/no_viewer.txt"

host 0 --property-pages >"$prefix/pages.txt"
compare pages.txt "$prefix/pages.txt"

if [ -n "$images" ] && [ -f "$images/bmp/rgb24.bmp" ] && [ -f "$images/tiff/hopper_lzw.tif" ]; then
  cp "$images/bmp/rgb24.bmp" "$prefix/rgb24.bmp"
  cp "$images/tiff/hopper_lzw.tif" "$prefix/hopper.tif"
  host 0 --monitor --events --call CreateViewer --call "LoadImageFile $prefix/rgb24.bmp none" --call ImageWidth \
    --call ImageHeight --call "AddHotspot 7 7 - 10 20 30 40" --call "GetHotspotState 7" \
    --call "SetHotspotState 7 2" --call "GetHotspotState 7" --call "SetAllHotspotStates 0" \
    --call "GetHotspotState 7" --call "DeleteHotspot 7 0" --call "GetHotspotState 7" \
    --call "LoadImageFile $prefix/x.TIFF none" --call "LoadImageFile $prefix/x.CGM none" \
    --call "LoadImageFile $prefix/hopper.tif none" --call ImageWidth \
    --call ImageHeight --call "MovableHotspots 1" --call MovableHotspots --call "LoadImageFile \"\" none" \
    --call ImageWidth --call "AddHotspot 1 1" --call DeleteViewer --call ZoomPercentage >"$prefix/viewer.txt"
  compare viewer.txt "$prefix/viewer.txt"
  # Input in the 400 x 300 host: the hotspot (10, 20)-(52, 72) of the 127 x 64 picture, fitted to the
  # width (3.12 pixels each) and centred, lies around (95, 190); a right click at (100, 100) is
  # (98, 98) in the viewer's client (2 pixels in); the bottom strip's third cell (x 68-90) holds the
  # maximise button and then the restore button, the fourth (x 98-120) the flip button. The hotspot,
  # 42 x 52 with its margin, dragged far up and left is clamped to (0, 0); dragged far down and right
  # it ends at the picture's edges: (127 - 42, 64 - 52) = (85, 12), in pixels (a raster picture).
  host 0 --events --call CreateViewer --call "LoadImageFile $prefix/rgb24.bmp none" \
    --call "AddHotspot 7 7 - 10 20 30 40" --mouse "click 95 190" --mouse "rclick 100 100" \
    --call "SetSizeButtonVisibility 0 1" --call "SetFlipButtonVisibility 1" --mouse "click 79 280" \
    --mouse "click 79 280" --mouse "click 109 280" --call "MovableHotspots 1" \
    --mouse "press 95 190" --mouse "move 90 185" --mouse "move 10 60" --mouse "release 10 60" \
    --mouse "press 60 100" --mouse "move 65 105" --mouse "move 390 290" --mouse "release 390 290" \
    >"$prefix/events.txt"
  compare events.txt "$prefix/events.txt"
else
  echo "FAIL viewer.txt: no rgb24.bmp and hopper_lzw.tif under '${images}'"
  status=1
fi

# `ocxhost --monitor` alone prints the trace line another host's control sends.
"$bin/ocxhost" --monitor >"$prefix/monitor.txt" 2>/dev/null &
listener=$!
for _ in $(seq 300); do [ -S "$prefix/run/monitor" ] && break; sleep 0.1; done
host 0 --call "AddHotspot 1 1" >/dev/null
for _ in $(seq 300); do [ -s "$prefix/monitor.txt" ] && break; sleep 0.1; done
kill "$listener"
wait "$listener"
compare monitor.txt "$prefix/monitor.txt"

"$bin/regsvr32" /u /s "$library" || { echo "FAIL regsvr32 /u /s $library"; exit 1; }
host 1 >"$prefix/unregistered.txt"
compare unregistered.txt "$prefix/unregistered.txt"
exit $status
