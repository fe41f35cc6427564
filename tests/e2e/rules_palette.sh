#!/usr/bin/env bash
# settings.ini [Display] palette=rules: the window's palette is made of the rule set's colours,
# so 48 Generations states show as many colours as 6 bits a channel tell apart; S then L gives
# the same cells back.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
printf '[Display]\npalette=rules\n' >"$WORK/settings.ini"
start_with_rules life.xml
tap t
xdotool type --delay 20 'B2/S/C48'
tap Return
title | grep -q '^B2/S/C48 - ' || fail "the rule did not load: $(title)"
tap 5                              # half the cells, every state but dead alike
screenshot "$OUT/filled.rgb"
grid_colours() {
    convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$1" -crop 640x468+0+0 +repage \
        -format %c histogram:info:- | wc -l
}
colours=$(grid_colours "$OUT/filled.rgb")
[ "$colours" -ge 40 ] || fail "only $colours colours for 48 states"
echo "colours shown for 48 states: $colours"

press s
expect_message "File saved as 'savefile.bmp'.  Rename or move the file, to avoid overwriting."
tap Delete
screenshot "$OUT/cleared.rgb"
[ "$(grid_colours "$OUT/cleared.rgb")" -le 2 ] || fail "Delete left cells"
press l
answer_dialog savefile.bmp
screenshot "$OUT/loaded.rgb"
[ "$(window_sum "$OUT/loaded.rgb")" = "$(window_sum "$OUT/filled.rgb")" ] ||
    fail "the grid saved with S and loaded with L is not the grid that was saved"
press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
