#!/usr/bin/env bash
# O lists the rule files, grids and rule strings used last (recent.txt beside settings.ini); a
# number loads one again. A rule file with a grid of its name beside it asks once whether to
# load that too.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$SRC/examples/life.txt" "$WORK/"
start_with_rules life.xml
grep -qx "rules $WORK/life.xml" "$WORK/recent.txt" || fail "recent.txt: $(cat "$WORK/recent.txt")"
tap t
xdotool type --delay 20 'b3/s'
tap Return
title | grep -q '^B3/S - ' || fail "the rule did not load: $(title)"

tap o
screenshot "$OUT/list.rgb"
find_text "$OUT/list.rgb" "1 rule: B3/S" >/dev/null || fail "the rule string is not first in the list"
find_text "$OUT/list.rgb" "2 rules: $WORK/life.xml" >/dev/null || fail "the rule file is not second"
tap 2
wait_question
tap y
title | grep -q '^life.xml - ' || fail "the rule file did not load again: $(title)"
live=$(tail -n +2 "$WORK/life.txt" | tr ' ' '\n' | grep -c '^1$')
title | grep -q " - population $live - " || fail "the grid beside it did not load: $(title)"
[ "$(head -1 "$WORK/recent.txt")" = "grid $WORK/life.txt" ] || fail "recent.txt: $(cat "$WORK/recent.txt")"

tap o
tap 3                              # grid, rules, then the rule string
title | grep -q '^B3/S - ' || fail "the rule string from the list did not load: $(title)"
press space                        # the glider gun's cells change under B3/S
tap o
tap 3                              # rule string, grid, then the rule file: its grid is not offered twice
sleep 0.5
screenshot "$OUT/again.rgb"
question_shown "$OUT/again.rgb" && fail "the grid beside the rule file was offered twice"
title | grep -q '^life.xml - generation 1 - ' || fail "the rule file did not load, or the grid did: $(title)"
[ "$(wc -l <"$WORK/recent.txt")" = 3 ] || fail "recent.txt: $(cat "$WORK/recent.txt")"
tap o
tap x                              # any other key closes the list and does nothing else
title | grep -q '^life.xml - generation 1 - ' || fail "the key that closed the list did something: $(title)"
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
