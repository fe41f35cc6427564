#!/usr/bin/env bash
# Ctrl+F chooses the random fill's types and shares in cellsim-run's --fill syntax; the panel
# shows them and 5 fills with them. Shares that name no type are refused in the entry with the
# runner's words. Ctrl+F leaves F's meaning (fit) alone.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/forest_fire.xml" "$WORK/"
start_with_rules forest_fire.xml   # empty (black, the default), tree, fire, ash
tap bracketright                   # zoom x2
press i

tap ctrl+f
xdotool type --delay 20 'tree=0.5,bogus=0.1'
tap Return
screenshot "$OUT/refused.rgb"
find_text "$OUT/refused.rgb" "no cell type is named or numbered bogus" 255,255,0 >/dev/null ||
    fail "the entry does not say which type is unknown"
tap Escape
screenshot "$OUT/closed.rgb"
find_text "$OUT/closed.rgb" "Random fill: 50%" >/dev/null || fail "refused shares were kept"
find_text "$OUT/closed.rgb" "Zoom: x2" >/dev/null || fail "Ctrl+F fitted the view"

tap ctrl+f
xdotool type --delay 20 '1=0.5,2=0.5'   # tree and fire by number
tap Return
screenshot "$OUT/chosen.rgb"
find_text "$OUT/chosen.rgb" "Random fill: 1=0.5,2=0.5" >/dev/null || fail "the panel does not show the shares"
press i
tap 5
screenshot "$OUT/filled.rgb"
convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT/filled.rgb" -crop 640x470+0+0 +repage "$OUT/filled.png"
black=$(count_colour "$OUT/filled.png" 0 0 0)
[ "$black" = 0 ] || fail "$black pixels of empty ground after a fill of trees and fires only"
[ "$(count_colour "$OUT/filled.png" 0 168 0)" -gt 10000 ] || fail "no trees"

tap ctrl+z
tap shift+5                        # back to the density, one sparser
press i
screenshot "$OUT/density.rgb"
find_text "$OUT/density.rgb" "Random fill: 25%" >/dev/null || fail "Shift+5 did not go back to the density"
press i
press Escape
wait_question; press q
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
