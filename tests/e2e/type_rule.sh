#!/usr/bin/env bash
# T opens a one-line entry: a rule string becomes the rule set at once and the cells stay; a
# string that cannot be read says why with a ^ at the fault and changes nothing; Esc closes the
# entry without quitting.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$SRC/tests/e2e/fixtures/blinker.txt" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels
press l
answer_dialog blinker.txt          # a vertical blinker in column 3, rows 2 to 4

tap t
xdotool type --delay 20 'B3/Q23'
tap Return
screenshot "$OUT/refused.rgb"
find_text "$OUT/refused.rgb" "bad rule string at character 4" 255,255,0 >/dev/null ||
    fail "the entry does not say why the string was refused"
read -r caret_x _ <<<"$(find_text "$OUT/refused.rgb" "^" 255,255,0 | head -1)"
read -r q_x _ <<<"$(find_text "$OUT/refused.rgb" "Q" | head -1)"
[ -n "$caret_x" ] && [ "$caret_x" = "$q_x" ] || fail "the ^ ($caret_x) is not under the Q ($q_x)"
title | grep -q '^life.xml - ' || fail "a refused string changed the rules: $(title)"
tap Escape
sleep 0.3
[ -s "$OUT/app.code" ] && fail "Esc in the entry quit the program"
screenshot "$OUT/closed.rgb"
find_text "$OUT/closed.rgb" "bad rule string" 255,255,0 >/dev/null && fail "Esc left the entry open"
press space
screenshot "$OUT/life.rgb"
for x in 2 3 4; do expect_pixel "$OUT/life.rgb" $((8 * x + 4)) 28 255 255 0 "Life's blinker turned"; done
press space                        # vertical again

# Births on 3, no survival: the blinker's ends die, its middle too, two cells are born beside it.
tap t
xdotool type --delay 20 'b3/s'
tap Return
title | grep -q '^B3/S - generation 2 - population 3 - paused' || fail "the title does not name the rule: $(title)"
screenshot "$OUT/kept.rgb"
for y in 2 3 4; do expect_pixel "$OUT/kept.rgb" 28 $((8 * y + 4)) 255 255 0 "the cells stay"; done
press space
screenshot "$OUT/b3s.rgb"
expect_pixel "$OUT/b3s.rgb" 20 28 255 255 0 "born left of the middle"
expect_pixel "$OUT/b3s.rgb" 36 28 255 255 0 "born right of the middle"
expect_pixel "$OUT/b3s.rgb" 28 28 0 0 0 "the middle does not survive"
expect_pixel "$OUT/b3s.rgb" 28 20 0 0 0 "the top does not survive"

# The entry opens with the rule typed last.
tap t
screenshot "$OUT/again.rgb"
find_text "$OUT/again.rgb" "B3/S" >/dev/null || fail "the entry does not show the last rule"
tap Escape
press Escape               # nothing painted: no question

[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
