#!/usr/bin/env bash
# Shift+drag selects a rectangle (outlined, its size in the title); Ctrl+C copies it; Ctrl+V
# pastes it at the pointer, turned and flipped while it floats, placed by a click; a turn in
# place; Esc while pasting ends only the paste; every edit is undone in one step.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # dead 0 (black), live 1 (yellow); 80x60 cells of 8x8 pixels

# An L of four cells: (2,2) (2,3) (2,4) (3,4).
for xy in "2 2" "2 3" "2 4" "3 4"; do paint $xy; done
save_as painted.txt
expect_live_cells painted.txt "2,2 2,3 2,4 3,4"

# Shift+drag from cell (1,1) to cell (4,5): a 4x5 selection, outlined just outside its cells.
read -r x0 y0 <<<"$(at 1 1)"; read -r x1 y1 <<<"$(at 4 5)"
xdotool keydown shift mousemove $x0 $y0 mousedown 1 sleep 0.15 mousemove $x1 $y1 sleep 0.15 \
    mouseup 1 keyup shift
sleep 0.3
expect_title "selection 4x5"
screenshot "$OUT/selected.rgb"
expect_pixel "$OUT/selected.rgb" 7 7 255 0 255 "the selection's outline"
expect_pixel "$OUT/selected.rgb" 40 48 255 0 255 "the selection's outline"
expect_pixel "$OUT/selected.rgb" 20 20 255 255 0 "a selected cell"

tap ctrl+c
# The copy is on the X clipboard as RLE text.
clip=$(xclip -selection clipboard -o) || fail "xclip could not read the clipboard"
grep -q '^x = 4, y = 5' <<<"$clip" || fail "the clipboard holds '$clip', not a 4x5 pattern"

# Pasting: the pattern follows the pointer; turned clockwise it is 5x4.
xdotool mousemove $(at 40 30)
tap ctrl+v
sleep 0.2
expect_title "pasting 4x5"
screenshot "$OUT/pasting.rgb"
read -r px py <<<"$(at 41 31)"
expect_pixel "$OUT/pasting.rgb" $px $py 255 255 0 "the floating pattern under the pointer"
tap period
expect_title "pasting 5x4"
tap x
# The L turned clockwise, then flipped left-right: its cells from the top-left of a 5x4 box.
# Turned: rows "....." ".111." ".1..." "....." -> flipped: "....." ".111." "...1." "....."
click 1 $(at 40 30)
sleep 0.2
expect_title "selection 5x4"
save_as pasted.txt
expect_live_cells pasted.txt "2,2 2,3 2,4 3,4 41,31 42,31 43,31 43,32"
# Placing was one change.
tap ctrl+z
save_as unpasted.txt
cmp -s "$WORK/painted.txt" "$WORK/unpasted.txt" || fail "undo does not take back the paste whole"
tap ctrl+y

# Turned anticlockwise in place about its centre (the 5x4 box becomes 4x5 at the same corner),
# then undone in one step.
tap comma
save_as turned.txt
expect_live_cells turned.txt "2,2 2,3 2,4 3,4 41,31 41,32 41,33 42,31"
tap ctrl+z
save_as unturned.txt
cmp -s "$WORK/pasted.txt" "$WORK/unturned.txt" || fail "undo does not take back the turn whole"

# Esc while pasting ends the paste and nothing else; the program runs on.
tap ctrl+v
expect_title "pasting"
press Escape
sleep 0.3
no_title "pasting"
kill -0 "$APP_PID" 2>/dev/null || fail "Esc while pasting ended the program"
save_as after_escape.txt
cmp -s "$WORK/pasted.txt" "$WORK/after_escape.txt" || fail "Esc while pasting changed cells"

# The cells are those saved last: Esc quits without asking.
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
