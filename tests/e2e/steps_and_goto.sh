#!/usr/bin/env bash
# N computes N generations at once (10, or what Shift+N set); Ctrl+G goes to a generation,
# forward by computing and back through the history, and says when the history does not reach.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels

# The one-line entry: its text replaced with $1 and accepted.
enter() {
    sleep 0.5
    xdotool key --repeat 12 --delay 5 BackSpace
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 0.4
}

# A glider and an R-pentomino: they change for a long time.
for xy in "11 10" "12 11" "10 12" "11 12" "12 12" "41 30" "42 30" "40 31" "41 31" "41 32"; do
    click 1 $(at $xy)
done
tap n
expect_generation 10 "N"
save_as g10.txt
tap shift+n
enter 5
tap n
expect_generation 15 "N after Shift+N 5"
save_as g15.txt

tap ctrl+g
enter 10
expect_generation 10 "Ctrl+G back"
save_as back10.txt
same g10.txt back10.txt "going back 5 generations"
tap ctrl+g
enter 15
expect_generation 15 "Ctrl+G forward"
save_as forward15.txt
same g15.txt forward15.txt "going forward again"

# Back past a paint: the history stops there.
click 1 $(at 70 50)
tap ctrl+g
enter 0
expect_message "Generation 0 is further back than the history reaches: this is generation 15."
expect_generation 15

# Not a number: the entry says so and stays open; Esc leaves N as it was.
tap shift+n
enter 5x
screenshot "$OUT/refused.rgb"
find_text "$OUT/refused.rgb" "N stays 5: that is not a number from 1 to 1000000000" 255,255,0 >/dev/null ||
    fail "the entry does not say why 5x is refused"
tap Escape
tap n
expect_generation 20
tap ctrl+g
enter 3.5
screenshot "$OUT/refused_goto.rgb"
find_text "$OUT/refused_goto.rgb" "that is not a generation from 0 to 1000000000" 255,255,0 >/dev/null ||
    fail "the entry does not say why 3.5 is refused"
tap Escape
expect_generation 20
echo PASS
