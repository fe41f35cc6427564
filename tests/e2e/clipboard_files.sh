#!/usr/bin/env bash
# Patterns between programs: RLE text another program put on the X clipboard is pasted with
# Ctrl+V, a copy made here is read back by another program; Shift+L pastes a grid file's pattern
# (without the default cells around it) at the pointer. Each paste is one undoable change.
source "$(dirname "$0")/lib.sh" "$@"
command -v xclip >/dev/null || fail "xclip is not installed (tools/deps.sh installs it)"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # dead 0, live 1; 80x60 cells of 8x8 pixels

# In: a glider as other programs copy it.
printf '#N Glider\nx = 3, y = 3, rule = B3/S23\nbob$2bo$3o!\n' | xclip -selection clipboard -i
xdotool mousemove $(at 10 10)
tap ctrl+v
expect_title "pasting 3x3"
click 1 $(at 10 10)
save_as glider.txt
expect_live_cells glider.txt "11,10 12,11 10,12 11,12 12,12"

# Out: the glider selected and copied is the same pattern on the clipboard.
read -r x0 y0 <<<"$(at 10 10)"; read -r x1 y1 <<<"$(at 12 12)"
xdotool keydown shift mousemove $x0 $y0 mousedown 1 sleep 0.15 mousemove $x1 $y1 sleep 0.15 \
    mouseup 1 keyup shift
sleep 0.3
expect_title "selection 3x3"
tap ctrl+c
clip=$(xclip -selection clipboard -o) || fail "xclip could not read the clipboard"
[ "$(grep -v '^#' <<<"$clip" | tr -d '\n ')" = "x=3,y=3bo\$2bo\$3o!" ] ||
    fail "the clipboard holds '$clip', not the glider"

# Pattern files: an RLE block, and a text grid whose two cells stand far from its corner.
printf 'x = 2, y = 2\n2o$2o!\n' >"$WORK/block.rle"
{
    echo "80 60"
    for ((y = 0; y < 60; ++y)); do
        row=
        for ((x = 0; x < 80; ++x)); do
            if { [ $x = 50 ] && [ $y = 40 ]; } || { [ $x = 52 ] && [ $y = 41 ]; }; then row+="1 "; else row+="0 "; fi
        done
        echo "$row"
    done
} >"$WORK/pair.txt"
xdotool mousemove $(at 30 20)
tap shift+l
answer_dialog block.rle
expect_title "pasting 2x2"
click 1 $(at 30 20)
xdotool mousemove $(at 60 5)
tap shift+l
answer_dialog pair.txt
expect_title "pasting 3x2"
click 1 $(at 60 5)
save_as files.txt
expect_live_cells files.txt "11,10 12,11 10,12 11,12 12,12 30,20 31,20 30,21 31,21 60,5 62,6"
tap ctrl+z
save_as undone.txt
expect_live_cells undone.txt "11,10 12,11 10,12 11,12 12,12 30,20 31,20 30,21 31,21"
tap ctrl+z
tap ctrl+z
save_as empty.txt
expect_live_cells empty.txt ""
echo PASS
