#!/usr/bin/env bash
# Enter runs and pauses; the title shows the generation, running or paused and the speed, which
# - and + change; Space pauses a running automaton and makes one generation; as fast as it goes
# the screen is still redrawn and painting still works.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$SRC/examples/life.txt" "$SRC/tests/e2e/fixtures/three.xml" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels
press l
answer_dialog life.txt             # a glider gun: the grid changes in every generation
live=$(tail -n +2 "$WORK/life.txt" | tr ' ' '\n' | grep -c '^1$')   # the first line is the size
[ "$(title)" = "life.xml - generation 0 - population $live - paused (speed 30/s) - cellsim" ] ||
    fail "title at the start: $(title)"

tap Return
sleep 0.5
screenshot "$OUT/run1.rgb"
sleep 0.3
screenshot "$OUT/run2.rgb"
[ "$(window_sum "$OUT/run1.rgb")" != "$(window_sum "$OUT/run2.rgb")" ] || fail "running, the grid stays the same"
title | grep -q ' - running [0-9.]* gen/s (speed 30/s) - ' || fail "title while running: $(title)"

tap Return
sleep 0.3
paused=$(generation)
[ "$paused" -gt 10 ] || fail "only $paused generations in about a second at 30 a second"
title | grep -q ' - paused (speed 30/s) - ' || fail "title after pausing: $(title)"
screenshot "$OUT/pause1.rgb"
sleep 0.5
screenshot "$OUT/pause2.rgb"
[ "$(window_sum "$OUT/pause1.rgb")" = "$(window_sum "$OUT/pause2.rgb")" ] || fail "paused, the grid changes"
[ "$(generation)" = "$paused" ] || fail "paused, the generation went on to $(generation)"

# Slower down to 1 a second: about two generations in two seconds.
for _ in 1 2 3 4 5 6; do tap minus; done
title | grep -q '(speed 1/s)' || fail "six times slower is not 1/s: $(title)"
# Held down through the key repeat, + is still one step.
xdotool keydown equal sleep 1.5 keyup equal
sleep 0.3
title | grep -q '(speed 2/s)' || fail "+ held for 1.5 s is not one step faster: $(title)"
tap minus
tap Return
sleep 2
tap Return
made=$(($(generation) - paused))
[ "$made" -ge 1 ] && [ "$made" -le 4 ] || fail "$made generations in 2 s at 1 a second"

# Space while running: paused, then one generation.
tap Return
sleep 0.2
press space
sleep 0.2
before=$(generation)
title | grep -q ' - paused ' || fail "Space did not pause: $(title)"
press space
[ "$(generation)" = $((before + 1)) ] || fail "Space made $(($(generation) - before)) generations"

# As fast as it goes, on a grid where nothing changes by itself: generations pile up, and a
# click paints while it runs.
for _ in $(seq 13); do tap equal; done
title | grep -q '(speed 10000/s)' || fail "the step below max is not 10000/s: $(title)"
tap equal
title | grep -q '(speed max)' || fail "fourteen times faster is not max: $(title)"
press r
answer_dialog three.xml            # red 0, green 1, blue 2; 32x20 cells of 20x24 pixels
tap Delete                       # all blue
tap Return
sleep 0.5
click 1 30 36                      # cell (1,1)
sleep 0.3
screenshot "$OUT/fast.rgb"
expect_pixel "$OUT/fast.rgb" 30 36 0 255 0 "painted while running as fast as it goes"
start=$(generation)
sleep 1
[ $(($(generation) - start)) -gt 300 ] || fail "as fast as it goes made $(($(generation) - start)) generations in a second"
tap Return
title | grep -q ' - paused (speed max) - ' || fail "title after pausing: $(title)"

press Escape
wait_question; press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
grep -q '^cellsim: [0-9]* generations in [0-9.]* s of running' "$OUT/app.log" || fail "no summary of the run"
echo PASS
