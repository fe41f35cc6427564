#!/usr/bin/env bash
# Esc ends the program at once when no cell was changed by hand since the grid was last saved or
# loaded (generations are no such change), or when undo took the cells back to those; after
# painting it asks: Cancel goes on, Save as saves and ends, Quit ends.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$SRC/examples/life.xml" "$SRC/tests/e2e/fixtures/blinker.txt" "$WORK/"

start_with_rules life.xml
press l
answer_dialog blinker.txt
press space
press Escape
[ "$(wait_exit)" = 0 ] || fail "Esc after a load and a generation did not end the program at once"

start_app three.xml               # red 0, green 1, blue 2 = default; 20x24-pixel cells
wait_window running
click 1 30 36                     # cell (1,1) green
press Escape
wait_question
press c                           # Cancel
wait_question closed
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "Cancel ended the program"
press Escape
wait_question
xdotool key Escape                # Esc in the box is Cancel too
wait_question closed
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "Esc in the question ended the program"
screenshot "$OUT/kept.rgb"
expect_pixel "$OUT/kept.rgb" 30 36 0 255 0 "the painted cell is still there"

press Escape
wait_question
press s                           # Save as...
answer_dialog kept.txt
[ "$(wait_exit)" = 0 ] || fail "exit code after saving from the question"
[ "$(sed -n 3p "$WORK/kept.txt" | awk '{ print $2 }')" = 1 ] || fail "kept.txt lacks the painted cell"

# Painting undone back to the grid last loaded leaves nothing to ask about; painting undone back
# to the grid the rule file started with, likewise.
start_app three.xml
wait_window running
save_as loaded.txt
press l
answer_dialog loaded.txt
click 1 30 36
click 1 50 36
tap ctrl+z
tap ctrl+z
press Escape
[ "$(wait_exit)" = 0 ] || fail "Esc asked about painting undone back to the loaded grid"
start_app three.xml
wait_window running
click 1 30 36
tap ctrl+z
press Escape
[ "$(wait_exit)" = 0 ] || fail "Esc asked about painting undone back to the first grid"

start_app three.xml
wait_window running
tap Delete                      # clearing changes cells too
press Escape
wait_question
press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Quit in the question"
echo PASS
