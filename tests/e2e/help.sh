#!/usr/bin/env bash
# H and F1 show every key and mouse action; any key or mouse button closes the help and does
# nothing else: the click does not paint, the Esc does not quit.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/"
start_with_rules three.xml        # 32x20 cells of 20x24 pixels, all red; paint type 1, green

window() { crop "$1" 0 0 640 480 | md5sum; }
expect_help() {
    screenshot "$OUT/help.rgb"
    find_text "$OUT/help.rgb" "Keys and mouse (any key closes this help)" 255,255,0 >/dev/null ||
        fail "no help after $1"
    for row in "Middle button drag" "H or F1" "Ctrl+wheel" "Shift+5" "Ctrl+5" "Esc"; do
        find_text "$OUT/help.rgb" "$row" 255,255,0 >/dev/null || fail "the help has no row '$row'"
    done
    find_text "$OUT/help.rgb" "zoom in or out about the pointer" >/dev/null ||
        fail "the help does not say what Ctrl+wheel does"
}
expect_grid() {
    screenshot "$OUT/grid.rgb"
    [ "$(window "$OUT/grid.rgb")" = "$(window "$OUT/before.rgb")" ] || fail "$1"
}

screenshot "$OUT/before.rgb"
press h
expect_help H
press x
expect_grid "x did not close the help, or left something changed"

press F1
expect_help F1
click 1 110 132                   # over cell (5, 5)
expect_grid "a click did not close the help, or it painted"

press h
expect_help "H again"
press Escape
kill -0 "$APP_PID" 2>/dev/null || fail "the Esc that closed the help also quit"
expect_grid "Esc did not close the help"

press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
