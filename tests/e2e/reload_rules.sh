#!/usr/bin/env bash
# R reads another rule file: new colours and grid size for the same cells, a new report. A rule
# file that cannot be read shows the error box and the program goes on as it was; one that loads
# with a warning of the rule checks is loaded, the warning on stderr.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$SRC/tests/e2e/fixtures/other.xml" \
    "$SRC/tests/e2e/fixtures/broken.xml" "$SRC/tests/e2e/fixtures/typo.xml" "$WORK/"
start_with_rules three.xml        # red 0, green 1, blue 2; 32x20 cells of 20x24 pixels; all red
click 1 30 36                     # cell (1,1): green (1)

press r
answer_dialog other.xml           # yellow 0, white 1, black 2; 16x10 cells of 40x48 pixels
screenshot "$OUT/other.rgb"
expect_pixel "$OUT/other.rgb" 60 72 255 255 255 "cell (1,1) holds 1: white now"
expect_pixel "$OUT/other.rgb" 20 24 255 255 0 "cell (0,0) holds 0: yellow now"
[ "$(head -1 "$WORK/debug.txt")" = "Size: 16x10" ] || fail "debug.txt was not rewritten"
cp "$WORK/debug.txt" "$OUT/report"

press r
answer_dialog broken.xml
box=$(find_window '^XML Parsing error$')
[ -n "$box" ] || fail "no box titled 'XML Parsing error'"
close_message '^XML Parsing error$'
sleep 0.3
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended after an unreadable rule file"
focus_app
screenshot "$OUT/kept.rgb"
expect_pixel "$OUT/kept.rgb" 60 72 255 255 255 "the rule set and grid stay as they were"
expect_pixel "$OUT/kept.rgb" 20 24 255 255 0
cmp -s "$WORK/debug.txt" "$OUT/report" || fail "debug.txt changed after the failed load"
grep -q "XML Parsing error inside file" "$OUT/app.log" || fail "the text is not on stderr"

# A file that loads but is almost surely wrong: it loads, and the warning goes to stderr.
grep -q "warning" "$OUT/app.log" && fail "sound rule files warned: $(cat "$OUT/app.log")"
press r
answer_dialog typo.xml
sleep 0.3
grep -q 'typo.xml:7: warning: rule 1 of "red": change_to "Green" names no cell type' "$OUT/app.log" ||
    fail "no warning on stderr: $(cat "$OUT/app.log")"
[ "$(head -1 "$WORK/debug.txt")" = "Size: 32x20" ] || fail "the file with a warning was not loaded"

press Escape
wait_question; press q            # cells were painted: Esc asks first; Quit
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
