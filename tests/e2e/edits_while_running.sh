#!/usr/bin/env bash
# Running as fast as it goes on a 1920x1080 grid, a selection fill, a turn and a paste each show
# in the very next frame drawn: the program's edit log (CELLSIM_EDIT_LOG) names the frame each
# edit was made in and the frame that first shows it. The times it gives are reported, not
# checked.
source "$(dirname "$0")/lib.sh" "$@"
sed -e 's|<width>80</width>|<width>1920</width>|' -e 's|<height>60</height>|<height>1080</height>|' \
    "$SRC/examples/life.xml" >"$WORK/life_hd.xml"
printf '[resolution]\nwidth=1920\nheight=1080\n' >"$WORK/settings.ini"
export CELLSIM_EDIT_LOG=$OUT/edits.log
start_with_rules life_hd.xml       # one pixel a cell; the screen shows the top-left 1024x768

tap 5                              # a soup of half the cells keeps the step busy
tap Return
full_speed
sleep 1
title | grep -q "(speed max)" || fail "not running as fast as it goes: '$(title)'"
g0=$(generation)

xdotool keydown shift mousemove 100 100 mousedown 1 sleep 0.15 mousemove 299 199 sleep 0.15 \
    mouseup 1 keyup shift
sleep 0.3
tap 5
sleep 0.3
tap period
sleep 0.3
tap ctrl+c
xdotool mousemove 600 400
tap ctrl+v
sleep 0.3
click 1 600 400
sleep 0.5
[ "$(generation)" -gt "$g0" ] || fail "the run stopped"
title | grep -q "running" || fail "the edits paused the run: '$(title)'"

for edit in fill rotation paste click; do
    line=$(grep "^$edit in frame" "$OUT/edits.log" | tail -1)
    [ -n "$line" ] || fail "no $edit in the edit log: $(cat "$OUT/edits.log")"
    made=$(sed 's/.* in frame \([0-9]*\) shown.*/\1/' <<<"$line")
    shown=$(sed 's/.* shown in frame \([0-9]*\),.*/\1/' <<<"$line")
    [ "$shown" = $((made + 1)) ] || fail "$edit made in frame $made, first shown in frame $shown"
    grep -q "(running)" <<<"$line" || fail "$edit was not made while running: $line"
    echo "$line"
done
press Return
echo PASS
