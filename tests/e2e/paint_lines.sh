#!/usr/bin/env bash
# A stroke paints every cell between two successive pointer positions, however fast the pointer
# moves: here it jumps across the grid between two frames.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/"
start_with_rules three.xml        # red 0, green 1, blue 2 = default; 32x20 cells of 20x24 pixels
tap Delete                      # all blue

centre() { echo $((20 * $1 + 10)) $((24 * $2 + 12)); }
xdotool mousemove $(centre 1 1) mousedown 1 sleep 0.25 mousemove $(centre 30 1) sleep 0.25 \
    mousemove $(centre 30 18) sleep 0.25 mousemove $(centre 2 4) sleep 0.25 mouseup 1
sleep 0.2
xdotool mousemove $(centre 25 0) mousedown 3 sleep 0.25 mousemove $(centre 25 3) sleep 0.25 mouseup 3
sleep 0.2
screenshot "$OUT/lines.rgb"
for x in $(seq 1 30); do
    [ "$x" = 25 ] && continue
    expect_pixel "$OUT/lines.rgb" $(centre "$x" 1) 0 255 0 "row 1, column $x"
done
for y in $(seq 1 18); do expect_pixel "$OUT/lines.rgb" $(centre 30 "$y") 0 255 0 "column 30, row $y"; done
# (30,18) to (2,4): down one row every two columns; halfway between two rows either will do.
for x in $(seq 2 30); do
    y=$((18 - (30 - x) / 2))
    if [ $(((30 - x) % 2)) = 0 ]; then
        expect_pixel "$OUT/lines.rgb" $(centre "$x" "$y") 0 255 0 "the diagonal at column $x"
    else
        is_colour "$OUT/lines.rgb" $(centre "$x" "$y") 0 255 0 ||
            expect_pixel "$OUT/lines.rgb" $(centre "$x" $((y - 1))) 0 255 0 "the diagonal at column $x"
    fi
done
expect_pixel "$OUT/lines.rgb" $(centre 25 1) 0 0 255 "erased by the right button's line"
expect_pixel "$OUT/lines.rgb" $(centre 10 10) 0 0 255 "untouched"

# One stroke, one undo.
tap ctrl+z
tap ctrl+z
screenshot "$OUT/undone.rgb"
expect_pixel "$OUT/undone.rgb" $(centre 5 1) 0 0 255 "the painted stroke taken back whole"
expect_pixel "$OUT/undone.rgb" $(centre 30 10) 0 0 255 "the painted stroke taken back whole"
press Escape
wait_question; press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
