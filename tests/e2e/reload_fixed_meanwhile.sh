#!/usr/bin/env bash
# A rule file fixed while the error box of its reload is open is loaded by auto-reload once the
# box is closed: the file is remembered as it was read, not as it is after the box.
source "$(dirname "$0")/lib.sh" "$@"
cp "$SRC/tests/e2e/fixtures/three.xml" "$WORK/mine.xml"
start_with_rules mine.xml         # 32x20 cells
[ "$(head -1 "$WORK/debug.txt")" = "Size: 32x20" ] || fail "the first report: $(head -1 "$WORK/debug.txt")"

cp "$SRC/tests/e2e/fixtures/broken.xml" "$WORK/mine.xml"
tap ctrl+r
[ -n "$(find_window '^XML Parsing error$')" ] || fail "no error box for the broken file"
sleep 0.2
cp "$SRC/tests/e2e/fixtures/other.xml" "$WORK/mine.xml"   # fixed meanwhile: 16x10 cells
close_message '^XML Parsing error$'
focus_app
tap a
for _ in $(seq 30); do
    [ "$(head -1 "$WORK/debug.txt")" = "Size: 16x10" ] && break
    sleep 0.1
done
[ "$(head -1 "$WORK/debug.txt")" = "Size: 16x10" ] ||
    fail "auto-reload did not load the fixed file within 3 s: $(head -1 "$WORK/debug.txt")"
[ -z "$(pgrep -P "$APP_PID" xmessage)" ] || fail "a second box for the fixed file"

press Escape
[ "$(wait_exit)" = 0 ] || fail "exit code after Esc"
echo PASS
