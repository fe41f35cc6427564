#!/usr/bin/env bash
# Ctrl+R reads the rule file again without a dialog; with auto-reload (A) on, a rule file changed
# on disk is read again within a second; one that cannot be read is named in the title and on
# stderr, without a box. The cells stay as they are.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/mine.xml"
start_with_rules mine.xml         # red 0, green 1, blue 2 = default; 20x24-pixel cells; all red
click 1 30 36                     # cell (1,1) green
recolour() {  # type, then its new r g b
    sed -i "s|<name>$1</name><color>.*</color>|<name>$1</name><color><r>$2</r><g>$3</g><b>$4</b></color>|" \
        "$WORK/mine.xml"
}
# Waits up to $1 seconds for pixel (x, y) to show a colour.
wait_colour() {
    local seconds=$1; shift
    for _ in $(seq $((seconds * 10))); do
        screenshot "$OUT/wait.rgb"
        is_colour "$OUT/wait.rgb" "$@" && return 0
        sleep 0.1
    done
    return 1
}

recolour red 255 255 0
sleep 1.5
screenshot "$OUT/unchanged.rgb"
expect_pixel "$OUT/unchanged.rgb" 10 12 255 0 0 "auto-reload is off: the old colour"
tap ctrl+r
screenshot "$OUT/reloaded.rgb"
dialog_shown "$OUT/reloaded.rgb" && fail "Ctrl+R opened R's dialog"
expect_pixel "$OUT/reloaded.rgb" 10 12 255 255 0 "cell (0,0) in red's new colour"
expect_pixel "$OUT/reloaded.rgb" 30 36 0 255 0 "cell (1,1) kept"

tap a
title | grep -q ' - auto-reload - cellsim$' || fail "the title does not show auto-reload: $(title)"
recolour green 255 255 255
wait_colour 2 30 36 255 255 255 || fail "auto-reload did not show green's new colour within a second"
expect_pixel "$OUT/wait.rgb" 10 12 255 255 0 "cell (0,0) kept"

# A broken file opens no box while auto-reload runs: the title and stderr say why, and the
# automaton goes on running with the rules it had.
cp "$WORK/mine.xml" "$OUT/good.xml"
tap Return
cp "$SRC/tests/e2e/fixtures/broken.xml" "$WORK/mine.xml"
for _ in $(seq 40); do title | grep -q ' - RULES NOT RELOADED' && break; sleep 0.1; done
title | grep -q ' - running .* - auto-reload - RULES NOT RELOADED - cellsim$' ||
    fail "the title does not say the reload failed while running: $(title)"
[ -z "$(xdotool search --name '^(XML Parsing error|xmessage)$' 2>/dev/null)" ] ||
    fail "a box for a broken file under auto-reload"
grep -q "XML Parsing error inside file" "$OUT/app.log" || fail "the reason is not on stderr"
before=$(generation); sleep 0.5
[ "$(generation)" -gt "$before" ] || fail "the automaton stopped running at generation $before"
press i
screenshot "$OUT/panel.rgb"
find_text "$OUT/panel.rgb" "Rules not reloaded:" 255,255,0 >/dev/null || fail "the panel does not say why"
find_text "$OUT/panel.rgb" "At line 5, column 3." 255,255,0 >/dev/null ||
    fail "the panel does not give the fault's line and column"
press i
tap Return
screenshot "$OUT/kept.rgb"
expect_pixel "$OUT/kept.rgb" 30 36 255 255 255 "the rule set it had"
cp "$OUT/good.xml" "$WORK/mine.xml"
recolour green 0 255 255
wait_colour 2 30 36 0 255 255 || fail "the fixed file was not reloaded"
title | grep -q 'RULES NOT RELOADED' && fail "the title still says the reload failed: $(title)"

tap a
title | grep -q 'auto-reload' && fail "auto-reload still on: $(title)"
cp "$OUT/good.xml" "$WORK/mine.xml"
recolour green 0 0 0
sleep 1.5
screenshot "$OUT/off.rgb"
expect_pixel "$OUT/off.rgb" 30 36 0 255 255 "auto-reload is off again"

press Escape
wait_question; press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
