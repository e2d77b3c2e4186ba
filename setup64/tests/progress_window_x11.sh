#!/usr/bin/env bash
# The progress window on a real X server, grabbed from the screen: the bar and the centred "<p>%" are
# drawn not-xor on the button face, so the bar comes out as ~(dark blue ^ face), digits outside the
# bar in that colour too, and digits inside the bar in the face colour (inverted), nothing else.
# At 37 % the digits lie right of the bar's end; at 50 % the bar's end cuts through them.
# Usage: progress_window_x11.sh   (ctest gives VANTOR_BUILD_DIR, VANTOR_SOURCE_DIR, VANTOR_TEST_ROOT)
set -eu
source "$VANTOR_SOURCE_DIR/platform/testing/xsession.sh"
artefacts=$VANTOR_BUILD_DIR/artefacts/rendex
mkdir -p "$artefacts"
xs_start

# percent, digits inside the bar (yes/no), digits outside it (yes/no)
cases=("37 no yes" "50 yes yes")
for case in "${cases[@]}"; do
    read -r percent inside outside <<<"$case"
    xs_run "bar$percent" "$VANTOR_BUILD_DIR/tests/rendex_progress_window" "$percent"
    xs_wait_file "$XS_DIR/bar$percent.log" || xs_fail "no bar rectangle at $percent %"
    window=$(xs_wait_window '^TOVI KVO$') || xs_fail "no progress window at $percent %"
    xs_grab "$artefacts/progress-$percent.png" "$window" || xs_fail "the window did not settle at $percent %"
    read -r _ x y w h <"$XS_DIR/bar$percent.log"
    "$XS_PYTHON" - "$artefacts/progress-$percent.png" "$percent" "$x" "$y" "$w" "$h" "$inside" "$outside" <<'PY' ||
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert("RGB")
percent, x0, y0, w, h = map(int, sys.argv[2:7])
inside_wanted, outside_wanted = sys.argv[7] == "yes", sys.argv[8] == "yes"
bar_end = w * percent // 100
face = image.getpixel((x0 + w - 1, y0))
ink = tuple(255 - (c ^ d) for c, d in zip((0, 0, 128), face))
inside = outside = other = 0
for y in range(y0, y0 + h):
    for x in range(x0, x0 + w):
        p = image.getpixel((x, y))
        if x - x0 < bar_end:
            if p == face:
                inside += 1
            elif p != ink:
                other += 1
        elif p == ink:
            outside += 1
        elif p != face:
            other += 1
print(f"{percent} %: face {face}, ink {ink}, inverted digit pixels {inside}, digit pixels outside {outside}, other {other}")
ok = other == 0 and (inside > 0) == inside_wanted and (outside > 0) == outside_wanted
ok = ok and image.getpixel((x0, y0)) == ink
sys.exit(0 if ok else 1)
PY
        xs_fail "the bar at $percent % is not drawn not-xor as it should be"
    xs_stop "bar$percent"
    xs_wait_gone "$window" || xs_fail "the window at $percent % stayed"
done
echo ok
