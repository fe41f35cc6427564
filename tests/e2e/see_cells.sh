#!/usr/bin/env bash
# G draws grid lines between cells of 4 pixels or more and outlines the cell under the pointer;
# off, the window is as without it. The title gives the population of non-default cells; the
# panel names the paint type.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$SRC/tests/e2e/fixtures/blinker.txt" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels: dead black, live yellow
press l
answer_dialog blinker.txt          # a vertical blinker in column 3, rows 2 to 4
title | grep -q ' - generation 0 - population 3 - paused' || fail "no population in the title: $(title)"
press space
title | grep -q ' - generation 1 - population 3 - paused' || fail "population after a step: $(title)"

xdotool mousemove 100 100; sleep 0.15   # over cell (12, 12): pixels 96..104
screenshot "$OUT/plain.rgb"
tap g
screenshot "$OUT/lines.rgb"
expect_pixel "$OUT/lines.rgb" 8 300 128 128 128 "the line at the left of column 1"
expect_pixel "$OUT/lines.rgb" 300 16 128 128 128 "the line at the top of row 2"
expect_pixel "$OUT/lines.rgb" 300 300 0 0 0 "inside a dead cell"
expect_pixel "$OUT/lines.rgb" 20 28 255 255 0 "inside a live cell"
expect_pixel "$OUT/lines.rgb" 96 100 255 255 255 "the outline of the cell under the pointer"
expect_pixel "$OUT/lines.rgb" 104 100 255 255 255 "the outline's right side"
expect_pixel "$OUT/lines.rgb" 100 100 0 0 0 "the cell under the pointer itself"
xdotool mousemove 300 300; sleep 0.15
screenshot "$OUT/moved.rgb"
expect_pixel "$OUT/moved.rgb" 96 100 128 128 128 "the outline follows the pointer"
expect_pixel "$OUT/moved.rgb" 296 300 255 255 255 "the outline under the pointer now"
xdotool mousemove 100 100; sleep 0.15
tap g
screenshot "$OUT/off.rgb"
[ "$(window_sum "$OUT/off.rgb")" = "$(window_sum "$OUT/plain.rgb")" ] ||
    fail "with the lines off again the window is not as it was"

press i
screenshot "$OUT/panel.rgb"
find_text "$OUT/panel.rgb" "Paint type: 1 live" >/dev/null || fail "the panel does not name the paint type"
press i
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
