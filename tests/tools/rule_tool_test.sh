#!/usr/bin/env bash
# Runs the built cellsim-rule as its users run it: options, exit codes, messages, files written.
#   rule_tool_test.sh CELLSIM_RULE CASE [CELLSIM_RUN]
set -u
tool=$1 case=$2 runner=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect CODE TEXT -- ARGS...: exit code CODE and TEXT somewhere on stderr.
expect() {
  local code=$1 text=$2; shift 3
  "$tool" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$code" ] || fail "cellsim-rule $* exited $got, expected $code: $(cat "$work/err")"
  grep -qF -- "$text" "$work/err" || fail "cellsim-rule $* said '$(cat "$work/err")', expected '$text'"
}

case $case in
  usage)
    expect 2 "usage: cellsim-rule" --
    expect 2 "give exactly one rule string" -- B3/S23 B36/S23
    expect 2 "unknown option --fast" -- --fast B3/S23
    expect 2 "bad value for --size: 0x480" -- --size 0x480 B3/S23
    expect 2 "bad value for --size: 640x32768" -- --size=640x32768 B3/S23
    expect 2 "-o needs a value" -- B3/S23 -o
    "$tool" --help >"$work/help" || fail "--help exited $?"
    grep -q "usage: cellsim-rule" "$work/help" || fail "--help shows no usage"
    grep -q "R5,C0,M1,S34..58,B34..45,NM" "$work/help" || fail "--help shows no Larger than Life example"
    ;;
  malformed)
    # The place of the fault, counted from 1, and a caret under it.
    expect 2 "bad rule string at character 6: a count from 0 to 8 expected, not 'x'" -- B3/S2x
    [ "$(sed -n 2p "$work/err")" = "  B3/S2x" ] || fail "the string is not shown: $(cat "$work/err")"
    [ "$(sed -n 3p "$work/err")" = "       ^" ] || fail "the caret is not under the fault: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "a bad rule string wrote XML"
    expect 2 "bad rule string at character 1: the rule string is empty" -- ""
    expect 2 "at character 28: of Golly's grid suffixes only a torus" -- R5,C0,M1,S34..58,B34..45,NM:P500,40
    expect 2 "the torus of 50x20 and --size 40x30 differ" -- --size 40x30 B3/S23:T50,20
    ;;
  output)
    "$tool" --size 40x30 B3/S23 >"$work/stdout.xml" 2>"$work/err" || fail "B3/S23 exited $?"
    [ ! -s "$work/err" ] || fail "an exact rule gave warnings: $(cat "$work/err")"
    grep -q "<width>40</width>" "$work/stdout.xml" || fail "--size did not set the width"
    grep -q "<height>30</height>" "$work/stdout.xml" || fail "--size did not set the height"
    # -o writes the same text whole, replacing what was there.
    echo "old" >"$work/life.xml"
    "$tool" --size 40x30 -o "$work/life.xml" B3/S23 >"$work/out" 2>&1 || fail "-o exited $?"
    cmp -s "$work/stdout.xml" "$work/life.xml" || fail "-o wrote other text than standard output"
    [ ! -s "$work/out" ] || fail "-o also wrote to the terminal: $(cat "$work/out")"
    [ "$(ls -A "$work" | wc -l)" -eq 4 ] || fail "a temporary file was left behind: $(ls -A "$work")"
    expect 1 "FILE NOT SAVED: $work/no/rules.xml (No such file or directory)" -- -o "$work/no/rules.xml" B3/S23
    [ ! -e "$work/no" ] || fail "a failed write left something behind"
    # Only regular files are replaced: a FIFO or a device node stays what it is (root could
    # replace the node itself); a file without write bits stays, also for root.
    mkfifo "$work/fifo"
    expect 1 "FILE NOT SAVED: $work/fifo (not a regular file)" -- -o "$work/fifo" B3/S23
    [ -p "$work/fifo" ] || fail "-o replaced a FIFO"
    if mknod "$work/null" c 1 3 2>/dev/null; then
      expect 1 "FILE NOT SAVED: $work/null (not a regular file)" -- -o "$work/null" B3/S23
      [ -c "$work/null" ] || fail "-o replaced a device node"
    fi
    echo "old" >"$work/locked.xml"; chmod 0444 "$work/locked.xml"
    expect 1 "FILE NOT SAVED: $work/locked.xml (Permission denied)" -- -o "$work/locked.xml" B3/S23
    [ "$(cat "$work/locked.xml")" = old ] || fail "-o replaced a read-only file"
    # A symbolic link stays a link, a dangling one too: the file it names is written.
    ln -s life.xml "$work/link.xml"
    ln -s made/new.xml "$work/dangling.xml"; mkdir "$work/made"
    for link in link.xml dangling.xml; do
      "$tool" --size 40x30 -o "$work/$link" B3/S23 || fail "-o $link exited $?"
      [ -L "$work/$link" ] || fail "-o replaced the link $link by a file"
    done
    cmp -s "$work/stdout.xml" "$work/made/new.xml" || fail "-o did not write the file a dangling link names"
    # A torus suffix gives the size and the periodic boundary; --size may repeat the size.
    "$tool" B3/S23:T50,20 >"$work/torus.xml" 2>"$work/err" || fail "B3/S23:T50,20 exited $?"
    for element in "<width>50</width>" "<height>20</height>" "<boundary>periodic</boundary>"; do
      grep -qF "$element" "$work/torus.xml" || fail "the torus file lacks $element"
    done
    "$tool" --size 50x20 B3/S23:T50,20 | cmp -s - "$work/torus.xml" || fail "--size of the torus's size changed the file"
    # What cannot be given exactly is said on stderr and in the file.
    expect 0 "cellsim-rule: warning: Golly's circle of radius 5" -- R5,C0,M1,S34..58,B34..45,NC
    grep -q "<!-- Differs from Golly: Golly's circle of radius 5" "$work/out" || fail "the file does not say what differs"
    ;;
  runs)
    # The runner reads what the tool writes: a glider of B3/S23 moves one cell down and right in
    # four generations.
    "$tool" --size 40x30 -o "$work/life.xml" 23/3 || fail "23/3 exited $?"
    grid() {
      awk -v cells="$*" 'BEGIN { n = split(cells, list, " "); for (i = 1; i <= n; i++) live[list[i]] = 1
        print "40 30"; for (y = 0; y < 30; y++) { line = ""
          for (x = 0; x < 40; x++) line = line (x ? " " : "") ((x "," y) in live ? 1 : 0); print line } }'
    }
    grid 6,5 7,6 5,7 6,7 7,7 >"$work/glider.txt"
    grid 7,6 8,7 6,8 7,8 8,8 >"$work/moved.txt"
    "$runner" --window 40x30 --seed 1 --grid "$work/glider.txt" --steps 4 --save-text "$work/out.txt" --quiet \
      "$work/life.xml" 2>"$work/err" || fail "cellsim-run exited $?: $(cat "$work/err")"
    cmp -s "$work/out.txt" "$work/moved.txt" || fail "the glider did not move as Life moves it"
    # On a torus of 40 x 30 the glider leaves by the bottom right corner and comes back by the top
    # left: after 4 x 120 generations (120 cells along both axes is a whole number of turns of
    # each) it stands where it started; after 4 x 34, across the right and left edges.
    "$tool" -o "$work/torus.xml" B3/S23:T40,30 || fail "B3/S23:T40,30 exited $?"
    "$runner" --window 40x30 --seed 1 --grid "$work/glider.txt" --steps 480 --save-text "$work/out.txt" --quiet \
      "$work/torus.xml" 2>"$work/err" || fail "cellsim-run exited $?: $(cat "$work/err")"
    cmp -s "$work/out.txt" "$work/glider.txt" || fail "the glider did not come round the torus"
    grid 0,9 1,10 39,11 0,11 1,11 >"$work/moved.txt"
    "$runner" --window 40x30 --seed 1 --grid "$work/glider.txt" --steps 136 --save-text "$work/out.txt" --quiet \
      "$work/torus.xml" 2>"$work/err" || fail "cellsim-run exited $?: $(cat "$work/err")"
    cmp -s "$work/out.txt" "$work/moved.txt" || fail "the glider did not cross the torus's edges"
    ;;
  rle)
    # A pattern saved by the runner says the rule the rule file came from, and one of another
    # rule, or of states beyond the types, loads with a warning.
    "$tool" --size 40x30 B2/S/C3 -o "$work/gen.xml" || fail "cellsim-rule wrote no file"
    printf 'x = 3, y = 1, rule = 23/3\n3o!\n' >"$work/life.rle"
    printf 'x = 3, y = 1, rule = b2/s/c3\nABA!\n' >"$work/same.rle"
    printf 'x = 3, y = 1, rule = B2/S/C3\nABC!\n' >"$work/states.rle"
    cp "$work/life.rle" "$work/LIFE.RLE"  # an extension matches in any letter case
    while IFS='|' read -r grid said; do
      "$runner" --seed 1 --steps 2 --grid "$work/$grid" --save-rle "$work/out_$grid" "$work/gen.xml" 2>"$work/err" ||
        fail "cellsim-run --grid $grid exited $?: $(cat "$work/err")"
      if [ -n "$said" ]; then
        grep -qF -- "$said" "$work/err" || fail "--grid $grid said '$(cat "$work/err")', expected '$said'"
      else
        ! grep -q warning "$work/err" || fail "--grid $grid warned: $(cat "$work/err")"
      fi
    done <<'CASES'
life.rle|life.rle is a pattern of rule 23/3; the rule file is B2/S/C3
same.rle|
states.rle|states.rle has 1 cell of a state beyond the rule set's 3 cell types
LIFE.RLE|LIFE.RLE is a pattern of rule 23/3; the rule file is B2/S/C3
CASES
    head -1 "$work/out_same.rle" | grep -q ', rule = B2/S/C3$' || fail "--save-rle header: $(head -1 "$work/out_same.rle")"
    "$runner" --seed 1 --grid "$work/out_same.rle" "$work/gen.xml" 2>"$work/err" || fail "the saved pattern did not load"
    ! grep -q warning "$work/err" || fail "the saved pattern warned: $(cat "$work/err")"
    ;;
  check)
    # cellsim-run --check: the rule checks' warnings with their lines; --strict makes them fail.
    check() {  # CODE ARGS...
      local code=$1; shift
      "$runner" "$@" >"$work/out" 2>"$work/err"
      local got=$?
      [ "$got" -eq "$code" ] || fail "cellsim-run $* exited $got, expected $code: $(cat "$work/err")"
    }
    # What the tool writes has nothing to warn of.
    "$tool" -o "$work/made.xml" R3,C5,M1,S10..20,B12..20,NN || fail "the tool exited $?"
    check 0 --check --strict "$work/made.xml"
    [ "$(cat "$work/err")" = "$work/made.xml: 0 warnings" ] || fail "a sound file: $(cat "$work/err")"
    printf '%s\n' '<automaton>' '<cell_type><name>dead</name>' \
      '<rule><change_to>Live</change_to></rule></cell_type>' '</automaton>' >"$work/typo.xml"
    check 0 --check "$work/typo.xml"
    grep -qxF "$work/typo.xml:3: warning: rule 1 of \"dead\": change_to \"Live\" names no cell type; when the rule fires the cell stays as it is" \
      "$work/err" || fail "the warning and its line: $(cat "$work/err")"
    grep -qxF "$work/typo.xml: 1 warning" "$work/err" || fail "no count of warnings: $(cat "$work/err")"
    check 3 "$work/typo.xml" --strict --check
    check 255 --check "$work/missing.xml"
    grep -qF "Error: File not found" "$work/err" || fail "a missing file: $(cat "$work/err")"
    check 2 --check
    check 2 --check --steps 3 "$work/typo.xml"
    # A parameter takes the value --define gives it, as in a run; one without a value is named
    # with its line.
    printf '%s\n' '<automaton>' '<cell_type><name>dead</name>' \
      '<rule><change_to>live</change_to>' '<chance>${rate}</chance></rule></cell_type>' \
      '<cell_type><name>live</name></cell_type>' '</automaton>' >"$work/swept.xml"
    check 255 --check "$work/swept.xml"
    grep -qF "Parameter '\${rate}' has no value" "$work/err" && grep -qF "At line 4," "$work/err" ||
      fail "an undefined parameter: $(cat "$work/err")"
    check 0 --check --strict --define rate=40 "$work/swept.xml"
    [ "$(cat "$work/err")" = "$work/swept.xml: 0 warnings" ] || fail "a defined parameter: $(cat "$work/err")"
    check 0 --check --define=rate=0.5 "$work/swept.xml"
    grep -qF "$work/swept.xml:4: warning: rule 1 of \"dead\": chance \"0.5\" is a whole percent" "$work/err" ||
      fail "the warning of a defined value: $(cat "$work/err")"
    for bad in "--define rate" "--define 1x=2" "--define rate=1 --define rate=2" "--define"; do
      # shellcheck disable=SC2086
      check 2 --check $bad "$work/swept.xml"
      grep -qF -- "cellsim-run: " "$work/err" && grep -qF "usage: cellsim-run --check" "$work/err" ||
        fail "--check $bad: $(cat "$work/err")"
    done
    # A grid larger than the window a run here would have (640 x 480 without settings.ini).
    "$tool" --size 800x300 -o "$work/wide.xml" B3/S23 || fail "the tool exited $?"
    (cd "$work" && "$runner" --check wide.xml >"$work/out" 2>"$work/err")
    grep -qxF "wide.xml: warning: the grid of 800 x 300 cells is larger than the window of 640 x 480: only 640 x 300 cells are used" \
      "$work/err" || fail "a rule file wider than the window: $(cat "$work/err")"
    ;;
  *)
    echo "unknown case $case" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failure(s) in case $case" >&2; exit 1; }
echo "case $case: ok"
