#!/usr/bin/env bash
# The left button paints the paint type, the right one erases to default_cell, both leave the
# default; the wheel moves the paint type, which the status line shows.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/"
start_with_rules three.xml        # red 0, green 1, blue 2 = default; 20x24-pixel cells; all red

centre() { echo $((20 * $1 + 10)) $((24 * $2 + 12)); }
click 1 $(centre 5 5)
click 3 $(centre 6 5)
xdotool mousemove $(centre 7 5) mousedown 1 mousedown 3 sleep 0.1 mouseup 1 mouseup 3; sleep 0.15
screenshot "$OUT/painted.rgb"
expect_pixel "$OUT/painted.rgb" $(centre 5 5) 0 255 0 "painted with type 1"
expect_pixel "$OUT/painted.rgb" $(centre 6 5) 0 0 255 "erased to the default cell"
expect_pixel "$OUT/painted.rgb" $(centre 7 5) 0 0 255 "both buttons leave the default cell"
expect_pixel "$OUT/painted.rgb" $(centre 8 5) 255 0 0 "untouched"

# The status line: "Current Cell-Type: N", 8x8 font, N the 20th character, 10 pixels above the bottom.
digit_mask() {  # which pixels of the digit are not background (black)
    local r g b mask=
    while read -r r g b; do [ $((r + g + b)) -gt 60 ] && mask+=1 || mask+=0; done \
        < <(region "$1" 152 470 8 8)
    echo "$mask"
}
xdotool mousemove 300 300
screenshot "$OUT/one.rgb"
one=$(digit_mask "$OUT/one.rgb")
[ "$one" != "$(printf '0%.0s' $(seq 64))" ] || fail "no digit in the status line"

wheel 4   # up from 1 gives 2, the default cell, which is skipped: 3, past the last type: 0
screenshot "$OUT/zero.rgb"
zero=$(digit_mask "$OUT/zero.rgb")
[ "$zero" != "$one" ] || fail "the status line's number did not change with the wheel"
# its colour is now type 0's (red): some digit pixel is red, none green
found_red=0
while read -r r g b; do
    [ "$g" -gt 100 ] && fail "status digit still green"
    [ "$r" -gt 200 ] && found_red=1
done < <(region "$OUT/zero.rgb" 152 470 8 8)
[ "$found_red" = 1 ] || fail "the status line is not in type 0's colour"
click 1 $(centre 6 5)
screenshot "$OUT/red.rgb"
expect_pixel "$OUT/red.rgb" $(centre 6 5) 255 0 0 "painted with type 0 after the wheel"

wheel 4   # 0 is the start of the list again: 1
screenshot "$OUT/back.rgb"
[ "$(digit_mask "$OUT/back.rgb")" = "$one" ] || fail "the status line does not show 1 again"
wheel 5   # down from 1: 0
screenshot "$OUT/down.rgb"
[ "$(digit_mask "$OUT/down.rgb")" = "$zero" ] || fail "a step down from 1 does not show 0"

press Escape
wait_question; press q            # cells were painted: Esc asks first; Quit
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
