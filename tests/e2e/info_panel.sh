#!/usr/bin/env bash
# I shows the information panel and hides it again, leaving the grid as it was. Its generation,
# the cell under the pointer and the population of each type (read from the screenshot) agree
# with what was done and with the grid saved by S; each type's swatch and plot line are in its
# colour.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$SRC/examples/life.txt" "$WORK/"
start_with_rules life.xml         # 80x60 cells of 8x8 pixels: dead black, live yellow
press l
answer_dialog life.txt

PANEL_LEFT=$((640 - 232))
xdotool mousemove 44 324; sleep 0.15   # over cell (5, 40)
panel_region() { crop "$1" "$PANEL_LEFT" 0 232 140 | md5sum; }

screenshot "$OUT/before.rgb"
press i
screenshot "$OUT/shown.rgb"
find_text "$OUT/shown.rgb" "Generation 0" >/dev/null || fail "no panel saying 'Generation 0' after I"
find_text "$OUT/shown.rgb" "Random fill: 50%" >/dev/null || fail "the panel does not show the fill's density"
[ "$(panel_region "$OUT/shown.rgb")" != "$(panel_region "$OUT/before.rgb")" ] || fail "I changed nothing"
press i
screenshot "$OUT/hidden.rgb"
[ "$(panel_region "$OUT/hidden.rgb")" = "$(panel_region "$OUT/before.rgb")" ] ||
    fail "the second I did not give back the grid under the panel"

press i
for _ in 1 2 3 4 5; do press space; done
click 1 44 324                    # cell (5, 40) becomes live
screenshot "$OUT/panel.rgb"
find_text "$OUT/panel.rgb" "Generation 5" >/dev/null || fail "the panel does not say 'Generation 5'"
find_text "$OUT/panel.rgb" "Cell 5,40: live" >/dev/null ||
    fail "the panel does not name the cell under the pointer as 'Cell 5,40: live'"

press s
expect_message "File saved as 'savefile.bmp'.  Rename or move the file, to avoid overwriting."
dead=$(count_colour "$WORK/savefile.bmp" 0 0 0)
live=$(count_colour "$WORK/savefile.bmp" 255 255 0)
[ $((dead + live)) = 4800 ] || fail "the saved grid has $dead dead and $live live cells, not 4800"

# A type's row: its swatch at the panel's left, its name 16 pixels in, its count ending 4 pixels
# before the window's right edge, all on one line.
check_row() {  # name count r g b
    local y
    y=$(find_text "$OUT/panel.rgb" "$1" | awk -v x=$((PANEL_LEFT + 16)) '$1 == x { print $2 }')
    [ -n "$y" ] || fail "no row for '$1' in the panel"
    local count_x=$((640 - 4 - 8 * ${#2}))
    find_text "$OUT/panel.rgb" "$2" | grep -qx "$count_x $y" ||
        fail "the panel's count for '$1' is not $2, the saved grid's"
    expect_pixel "$OUT/panel.rgb" $((PANEL_LEFT + 4 + 3)) $((y + 3)) "$3" "$4" "$5" "the swatch of '$1'"
}
check_row dead "$dead" 0 0 0
check_row live "$live" 255 255 0

# The plot, below the two rows: live's line in yellow.
plot_yellow=$(crop "$OUT/panel.rgb" $((PANEL_LEFT + 5)) 83 222 62 |
    awk '$1 > 200 && $2 > 200 && $3 < 60 { n++ } END { print n + 0 }')
[ "$plot_yellow" -gt 0 ] || fail "no yellow line in the plot"

# As fast as it goes, hundreds of generations pass in a frame: the plot still draws a line over
# its whole width, one sample a frame, and says which generations it covers.
full_speed
tap Return
sleep 3
screenshot "$OUT/fast.rgb"
tap Return
title | grep -q 'speed max' || fail "not running as fast as it goes: $(title)"
plot_columns=$(crop "$OUT/fast.rgb" $((PANEL_LEFT + 5)) 93 222 62 |
    awk '$1 > 200 && $2 > 200 && $3 < 60 { seen[(NR - 1) % 222] = 1 } END { print length(seen) }')
[ "$plot_columns" -gt 200 ] || fail "at full speed the plot's line covers only $plot_columns of 222 columns"
find_text "$OUT/fast.rgb" "gen" >/dev/null || fail "no generations under the plot"

press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
