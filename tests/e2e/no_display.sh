#!/usr/bin/env bash
# No X display: one line on stderr that says so and why, exit code 1, nothing written.
set -u
APP=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# expect_refusal REASON ENV...: the program run with the environment changed as given.
expect_refusal() {
    local reason=$1; shift
    (cd "$work" && env "$@" timeout 20 "$APP" >"$work/out" 2>"$work/err")
    local code=$?
    [ "$code" = 1 ] || fail "$*: exit code $code, expected 1; stderr: $(cat "$work/err")"
    [ "$(cat "$work/err")" = "cellsim: cannot open a window: no X display ($reason)" ] ||
        fail "$*: stderr says '$(cat "$work/err")'"
    [ ! -e "$work/debug.txt" ] || fail "$*: debug.txt was written"
}

expect_refusal "DISPLAY is not set" -u DISPLAY
expect_refusal "DISPLAY is not set" DISPLAY=
expect_refusal "the display ':0.987' cannot be opened" DISPLAY=:0.987
echo PASS
