#!/usr/bin/env bash
# A grid of one cell per pixel, zoomed in with ] three times (8 pixels a cell), is painted cell by
# cell; the arrows and a middle-button drag move the view, Ctrl+wheel zooms about the pointer
# without touching the paint type, F fits the grid to the window again. The saved grid holds
# exactly the cells painted.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/pixels.xml" "$WORK/"
start_with_rules pixels.xml       # 640x480 cells, all black; paint type 1, yellow

# The first and last x of the yellow pixels of row y (from x 0 to 639), or "none"; the same for
# the y of column x, above the status line (which is yellow too).
yellow_run() {
    awk '$1 > 200 && $2 > 200 && $3 < 60 { if (first == "") first = NR - 1; last = NR - 1 }
         END { print (first == "" ? "none" : first " " last) }'
}
yellow_span() { region "$1" 0 "$2" 640 1 | yellow_run; }
yellow_column_span() { crop "$1" "$2" 0 1 460 | yellow_run; }

press bracketright
press bracketright
press bracketright
# Each zoom keeps the cell under the window's middle (320, 240) there, as its first pixel: cell
# (c, r) now covers x 8c - 2240 and y 8r - 1680, 8 pixels each way.
click 1 100 100                   # cell (292, 222): x and y 96..103
click 1 104 100                   # the next column, cell (293, 222): x 104..111
screenshot "$OUT/zoomed.rgb"
[ "$(yellow_span "$OUT/zoomed.rgb" 100)" = "96 111" ] ||
    fail "zoomed: two cells of 8 pixels expected at x 96..111, row 100 shows $(yellow_span "$OUT/zoomed.rgb" 100)"
[ "$(yellow_column_span "$OUT/zoomed.rgb" 100)" = "96 103" ] ||
    fail "zoomed: a cell 8 pixels high expected at y 96..103, column 100 shows $(yellow_column_span "$OUT/zoomed.rgb" 100)"
[ "$(yellow_span "$OUT/zoomed.rgb" 95)" = none ] || fail "zoomed: row 95 is painted"

press s
expect_message "File saved as 'savefile.bmp'.  Rename or move the file, to avoid overwriting."
[ "$(count_colour "$WORK/savefile.bmp" 255 255 0)" = 2 ] ||
    fail "the saved grid has $(count_colour "$WORK/savefile.bmp" 255 255 0) painted cells, expected 2"
[ "$(image_pixel "$WORK/savefile.bmp" 292 222)" = "$(image_pixel "$WORK/savefile.bmp" 293 222)" ] &&
    [ "$(image_pixel "$WORK/savefile.bmp" 292 222)" != "$(image_pixel "$WORK/savefile.bmp" 291 222)" ] ||
    fail "the saved grid's painted cells are not (292,222) and (293,222)"

# Left arrow: the view moves left, the cells right, by whole pan steps of 640 / 20 pixels.
xdotool keydown Left sleep 0.1 keyup Left; sleep 0.15
screenshot "$OUT/panned.rgb"
read -r first last <<<"$(yellow_span "$OUT/panned.rgb" 100)"
[ "$first" != none ] || fail "panned: the painted cells left the window"
moved=$((first - 96))
[ $((last - first)) = 15 ] && [ "$moved" -gt 0 ] && [ $((moved % 32)) = 0 ] ||
    fail "panned: the cells are at x $first..$last, expected 16 pixels moved right by whole steps of 32"

# A middle-button drag carries the cells with the pointer.
xdotool mousemove 300 300 mousedown 2 sleep 0.15 mousemove 325 310 sleep 0.1 mousemove 350 320 \
    sleep 0.15 mouseup 2
sleep 0.15
screenshot "$OUT/dragged.rgb"
[ "$(yellow_span "$OUT/dragged.rgb" 120)" = "$((first + 50)) $((last + 50))" ] ||
    fail "dragged by (50,20): expected x $((first + 50))..$((last + 50)) in row 120, found $(yellow_span "$OUT/dragged.rgb" 120)"
[ "$(yellow_column_span "$OUT/dragged.rgb" $((first + 50)))" = "116 123" ] ||
    fail "dragged by (50,20): expected y 116..123, found $(yellow_column_span "$OUT/dragged.rgb" $((first + 50)))"

# F: the fitted view, one pixel a cell.
press f
screenshot "$OUT/fitted.rgb"
[ "$(yellow_span "$OUT/fitted.rgb" 222)" = "292 293" ] ||
    fail "fitted: expected cells 292 and 293 at x 292..293, found $(yellow_span "$OUT/fitted.rgb" 222)"

# Ctrl+wheel up over cell (292, 222): twice the size, the cell still under the pointer.
xdotool mousemove 292 222 keydown ctrl sleep 0.1 click 4 sleep 0.1 keyup ctrl; sleep 0.15
screenshot "$OUT/wheel.rgb"
read -r first last <<<"$(yellow_span "$OUT/wheel.rgb" 222)"
[ "$first" != none ] && [ $((last - first)) = 3 ] && [ "$first" -le 292 ] && [ "$last" -ge 292 ] ||
    fail "Ctrl+wheel: expected two cells of 2 pixels around x 292, found $first..$last"
# The paint type is still 1: a click paints yellow (a wheel step would have made it 0, black).
click 1 400 400
screenshot "$OUT/after_wheel.rgb"
expect_pixel "$OUT/after_wheel.rgb" 400 400 255 255 0 "Ctrl+wheel changed the paint type"

press Escape
wait_question; press q            # a cell was painted since the save: Esc asks first; Quit
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
