# Shared by the end-to-end scripts: one Xvfb, one temporary directory and one cellsim per script,
# driven with xdotool the way a user would, checked through screenshots and the files written.
# Usage in a script:  source lib.sh "$APP" "$SOURCE_DIR"
set -u

APP=$1
SRC=$2
OUT=$(mktemp -d "${TMPDIR:-/tmp}/cellsim-e2e.XXXXXX")
WORK=$OUT/work
mkdir -p "$WORK"
XVFB_PID= APP_PID= WIN=
SCREEN_W=1024
SCREEN_H=768

fail() {
    echo "FAIL: $*" >&2
    [ -f "$OUT/app.log" ] && { echo "--- program output:" >&2; cat "$OUT/app.log" >&2; }
    exit 1
}

cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill -TERM "$APP_PID" 2>/dev/null; sleep 0.5; kill -KILL "$APP_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ]; then kill -TERM "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null; fi
    rm -rf "$OUT"
}
trap cleanup EXIT

# Missing tools are a failure, never a silent skip: tools/deps.sh installs them.
for tool in Xvfb xdotool xwd xmessage convert identify pgrep; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/deps.sh installs it)"
done
[ -x "$APP" ] || fail "no program at $APP"

start_xvfb() {
    Xvfb -displayfd 6 -screen 0 ${SCREEN_W}x${SCREEN_H}x24 -nolisten tcp -noreset \
        6>"$OUT/display" 2>"$OUT/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.05; done
    [ -s "$OUT/display" ] || fail "Xvfb did not start: $(cat "$OUT/xvfb.log")"
    export DISPLAY=:$(head -1 "$OUT/display")
}

# Starts the program in $WORK with the given arguments. A shell of its own waits for it and
# writes its exit code: the script's $(wait_exit) runs in a subshell, which cannot wait for a
# program that ends while it looks.
start_app() {
    rm -f "$OUT/app.pid" "$OUT/app.code"
    (
        cd "$WORK" || exit 1
        "$APP" "$@" &
        echo $! >"$OUT/app.pid"
        code=0
        wait $! || code=$?
        echo "$code" >"$OUT/app.code"
    ) >"$OUT/app.log" 2>&1 &
    for _ in $(seq 200); do [ -s "$OUT/app.pid" ] && break; sleep 0.01; done
    APP_PID=$(cat "$OUT/app.pid")
}

# Waits for a visible window whose name matches, prints its id.
find_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1
}

# Waits for the program's window and gives it the keyboard. Its title is "cellsim" until a rule
# file is loaded, then "RULES - generation N - ... - cellsim"; with "running" as argument, waits
# for that title: the main loop has started.
wait_window() {
    local name='(^| - )cellsim$'
    [ "${1:-}" = running ] && name=' - cellsim$'
    WIN=$(find_window "$name")
    [ -n "$WIN" ] || fail "the cellsim window did not appear"
    focus_app
}

focus_app() { xdotool windowfocus --sync "$WIN"; sleep 0.3; }

# Polled input misses quick synthetic events: hold keys and buttons for a few frames (30 a
# second). One xdotool process holds and releases, so a busy machine cannot stretch the hold past
# Space's cool-down of 5 frames.
press() { xdotool keydown "$1" sleep 0.08 keyup "$1"; sleep 0.15; }
# Keys that act once per press can be held longer, so that a busy machine does not miss them.
tap() { xdotool keydown "$1" sleep 0.2 keyup "$1"; sleep 0.15; }
click() { xdotool mousemove "$2" "$3" mousedown "$1" sleep 0.1 mouseup "$1"; sleep 0.15; }
wheel() { xdotool click "$1"; sleep 0.15; }

# The library's file dialog in a 640x480 window: a white frame whose top-left corner is at
# (15, 12), black inside.
dialog_shown() {
    is_colour "$1" 15 12 255 255 255 && is_colour "$1" 16 12 255 255 255 &&
        is_colour "$1" 15 13 255 255 255 && is_colour "$1" 16 13 0 0 0 &&
        is_colour "$1" 15 200 255 255 255 && is_colour "$1" 20 20 0 0 0
}

# Waits until the file dialog is (or, with "closed", is no longer) on screen.
wait_dialog() {
    for _ in $(seq 100); do
        screenshot "$OUT/dialog.rgb"
        if dialog_shown "$OUT/dialog.rgb"; then [ "${1:-}" != closed ] && return; else
            [ "${1:-}" = closed ] && { sleep 0.2; return; }
        fi
        sleep 0.1
    done
    fail "the file dialog did not ${1:+close}${1:-appear}"
}

# Types a path into the file dialog and accepts it.
answer_dialog() {
    wait_dialog
    xdotool key --repeat 120 --delay 2 BackSpace
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_dialog closed
}

cancel_dialog() { wait_dialog; xdotool key Escape; sleep 0.3; }

# Closes a message box (the library's boxes are xmessage windows), then gives the keyboard back.
close_message() {
    local box
    box=$(find_window "$1")
    [ -n "$box" ] || fail "no message box named '$1'"
    xdotool windowfocus --sync "$box" key Return
    sleep 0.3
}



# A question in the library's box (Esc's question about unsaved changes, Save as's about
# replacing a file): two lines and a row of buttons in a white frame whose top edge, in a 640x480
# window, is row 208, black inside.
question_shown() {
    is_colour "$1" 310 208 255 255 255 && is_colour "$1" 320 208 255 255 255 &&
        is_colour "$1" 330 208 255 255 255 && is_colour "$1" 320 209 0 0 0
}

# Waits until a question is (or, with "closed", is no longer) on screen.
wait_question() {
    for _ in $(seq 50); do
        screenshot "$OUT/question.rgb"
        if question_shown "$OUT/question.rgb"; then [ "${1:-}" != closed ] && return; else
            [ "${1:-}" = closed ] && return
        fi
        sleep 0.1
    done
    fail "the question did not ${1:+close}${1:-appear}"
}

# The program's title, and the generation number it shows.
title() { xdotool getwindowname "$WIN"; }
generation() { title | sed -n 's/.* - generation \([0-9]*\) - .*/\1/p'; }

# Ctrl+S, then the name of a new file in $WORK typed into the dialog; waits until it is written.
save_as() {
    tap ctrl+s
    answer_dialog "$1"
    for _ in $(seq 40); do [ -s "$WORK/$1" ] && break; sleep 0.05; done
    sleep 0.1
}

# A checksum of the window's pixels (640x480 at the screen's top-left) in a screenshot.
window_sum() {
    convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$1" -crop 640x480+0+0 rgb:- | md5sum | cut -c1-32
}

# Waits for the program to end; prints its exit code.
wait_exit() {
    for _ in $(seq 100); do [ -s "$OUT/app.code" ] && break; sleep 0.05; done
    [ -s "$OUT/app.code" ] || fail "the program is still running"
    APP_PID=
    cat "$OUT/app.code"
}

# The screen as raw RGB bytes, three per pixel.
screenshot() { xwd -root -silent | convert xwd:- -depth 8 "rgb:$1"; }

# "r g b" of pixel (x, y) of a screenshot.
pixel() { od -An -tu1 -j $((($3 * SCREEN_W + $2) * 3)) -N3 "$1"; }

# "r g b" of each pixel of a rectangle of a screenshot (x, y, width, height), row by row.
region() {
    local y
    for ((y = $3; y < $3 + $5; ++y)); do
        od -An -tu1 -v -w3 -j $((($y * SCREEN_W + $2) * 3)) -N $(($4 * 3)) "$1"
    done
}

# Whether a pixel shows a colour, within the palette's 6-bit precision.
is_colour() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2" "$3")"
    local dr=$((r - $4)) dg=$((g - $5)) db=$((b - $6))
    [ ${dr#-} -le 8 ] && [ ${dg#-} -le 8 ] && [ ${db#-} -le 8 ]
}

expect_pixel() {
    is_colour "$@" || fail "pixel ($2,$3) is ($(pixel "$1" "$2" "$3" | xargs)), expected about ($4,$5,$6)${7:+: $7}"
}

# The text of the message box the program has open (xmessage takes it on its command line).
message_text() {
    local box_pid
    box_pid=$(pgrep -n -P "$APP_PID" xmessage) || return 1
    local args
    mapfile -d '' args </proc/"$box_pid"/cmdline
    printf '%s' "${args[-1]}"  # the text is the last argument; $(...) drops its final line break
}

# Waits for the program's message box, checks its text, closes it.
expect_message() {
    local box text
    box=$(find_window '^xmessage$')
    [ -n "$box" ] || fail "no message box appeared (expected: $1)"
    text=$(message_text)
    [ "$text" = "$1" ] || fail "the message box says '$text', expected '$1'"
    close_message '^xmessage$'
    focus_app
}

# "r g b" of pixel (x, y) of an image file.
image_pixel() {
    convert "$1" -format "%[fx:round(255*p{$2,$3}.r)] %[fx:round(255*p{$2,$3}.g)] %[fx:round(255*p{$2,$3}.b)]" info:
}

# Runs the program up to its window with a rule file from the fixtures or examples.
start_with_rules() {
    start_xvfb
    start_app "$1"
    wait_window running
}

# Up the speed ladder to as fast as it goes, looking at the title after each +: the scripts
# that use it test what happens there, not how many presses it takes (run_pause.sh counts them).
full_speed() {
    for _ in $(seq 20); do
        title | grep -q '(speed max)' && return
        tap equal
    done
    fail "20 presses of + never reached as fast as it goes: $(title)"
}

# The middle of cell (x, y) of a grid of 8x8-pixel cells at the window's top-left (life.xml's).
at() { echo $(($1 * 8 + 4)) $(($2 * 8 + 4)); }
paint() { click 1 $(at "$1" "$2"); }
# The live cells (type 1) of a saved text grid as "x,y" lines, sorted.
live_cells() {
    tail -n +2 "$WORK/$1" | awk '{ for (i = 1; i <= NF; ++i) if ($i == 1) print i - 1 "," NR - 1 }' | sort
}
expect_live_cells() {  # file, the live cells expected, "x,y" separated by spaces
    local want got
    want=$(tr ' ' '\n' <<<"$2" | sort)
    got=$(live_cells "$1")
    [ "$got" = "$want" ] || fail "$1: live cells $(echo $got), expected $(echo $want)"
}
expect_title() { title | grep -q -- "$1" || fail "the title '$(title)' does not say '$1'"; }
no_title() { ! title | grep -q -- "$1" || fail "the title '$(title)' still says '$1'"; }
same() { cmp -s "$WORK/$1" "$WORK/$2" || fail "$1 and $2 differ${3:+: $3}"; }
expect_generation() { [ "$(generation)" = "$1" ] || fail "generation $(generation), expected $1${2:+: $2}"; }

# Where a text stands in the program's font in a screenshot, in a colour ("r,g,b", white when
# left out): one "x y" line per place; fails when it stands nowhere.
find_text() {
    [ -n "${FIND_TEXT:-}" ] || fail "FIND_TEXT is not set (ctest sets it)"
    "$FIND_TEXT" "$1" "$SCREEN_W" "$SCREEN_H" "${3:-255,255,255}" "$2"
}

# How many pixels of an image file have about the colour r g b.
count_colour() {
    convert "$1" -format %c histogram:info:- | awk -F'[(),:]' -v r="$2" -v g="$3" -v b="$4" '
        function near(a, b) { return a - b <= 8 && b - a <= 8 }
        near($3, r) && near($4, g) && near($5, b) { n += $1 }
        END { print n + 0 }'
}

# As region, from one process instead of one a row: for large rectangles.
crop() {
    convert -size ${SCREEN_W}x${SCREEN_H} -depth 8 "rgb:$1" -crop "$4x$5+$2+$3" +repage -depth 8 rgb:- |
        od -An -tu1 -v -w3
}
