#!/usr/bin/env bash
# F12 saves the window as drawn as a PNG; F11 records it as an animated GIF, named in the title
# while it records, until F11 again. Both are compared with the screen.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_with_rules life.xml          # 80x60 cells of 8x8 pixels

# How many pixels of two pictures of the window differ by more than the palette's rounding.
differing() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
window_png() { screenshot "$OUT/screen.rgb"; convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$OUT/screen.rgb" -crop 640x480+0+0 +repage "$1"; }

# An R-pentomino, selected, so that the outline is in the picture too.
for xy in "41 30" "42 30" "40 31" "41 31" "41 32"; do click 1 $(at $xy); done
tap ctrl+a
tap F12
for _ in $(seq 40); do [ -s "$WORK/screenshot-001.png" ] && break; sleep 0.05; done
[ -s "$WORK/screenshot-001.png" ] || fail "F12 wrote no screenshot-001.png"
window_png "$OUT/shown.png"
[ "$(identify -format '%wx%h' "$WORK/screenshot-001.png")" = 640x480 ] || fail "the screenshot is not 640x480"
n=$(differing "$WORK/screenshot-001.png" "$OUT/shown.png")
[ "$n" = 0 ] || fail "$n pixels of the screenshot differ from the window"
tap F12
[ -s "$WORK/screenshot-002.png" ] || fail "a second F12 did not write screenshot-002.png"

tap F11
title | grep -q " - recording recording-001.gif" || fail "the title '$(title)' does not name the recording"
tap Return
sleep 1
tap Return
sleep 0.5
tap F11
sleep 0.3
! title | grep -q "recording" || fail "the title '$(title)' still says recording"
[ -s "$WORK/recording-001.gif" ] || fail "F11 wrote no recording-001.gif"
frames=$(identify "$WORK/recording-001.gif" | wc -l)
[ "$frames" -ge 20 ] || fail "the recording has $frames frames, expected a second's worth"
[ "$(identify -format '%wx%h\n' "$WORK/recording-001.gif" | sort -u)" = 640x480 ] ||
    fail "the recording's frames are not 640x480"
# Its last frame is the window as it stays, paused; its frames show the run (they differ).
window_png "$OUT/paused.png"
convert "$WORK/recording-001.gif[$((frames - 1))]" +repage "$OUT/last.png"
n=$(differing "$OUT/last.png" "$OUT/paused.png")
[ "$n" = 0 ] || fail "$n pixels of the last frame differ from the window"
convert "$WORK/recording-001.gif[0]" +repage "$OUT/first.png"
[ "$(differing "$OUT/first.png" "$OUT/last.png")" != 0 ] || fail "the recording shows no change"
echo PASS
