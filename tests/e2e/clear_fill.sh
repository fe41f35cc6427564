#!/usr/bin/env bash
# 5 scatters a random start over the used part (half the cells; Shift+5 a quarter, Ctrl+5 three
# quarters), the same in every run; Delete clears to the default cell; both can be undone.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # dead 0 (default, black), live 1; 80x60 cells

live() { tail -n +2 "$WORK/$1" | tr ' ' '\n' | grep -c '^1$'; }
expect_share() {  # file, percent of the 4800 cells alive, give or take 3
    local n
    n=$(live "$1")
    [ $((n * 100)) -ge $((($2 - 3) * 4800)) ] && [ $((n * 100)) -le $((($2 + 3) * 4800)) ] ||
        fail "$1 has $n live cells of 4800, expected about $2%"
}

tap 5
save_as half.txt
expect_share half.txt 50
tap shift+5
save_as quarter.txt
expect_share quarter.txt 25
tap ctrl+5
tap ctrl+5
save_as three_quarters.txt
expect_share three_quarters.txt 75

tap Delete
screenshot "$OUT/cleared.rgb"
for xy in "4 4" "320 240" "636 476"; do expect_pixel "$OUT/cleared.rgb" $xy 0 0 0 "cleared"; done
save_as cleared.txt
[ "$(live cleared.txt)" = 0 ] || fail "Delete left live cells"

tap ctrl+z
save_as undone1.txt
cmp -s "$WORK/three_quarters.txt" "$WORK/undone1.txt" || fail "undo does not take back Delete"
tap ctrl+z                       # the fill at 75%
tap ctrl+z                       # the fill at 50% on the way there
save_as undone3.txt
cmp -s "$WORK/quarter.txt" "$WORK/undone3.txt" || fail "three undos do not give back the quarter fill"
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"

# Another run: the first fill is the same as in the first run.
start_app life.xml
wait_window running
tap 5
save_as again.txt
cmp -s "$WORK/half.txt" "$WORK/again.txt" || fail "the first fill differs from the last run's"
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
