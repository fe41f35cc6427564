#!/usr/bin/env bash
# W shows the rule set in words over the grid: each type's swatch and name, each rule as a
# sentence; the arrows and Page Down scroll a long one; any other key closes it and does
# nothing else.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/forest_fire.xml" "$WORK/"
start_with_rules forest_fire.xml
screenshot "$OUT/grid.rgb"

tap w
screenshot "$OUT/words.rgb"
find_text "$OUT/words.rgb" "The rules in words" 255,255,0 >/dev/null || fail "no overlay after W"
find_text "$OUT/words.rgb" "becomes fire" >/dev/null || fail "no rule in words"
find_text "$OUT/words.rgb" "within radius 1 (square)" >/dev/null || fail "no radius and shape"
# Each heading has a swatch in its type's colour just left of its name.
read -r x y <<<"$(find_text "$OUT/words.rgb" "tree" 255,255,0 | head -1)"
[ -n "$x" ] || fail "no heading for the trees"
expect_pixel "$OUT/words.rgb" $((x - 12)) $((y + 3)) 0 168 0 "the tree's swatch"
tap x
screenshot "$OUT/closed.rgb"
[ "$(window_sum "$OUT/closed.rgb")" = "$(window_sum "$OUT/grid.rgb")" ] ||
    fail "the grid is not as it was once the overlay closed"
title | grep -q ' - generation 0 - population 0 - paused' || fail "the key that closed it did something: $(title)"

# 48 states: more lines than a screen holds.
tap t
xdotool type --delay 20 'B2/S/C48'
tap Return
tap w
screenshot "$OUT/top.rgb"
find_text "$OUT/top.rgb" "dead (default cell)" 255,255,0 >/dev/null || fail "the first type is not at the top"
find_text "$OUT/top.rgb" "lines 1-43 of " 255,255,0 >/dev/null || fail "no word of more lines"
press Down
press Down
tap Next                           # Page Down: a screenful less a line
screenshot "$OUT/scrolled.rgb"
find_text "$OUT/scrolled.rgb" "dead (default cell)" 255,255,0 >/dev/null && fail "Page Down did not scroll"
find_text "$OUT/scrolled.rgb" "lines " 255,255,0 >/dev/null || fail "no place in the lines after scrolling"
tap Escape                         # closes the overlay, does not quit
sleep 0.3
[ -s "$OUT/app.code" ] && fail "the Esc that closed the overlay quit the program"
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
