#!/usr/bin/env bash
# Home goes back to the grid the run started from (the cells before the first generation after
# the last change by hand), generation 0, and can be undone; the same after a run at a paced
# speed.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels

# A glider and an R-pentomino: they change for a long time.
for xy in "11 10" "12 11" "10 12" "11 12" "12 12" "41 30" "42 30" "40 31" "41 31" "41 32"; do
    click 1 $(at $xy)
done
save_as start.txt
tap n
expect_generation 10 "N"
tap Home
expect_generation 0 "Home"
save_as home.txt
same start.txt home.txt "Home"
tap ctrl+z
expect_generation 10 "Home undone"

# A run starts from the cells painted last.
click 1 $(at 70 50)
save_as painted.txt
tap Return
sleep 1
tap Return
[ "$(generation)" -gt 10 ] || fail "the run made no generations"
tap Home
save_as home2.txt
same painted.txt home2.txt "Home after a run"
expect_generation 10 "Home after a run"
echo PASS
