#!/usr/bin/env bash
# Ctrl+Z takes back generations, a paint stroke and a grid load, down to the saved start exactly;
# Ctrl+Y and Ctrl+Shift+Z make them again; stepping again after undoing gives the very same
# generations, chances and all.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/forest_fire.xml" "$SRC/examples/forest_fire.txt" "$WORK/"
start_with_rules forest_fire.xml   # fires spread and burn out by chance; 80x60 cells of 8x8
press l
answer_dialog forest_fire.txt
save_as start.txt

steps() { for _ in $(seq "$1"); do press space; done; }
steps 5
[ "$(generation)" = 5 ] || fail "five presses of Space made $(generation) generations"
save_as five.txt
cmp -s "$WORK/start.txt" "$WORK/five.txt" && fail "five generations changed nothing"

# One stroke, pressed at one end and let go at the other.
xdotool mousemove 100 100 mousedown 1 sleep 0.25 mousemove 300 150 sleep 0.25 mousemove 300 300 \
    sleep 0.25 mouseup 1
sleep 0.2
save_as painted.txt
cmp -s "$WORK/five.txt" "$WORK/painted.txt" && fail "the stroke painted nothing"

for _ in $(seq 6); do tap ctrl+z; done
save_as undone.txt
cmp -s "$WORK/start.txt" "$WORK/undone.txt" || fail "six undos do not give back the start"
[ "$(generation)" = 0 ] || fail "the title says generation $(generation) after undoing all"
# One more takes back the grid load: the grid as the rule file left it, all empty (0).
tap ctrl+z
save_as empty.txt
[ "$(tail -n +2 "$WORK/empty.txt" | tr -d ' 0\n')" = "" ] || fail "undoing the load left cells"
tap ctrl+z                       # nothing left: nothing happens
tap ctrl+y
save_as reloaded.txt
cmp -s "$WORK/start.txt" "$WORK/reloaded.txt" || fail "redoing the load does not give the start"

for _ in $(seq 3); do tap ctrl+y; done
for _ in $(seq 3); do tap ctrl+shift+z; done
save_as redone.txt
cmp -s "$WORK/painted.txt" "$WORK/redone.txt" || fail "six redos do not give back the painted grid"

for _ in $(seq 6); do tap ctrl+z; done
steps 5
save_as again.txt
cmp -s "$WORK/five.txt" "$WORK/again.txt" || fail "the five generations made again differ"

press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc: the grid was saved last"
echo PASS
