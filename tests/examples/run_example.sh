#!/usr/bin/env bash
# Runs one bundled example in cellsim-run for 100 generations (and 101 where the check compares two
# generations), then checks that it does what its name says.
#   run_example.sh RUNNER CHECKER EXAMPLES_DIR NAME
set -euo pipefail
runner=$1 checker=$2 examples=$3 name=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# A rule file with parameters names the values to try in its comment (--define NAME=VALUE).
mapfile -t defines < <(grep -oE -- '--define [A-Za-z_][A-Za-z0-9_]*=[-+0-9.eE]+' "$examples/$name.xml" |
                       sort -u | tr ' ' '\n')
run() {  # generations
    "$runner" --window 640x480 --seed 1 --quiet --grid "$examples/$name.txt" --steps "$1" "${defines[@]}" \
        --save-text "$out/$1.txt" "$examples/$name.xml"
}
run 100
run 101
"$checker" "$name" "$examples/$name.txt" "$out/100.txt" "$out/101.txt"
