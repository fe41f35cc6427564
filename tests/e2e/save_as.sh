#!/usr/bin/env bash
# Ctrl+S saves by extension: .txt is the text grid L reads back, every cell type kept; .bmp the
# image; .png and .rle load back with L; replacing a file asks first; a name without a known
# extension saves nothing; an extension in capitals is the same format.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/"
start_with_rules three.xml        # red 0, green 1, blue 2 = default; 32x20 cells of 20x24 pixels

centre() { echo $((20 * $1 + 10)) $((24 * $2 + 12)); }
tap Delete                      # all blue
click 1 $(centre 1 1)             # green
wheel 5                           # paint type 0: red
click 1 $(centre 4 2)
click 1 $(centre 31 19)
save_as grid.txt
[ "$(head -1 "$WORK/grid.txt")" = "32 20" ] || fail "grid.txt starts with '$(head -1 "$WORK/grid.txt")'"
cell() { sed -n "$(($2 + 2))p" "$WORK/grid.txt" | awk -v x=$(($1 + 1)) '{ print $x }'; }
[ "$(cell 1 1) $(cell 4 2) $(cell 31 19) $(cell 0 0)" = "1 0 0 2" ] ||
    fail "cells (1,1) (4,2) (31,19) (0,0) saved as $(cell 1 1) $(cell 4 2) $(cell 31 19) $(cell 0 0)"
cp "$WORK/grid.txt" "$OUT/first.txt"

# The same name again: asked, and Cancel keeps the file; Replace writes it.
click 1 $(centre 5 5)
tap ctrl+s
answer_dialog grid.txt
wait_question
press c
wait_question closed
sleep 0.3
cmp -s "$WORK/grid.txt" "$OUT/first.txt" || fail "Cancel replaced the file"
tap ctrl+s
answer_dialog grid.txt
wait_question
press r
for _ in $(seq 40); do [ "$(cell 5 5)" = 0 ] && break; sleep 0.05; done
[ "$(cell 5 5)" = 0 ] || fail "Replace did not write the new cell: $(cell 5 5)"

# Cleared, then loaded back: the same cells on screen.
tap Delete
screenshot "$OUT/cleared.rgb"
expect_pixel "$OUT/cleared.rgb" $(centre 1 1) 0 0 255 "cleared"
press l
answer_dialog grid.txt
screenshot "$OUT/loaded.rgb"
expect_pixel "$OUT/loaded.rgb" $(centre 1 1) 0 255 0 "loaded back"
expect_pixel "$OUT/loaded.rgb" $(centre 4 2) 255 0 0 "loaded back"
expect_pixel "$OUT/loaded.rgb" $(centre 5 5) 255 0 0 "loaded back"
expect_pixel "$OUT/loaded.rgb" $(centre 0 0) 0 0 255 "loaded back"

save_as grid.bmp
[ "$(identify -format '%wx%h' "$WORK/grid.bmp")" = 32x20 ] || fail "grid.bmp is not one pixel per cell"
[ "$(image_pixel "$WORK/grid.bmp" 1 1)" = "0 255 0" ] || fail "grid.bmp pixel (1,1): $(image_pixel "$WORK/grid.bmp" 1 1)"

tap ctrl+s
answer_dialog grid.jpg
expect_message "Not saved: give the file name one of the extensions .txt, .bmp, .png or .rle."
[ -e "$WORK/grid.jpg" ] && fail "grid.jpg was written"
# An extension in capitals names the same format.
save_as GRID.TXT
[ "$(head -1 "$WORK/GRID.TXT")" = "32 20" ] || fail "GRID.TXT is no text grid: $(head -c 40 "$WORK/GRID.TXT")"

# clear_and_load_back EXT: the grid cleared, then grid.EXT loaded with L shows the painted cells.
clear_and_load_back() {
  tap Delete
  press l
  answer_dialog "grid.$1"
  screenshot "$OUT/$1.rgb"
  expect_pixel "$OUT/$1.rgb" $(centre 1 1) 0 255 0 "loaded from $1"
  expect_pixel "$OUT/$1.rgb" $(centre 4 2) 255 0 0 "loaded from $1"
  expect_pixel "$OUT/$1.rgb" $(centre 0 0) 0 0 255 "loaded from $1"
}

# .png: the types' own colours, which L reads back to the same cells.
save_as grid.png
[ "$(identify -format '%wx%h' "$WORK/grid.png")" = 32x20 ] || fail "grid.png is not one pixel per cell"
[ "$(image_pixel "$WORK/grid.png" 1 1)" = "0 255 0" ] || fail "grid.png pixel (1,1): $(image_pixel "$WORK/grid.png" 1 1)"
clear_and_load_back png

# .rle: the pattern, state n for type n, which L reads back to the same cells.
save_as grid.rle
grep -q '^x = 32, y = 20' "$WORK/grid.rle" || fail "grid.rle has no 32x20 header: $(head -2 "$WORK/grid.rle")"
clear_and_load_back rle

press Escape                      # saved since the last change: no question
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
