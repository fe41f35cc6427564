#!/usr/bin/env bash
# In the fitted view a click paints the cell drawn under the pointer, also where the window is no
# multiple of the grid (100x70 cells in 640x480: columns of 6 or 7 pixels, rows of 6 or 7), and
# never a cell that is not drawn; clicks under the information panel paint nothing.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/hundred.xml" "$WORK/"
start_with_rules hundred.xml      # all red; paint type 1, green

# Column c starts at pixel floor(c * 640 / 100), row r at floor(r * 480 / 70).
click 1 560 400                   # inside cell (87, 58): x 556..562, y 397..403
click 1 639 479                   # the bottom-right pixel: the last cell, (99, 69)
screenshot "$OUT/painted.rgb"
expect_pixel "$OUT/painted.rgb" 560 400 0 255 0 "the cell under the pointer"
expect_pixel "$OUT/painted.rgb" 556 397 0 255 0 "the first pixel of cell (87, 58)"
expect_pixel "$OUT/painted.rgb" 562 403 0 255 0 "the last pixel of cell (87, 58)"
expect_pixel "$OUT/painted.rgb" 563 400 255 0 0 "cell (88, 58), beside it"
expect_pixel "$OUT/painted.rgb" 555 400 255 0 0 "cell (86, 58), beside it"
expect_pixel "$OUT/painted.rgb" 595 452 255 0 0 "cell (93, 66), which a click at 560,400 once painted"
expect_pixel "$OUT/painted.rgb" 639 479 0 255 0 "the bottom-right pixel's cell"

press i
click 1 600 20                    # under the panel: cell (93, 2)
press i
screenshot "$OUT/panel.rgb"
expect_pixel "$OUT/panel.rgb" 600 20 255 0 0 "a click under the panel painted the cell under it"

save_as clicked.txt
painted=$(awk 'NR > 1 { for (c = 1; c <= NF; ++c) if ($c == 1) printf "%d,%d ", c - 1, NR - 2 }' \
    "$WORK/clicked.txt")
[ "$painted" = "87,58 99,69 " ] || fail "the painted cells are '$painted', not 87,58 and 99,69"

press Escape                      # saved last: no question
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
