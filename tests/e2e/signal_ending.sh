#!/usr/bin/env bash
# SIGTERM or SIGHUP ends the program with the signal's own status (128 + its number), also while
# it runs as fast as it goes (the run on its own thread, the library's input thread inside X),
# and an open message box ends with it.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/examples/life.xml" "$WORK/"
start_xvfb

for signal in TERM TERM TERM HUP; do
    start_app life.xml
    wait_window running
    tap Return
    full_speed
    title | grep -q ' - running .*(speed max)' || fail "not running as fast as it goes: $(title)"
    sleep 0.3
    kill -"$signal" "$APP_PID"
    code=$(wait_exit)
    [ "$code" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal while running: exit code $code"
done

start_app life.xml
wait_window running
press s                            # "saved" in a box, until OK
[ -n "$(find_window '^xmessage$')" ] || fail "no box after S"
box=$(pgrep -n -P "$APP_PID" xmessage) || fail "the box is not the program's own process"
kill -TERM "$APP_PID"
code=$(wait_exit)
[ "$code" = 143 ] || fail "SIGTERM with a box open: exit code $code"
for _ in $(seq 40); do kill -0 "$box" 2>/dev/null || break; sleep 0.05; done
kill -0 "$box" 2>/dev/null && fail "the box outlived the program"
echo PASS
