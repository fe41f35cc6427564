#!/usr/bin/env bash
# Ctrl+A selects the whole grid, Ctrl+Shift+A or a click outside the selection nothing; a click
# inside paints as ever. With a selection, 5 fills and Delete clears only its cells, each undone
# in one step.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # dead 0 (black), live 1 (yellow); 80x60 cells of 8x8 pixels

for xy in "2 2" "41 31" "43 32"; do paint $xy; done
save_as base.txt

tap ctrl+a
expect_title "selection 80x60"
tap ctrl+shift+a
no_title "selection"

# A 10x10 selection; a click inside it paints as ever.
read -r x0 y0 <<<"$(at 60 10)"; read -r x1 y1 <<<"$(at 69 19)"
xdotool keydown shift mousemove $x0 $y0 mousedown 1 sleep 0.15 mousemove $x1 $y1 sleep 0.15 \
    mouseup 1 keyup shift
sleep 0.3
expect_title "selection 10x10"
paint 65 15
expect_title "selection 10x10"
save_as painted.txt
expect_live_cells painted.txt "2,2 41,31 43,32 65,15"

# 5 fills and Delete clears only the selection's cells.
tap 5
save_as filled.txt
outside=$(live_cells filled.txt | awk -F, '$1 < 60 || $1 > 69 || $2 < 10 || $2 > 19' | sort)
[ "$outside" = "$(live_cells base.txt)" ] || fail "the fill changed cells outside the selection"
inside=$(live_cells filled.txt | awk -F, '$1 >= 60 && $1 <= 69 && $2 >= 10 && $2 <= 19' | wc -l)
[ "$inside" -ge 30 ] && [ "$inside" -le 70 ] || fail "$inside of the selection's 100 cells live after 5 at 50%"
tap Delete
save_as deleted.txt
cmp -s "$WORK/base.txt" "$WORK/deleted.txt" || fail "Delete did not clear just the selection"
tap ctrl+z
tap ctrl+z
save_as undone.txt
cmp -s "$WORK/painted.txt" "$WORK/undone.txt" || fail "two undos do not take back Delete and the fill"

# A plain click outside the selection selects nothing and paints nothing.
paint 5 5
no_title "selection"
save_as clicked.txt
cmp -s "$WORK/painted.txt" "$WORK/clicked.txt" || fail "the click that deselected painted"
# The cells are those saved last: Esc quits without asking.
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
