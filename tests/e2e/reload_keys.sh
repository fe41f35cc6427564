#!/usr/bin/env bash
# Ctrl+R reads the rule file again without a dialog; with auto-reload (A) on, a rule file changed
# on disk is read again within a second, its error box shown when it cannot be read. The cells
# stay as they are.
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

cp "$WORK/mine.xml" "$OUT/good.xml"
cp "$SRC/tests/e2e/fixtures/broken.xml" "$WORK/mine.xml"
box=
for _ in $(seq 20); do box=$(xdotool search --name '^XML Parsing error$' 2>/dev/null | head -1); [ -n "$box" ] && break; sleep 0.1; done
[ -n "$box" ] || fail "no error box for the broken rule file"
close_message '^XML Parsing error$'
focus_app
sleep 1.5
[ -z "$(xdotool search --name '^XML Parsing error$' 2>/dev/null)" ] || fail "a second error box for the same file"
screenshot "$OUT/kept.rgb"
expect_pixel "$OUT/kept.rgb" 30 36 255 255 255 "the rule set it had"

tap a
title | grep -q 'auto-reload' && fail "auto-reload still on: $(title)"
cp "$OUT/good.xml" "$WORK/mine.xml"
recolour green 0 0 0
sleep 1.5
screenshot "$OUT/off.rgb"
expect_pixel "$OUT/off.rgb" 30 36 255 255 255 "auto-reload is off again"

press Escape
wait_question; press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
