#!/usr/bin/env bash
# Runs the built cellsim-run on small fixtures: exit codes, messages, files written and read back.
#   runner_test.sh CELLSIM_RUN FIXTURE_DIR CASE [EXTRA]
# EXTRA is the rule file of an example, the project's version, or the README, as the case needs.
set -u
run=$1 fixtures=$2 case=$3 extra=${4:-}
rules=$extra
work=$(mktemp -d)
# Files made unwritable with chattr +i would stay behind without the chattr -i.
trap 'chattr -R -i "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$(dirname "$0")/../support/small_disk.sh"

# Exit code of a case that cannot run here (no root for a mount, a sanitizer build).
skip() { echo "SKIP: $*"; exit 77; }

# expect CODE TEXT -- ARGS...: exit code CODE and TEXT somewhere on stderr. A run that blocks
# (on a FIFO, say) is ended after a minute and fails.
expect() {
  local code=$1 text=$2; shift 3
  timeout 60 "$run" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$code" ] || fail "cellsim-run $* exited $got, expected $code: $(cat "$work/err")"
  [ -z "$text" ] || grep -qF -- "$text" "$work/err" || fail "cellsim-run $* said '$(cat "$work/err")', expected '$text'"
}

# start_saving PATTERN -- COMMAND...: starts COMMAND in the background (its pid in $pid, its
# stderr in $work/err) and waits until a temporary file whose name matches PATTERN appears in
# $work. False, after waiting for it, when COMMAND ended first.
start_saving() {
  local pattern=$1; shift 2
  "$@" 2>"$work/err" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    ls -A "$work" | grep -q "$pattern" && return 0
    sleep 0.005
  done
  wait "$pid"
  return 1
}

# A 40 x 30 text grid of dead cells (0) with live ones (1) at "x,y" positions.
grid_with() {
  awk -v cells="$*" 'BEGIN {
    n = split(cells, list, " ")
    for (i = 1; i <= n; i++) live[list[i]] = 1
    print "40 30"
    for (y = 0; y < 30; y++) {
      line = ""
      for (x = 0; x < 40; x++) line = line (x ? " " : "") ((x "," y) in live ? 1 : 0)
      print line
    }
  }'
}

# gif_comments FILE: the text of each comment extension of a GIF, walked block by block.
gif_comments() {
  python3 - "$1" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
assert data[:6] == b"GIF89a", data[:6]
at = 13 + (3 << ((data[10] & 7) + 1) if data[10] & 0x80 else 0)
def sub_blocks(at):
    text = b""
    while data[at]:
        text += data[at + 1:at + 1 + data[at]]
        at += 1 + data[at]
    return text, at + 1
while data[at] != 0x3B:
    if data[at] == 0x21:
        label = data[at + 1]
        text, at = sub_blocks(at + 2)
        if label == 0xFE:
            sys.stdout.write(text.decode())
    else:
        flags = data[at + 9]
        at += 10 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
        _, at = sub_blocks(at + 1)
PY
}

case $case in
  usage)
    expect 2 "usage: cellsim-run" -- 
    expect 2 "unknown option --fast" -- --fast "$fixtures/life.xml"
    expect 2 "bad value for --window: 0x480" -- --window 0x480 "$fixtures/life.xml"
    expect 2 "bad value for --window: 640x32768" -- --window 640x32768 "$fixtures/life.xml"
    expect 2 "bad value for --steps: -1" -- --steps -1 "$fixtures/life.xml"
    expect 2 "bad value for --seed: x" -- --seed=x "$fixtures/life.xml"
    expect 2 "bad value for --random: serial" -- --random serial "$fixtures/life.xml"
    expect 2 "--grid needs a value" -- "$fixtures/life.xml" --grid
    expect 2 "give exactly one rule file" -- "$fixtures/life.xml" "$fixtures/life.xml"
    expect 2 "unknown option --stat (did you mean --stats?)" -- --stat a.csv "$fixtures/life.xml"
    expect 2 "--save-text a.txt would be written by every run" -- --runs 2 --save-text a.txt "$fixtures/life.xml"
    expect 2 "--fill: no cell type is named or numbered tree" -- --fill tree=0.5 "$fixtures/life.xml"
    ;;
  help)
    # Every option --help explains is in the README too; -h is --help.
    "$run" --help >"$work/help" 2>"$work/err" || fail "--help exited $?"
    [ -s "$work/err" ] && fail "--help wrote to stderr: $(cat "$work/err")"
    grep -q "^usage: cellsim-run" "$work/help" || fail "--help shows no usage"
    "$run" -h | cmp -s - "$work/help" || fail "-h differs from --help"
    options=$(grep -oE '^  (-h, )?--[a-z-]+' "$work/help" | grep -oE -- '--[a-z-]+')
    [ "$(echo "$options" | wc -l)" -ge 20 ] || fail "--help lists too few options: $options"
    for option in $options; do
      grep -qF -- "\`$option" "$extra" || fail "the README does not explain $option"
    done
    [ "$(grep -c '^      Example: ' "$work/help")" -eq "$(echo "$options" | wc -l)" ] ||
      fail "an option in --help has no example"
    # Every exit code the README gives the runner, --help explains.
    codes=$(sed -n '/^Exit codes: 0 success;/,/^$/p' "$extra" | grep -oE '(: |; )[0-9]+ ' | grep -oE '[0-9]+')
    [ -n "$codes" ] || fail "no exit codes found in the README"
    for code in $codes; do
      grep -qE "^  $code +[a-z-]" "$work/help" || fail "--help does not explain exit code $code"
    done
    # Without --grid or --fill the cells start as 0, whatever the default cell is.
    printf '<automaton><width>3</width><height>2</height><default_cell>b</default_cell>%s</automaton>' \
      '<cell_type><name>a</name></cell_type><cell_type><name>b</name></cell_type>' >"$work/default_b.xml"
    "$run" --quiet --save-text "$work/start.txt" "$work/default_b.xml" || fail "the run without a start failed"
    [ "$(tail -n +2 "$work/start.txt" | tr -d ' \n')" = 000000 ] || fail "the start was not all 0: $(cat "$work/start.txt")"
    grep -q "every cell starts as 0" "$work/help" || fail "--help does not say the cells start as 0"
    ;;
  version)
    [ "$("$run" --version)" = "cellsim-run $extra" ] || fail "--version said '$("$run" --version)'"
    ;;
  destinations)
    # Outputs that cannot be written are refused before the first generation: a run of 10^12
    # generations would not end within the timeout, and the report (written after the checks,
    # before the run) is not there.
    refused() {  # TEXT ARGS...
      local text=$1; shift
      timeout 20 "$run" --steps 1000000000000 --report "$work/report.txt" "$@" "$fixtures/life.xml" \
        >"$work/out" 2>"$work/err"
      local got=$?
      [ "$got" -eq 2 ] || fail "cellsim-run $* exited $got, expected 2 at once: $(cat "$work/err")"
      [ -z "$text" ] || grep -qF -- "$text" "$work/err" || fail "cellsim-run $* said '$(cat "$work/err")', expected '$text'"
      [ -e "$work/report.txt" ] && fail "cellsim-run $* wrote its report before refusing"
      rm -f "$work/report.txt"
    }
    for output in --save-text:t.txt --save-image:i.bmp --save-image:i.png --save-rle:p.rle \
        --stats:s.csv --plot:p.svg --gif:g.gif --combined-stats:c.csv; do
      option=${output%%:*} name=${output#*:}
      refused "cannot write $option $work/no/$name: the folder $work/no does not exist" \
        "$option" "$work/no/$name"
    done
    refused "cannot write --frames $work/no: the folder $work/no does not exist" --frames "$work/no"
    echo "kept" >"$work/file.txt"
    refused "cannot write --frames $work/file.txt: $work/file.txt is not a folder" --frames "$work/file.txt"
    refused "$work/x.txt/ names a folder, not a file" --save-text "$work/x.txt/"
    mkdir "$work/dir"
    refused "$work/dir is there and is not a regular file" --save-text "$work/dir"
    mkfifo "$work/fifo"
    refused "$work/fifo is there and is not a regular file" --save-text "$work/fifo"
    # A target that can be written is neither made nor truncated when another output is refused.
    refused "the folder $work/no does not exist" --save-text "$work/file.txt" --stats "$work/new.csv" \
      --save-image "$work/no/x.bmp"
    [ "$(cat "$work/file.txt")" = kept ] || fail "a refused run changed an existing target"
    [ -e "$work/new.csv" ] && fail "a refused run made a target"
    # Read-only by its mode bits: refused before the run, also for root.
    echo "kept" >"$work/readonly.txt"; chmod 0444 "$work/readonly.txt"
    refused "cannot write --save-text $work/readonly.txt: $work/readonly.txt cannot be written (Permission denied)" \
      --save-text "$work/readonly.txt"
    [ "$(cat "$work/readonly.txt")" = kept ] || fail "a read-only target was changed"
    # A dangling symbolic link stays a link: the file it names is made.
    ln -s made.txt "$work/dangling.txt"
    "$run" --quiet --window 3x2 --save-text "$work/dangling.txt" "$fixtures/life.xml" ||
      fail "--save-text through a dangling link exited $?"
    [ -L "$work/dangling.txt" ] || fail "a dangling link was replaced by a regular file"
    [ -f "$work/made.txt" ] && [ -s "$work/made.txt" ] || fail "the file a dangling link names was not written"
    # Without write permission: root writes past the mode bits, but not into an immutable file.
    echo "kept" >"$work/locked.txt"; chmod a-w "$work/locked.txt"
    mkdir "$work/locked"; chmod a-w "$work/locked"
    [ "$(id -u)" -eq 0 ] && chattr +i "$work/locked.txt" "$work/locked" 2>/dev/null
    if ! (echo x >>"$work/locked.txt") 2>/dev/null; then
      refused "cannot write --save-text $work/locked.txt: $work/locked.txt cannot be written" \
        --save-text "$work/locked.txt"
      refused "cannot write --save-text $work/locked/x.txt: the folder $work/locked takes no new files" \
        --save-text "$work/locked/x.txt"
      [ "$(cat "$work/locked.txt")" = kept ] || fail "an unwritable target was changed"
    else
      echo "runner destinations: cannot make a file unwritable here (chattr); skipped those cases"
    fi
    # Two outputs that reach one file, here through one run's seed.
    refused "--stats $work/s1.csv and --combined-stats $work/s1.csv are the same file" \
      --runs 2 --seed 1 --stats "$work/s{seed}.csv" --combined-stats "$work/s1.csv"
    # Each run's names are checked, with its seed.
    mkdir "$work/d_1" "$work/d_2"
    refused "cannot write --save-text $work/d_3/x.txt: the folder $work/d_3 does not exist" \
      --runs 3 --seed 1 --save-text "$work/d_{seed}/x.txt"
    # A text grid wider than one can be saved, under a small window: known once the rule file is
    # read, so refused then, before the first generation and the report, the old file kept.
    sed 's/<width>40</<width>40000</' "$fixtures/life.xml" >"$work/wide.xml"
    expect 2 "cannot write --save-text $work/file.txt: a grid of 40000 x 30 cells is too large to save (at most 32768 a side)" -- \
      --steps 1000000000000 --window 64x30 --report "$work/report.txt" --save-text "$work/file.txt" "$work/wide.xml"
    [ "$(cat "$work/file.txt")" = kept ] || fail "a text grid too large to save replaced the old file"
    [ -e "$work/report.txt" ] && fail "a text grid too large to save was refused after the report"
    ;;
  quiet)
    # --quiet: nothing at all on success, single or ensemble; errors still told.
    for extra_args in "" "--runs 2 --jobs 2"; do
      "$run" --quiet --seed 1 --steps 3 $extra_args --save-text "$work/q_{seed}.txt" \
        "$fixtures/life.xml" >"$work/out" 2>"$work/err" || fail "--quiet $extra_args failed"
      [ -s "$work/out" ] || [ -s "$work/err" ] &&
        fail "--quiet $extra_args printed '$(cat "$work/out" "$work/err")'"
    done
    expect 2 "the folder $work/no does not exist" -- --quiet --save-text "$work/no/x.txt" "$fixtures/life.xml"
    # One of a thing is said in the singular.
    expect 0 "1 generation of 1 cell in" -- --window 1x1 --steps 1 "$fixtures/life.xml"
    expect 0 "2 runs (seeds 4 to 5, 1 at a time) of 1 generation of 1 cell in" -- \
      --window 1x1 --steps 1 --runs 2 --jobs 1 --seed 4 "$fixtures/life.xml"
    expect 0 "0 generations of 2 cells in" -- --window 2x1 "$fixtures/life.xml"
    ;;
  fill)
    # Three types on a 200 x 200 grid with no rules: the saved grid is the fill itself.
    types='<cell_type><name>empty</name><color><r>0</r><g>0</g><b>0</b></color></cell_type>
      <cell_type><name>a</name><color><r>255</r><g>0</g><b>0</b></color></cell_type>
      <cell_type><name>b</name><color><r>0</r><g>255</g><b>0</b></color></cell_type>'
    printf '<automaton><width>200</width><height>200</height><default_cell>empty</default_cell>%s</automaton>' \
      "$types" >"$work/three.xml"
    fill() {  # NAME SEED SHARES
      "$run" --quiet --seed "$2" --fill "$3" --save-text "$work/$1.txt" "$work/three.xml" ||
        fail "--fill $3 failed"
    }
    count() { awk -v v="$2" 'NR > 1 { for (i = 1; i <= NF; i++) n += ($i == v) } END { print n + 0 }' "$1"; }
    fill names 11 a=0.25,b=0.5
    # 40000 cells: each count within four standard deviations of its share.
    for share in 0:0.25 1:0.25 2:0.5; do
      value=${share%%:*} p=${share#*:}
      awk -v n="$(count "$work/names.txt" "$value")" -v p="$p" \
        'BEGIN { mean = 40000 * p; sd = sqrt(40000 * p * (1 - p)); exit !(n > mean - 4 * sd && n < mean + 4 * sd) }' ||
        fail "type $value: $(count "$work/names.txt" "$value") cells of 40000 for a share of $p"
    done
    fill indices 11 1=0.25,2=0.5
    cmp -s "$work/names.txt" "$work/indices.txt" || fail "types by index filled otherwise than by name"
    fill again 11 a=0.25,b=0.5
    cmp -s "$work/names.txt" "$work/again.txt" || fail "the same seed filled another grid"
    fill other 12 a=0.25,b=0.5
    cmp -s "$work/names.txt" "$work/other.txt" && fail "another seed filled the same grid"
    fill all 3 b=1
    [ "$(count "$work/all.txt" 2)" -eq 40000 ] || fail "a share of 1 left cells out"
    fill none 3 a=0
    [ "$(count "$work/none.txt" 0)" -eq 40000 ] || fail "a share of 0 filled cells"
    expect 2 "--grid and --fill cannot be given together" -- --fill a=0.5 --grid "$work/all.txt" "$work/three.xml"
    expect 2 "the shares add up to more than 1" -- --fill a=0.5,b=0.6 "$work/three.xml"
    ;;
  ensemble)
    # Each run of an ensemble writes what the same seed writes alone, also with chances.
    forest=$fixtures/../../../examples/forest_fire.xml
    expect 0 "" -- --runs 3 --seed 5 --fill tree=0.6,fire=0.01 --steps 30 \
      --save-text "$work/e_{seed}.txt" --save-image "$work/e_{seed}.bmp" --report "$work/report.txt" "$forest"
    expect 0 "" -- --runs 3 --jobs 1 --seed 5 --fill tree=0.6,fire=0.01 --steps 30 \
      --save-text "$work/one_{seed}.txt" "$forest"
    for seed in 5 6 7; do
      expect 0 "" -- --seed $seed --fill tree=0.6,fire=0.01 --steps 30 --save-text "$work/alone.txt" \
        --save-image "$work/alone.bmp" "$forest"
      cmp -s "$work/e_$seed.txt" "$work/alone.txt" || fail "seed $seed: the ensemble's text grid differs"
      cmp -s "$work/e_$seed.bmp" "$work/alone.bmp" || fail "seed $seed: the ensemble's image differs"
      cmp -s "$work/one_$seed.txt" "$work/alone.txt" || fail "seed $seed: one job at a time differs"
    done
    cmp -s "$work/e_5.txt" "$work/e_6.txt" && fail "two seeds ran alike"
    [ -s "$work/report.txt" ] || fail "the ensemble wrote no report"
    # From a grid file, every run starts from the same grid.
    expect 0 "" -- --runs 2 --seed 1 --grid "$fixtures/../../../examples/forest_fire.txt" --steps 5 \
      --save-text "$work/g_{seed}.txt" "$forest"
    expect 0 "" -- --seed 2 --grid "$fixtures/../../../examples/forest_fire.txt" --steps 5 \
      --save-text "$work/g.txt" "$forest"
    cmp -s "$work/g_2.txt" "$work/g.txt" || fail "a run from a grid file differs in the ensemble"
    ;;
  parameters)
    rare=$fixtures/rare.xml
    # Placeholders in the rule file and in --fill take their --define values; comments keep theirs.
    expect 0 "" -- --quiet --seed 4 --define rate=0.01 --define side=40 --fill 'b=${share}' --define share=0.5 \
      --steps 3 --report "$work/report.txt" --save-text "$work/p.txt" "$rare"
    grep -qx $'\t\tProbability: 0.01' "$work/report.txt" || fail "the report shows no probability: $(cat "$work/report.txt")"
    [ "$(head -1 "$work/p.txt")" = "40 30" ] || fail "the width came not from --define side=40"
    # Reproducible: the same values and seed give the same grid; another value another.
    expect 0 "" -- --quiet --seed 4 --define side=40 --define rate=0.01 --define share=0.5 --fill 'b=${share}' \
      --steps 3 --save-text "$work/again.txt" "$rare"
    cmp -s "$work/p.txt" "$work/again.txt" || fail "the same --define and seed gave another grid"
    expect 0 "" -- --quiet --seed 4 --define side=40 --define rate=0.5 --define share=0.5 --fill 'b=${share}' \
      --steps 3 --save-text "$work/other.txt" "$rare"
    cmp -s "$work/p.txt" "$work/other.txt" && fail "another rate gave the same grid"
    # A placeholder without a value names its line and column, as the file has them.
    expect 255 "At line 5, column 10." -- --define rate=0.1 "$rare"
    expect 255 "Parameter '\${side}' has no value" -- --define rate=0.1 "$rare"
    expect 2 "parameter \${share} has no value" -- --define rate=0.1 --define side=4 --fill 'b=${share}' "$rare"
    expect 2 "side is defined twice" -- --define side=4 --define side=5 "$rare"
    expect 2 "bad value for --define: side=wide" -- --define side=wide "$rare"
    expect 2 "bad value for --define: 2side=4" -- --define 2side=4 "$rare"
    ;;
  sweep)
    rare=$fixtures/rare.xml
    # Two parameters' product with two seeds: eight runs, each named by its values and seed.
    expect 0 "" -- --quiet --seed 3 --runs 2 --define side=20 --sweep 'rate=0.1:0.3:0.2' --sweep share=0.25,0.5 \
      --fill 'b=${share}' --steps 2 --save-text "$work/s_{rate}_{share}_{seed}.txt" \
      --combined-stats "$work/all.csv" --report "$work/report.txt" "$rare"
    for rate in 0.1 0.3; do for share in 0.25 0.5; do for seed in 3 4; do
      [ -s "$work/s_${rate}_${share}_$seed.txt" ] || fail "no grid for rate $rate, share $share, seed $seed"
      # Each run is the run of the same values and seed alone, byte for byte.
      expect 0 "" -- --quiet --seed $seed --define side=20 --define rate=$rate --define share=$share \
        --fill 'b=${share}' --steps 2 --save-text "$work/alone.txt" "$rare"
      cmp -s "$work/s_${rate}_${share}_$seed.txt" "$work/alone.txt" ||
        fail "rate $rate, share $share, seed $seed: the sweep's run differs from the run alone"
    done; done; done
    [ "$(ls "$work"/s_*.txt | wc -l)" -eq 8 ] || fail "not eight runs: $(ls "$work")"
    cmp -s "$work/s_0.1_0.25_3.txt" "$work/s_0.3_0.25_3.txt" && fail "two rates ran alike"
    # The combined table: the parameters before the seed, the points in order, then the seeds.
    [ "$(head -1 "$work/all.csv")" = "rate,share,seed,generation,a,b" ] || fail "header: $(head -1 "$work/all.csv")"
    firsts=$(awk -F, 'NR > 1 && $4 == 0 { printf "%s,%s,%s ", $1, $2, $3 }' "$work/all.csv")
    [ "$firsts" = "0.1,0.25,3 0.1,0.25,4 0.1,0.5,3 0.1,0.5,4 0.3,0.25,3 0.3,0.25,4 0.3,0.5,3 0.3,0.5,4 " ] ||
      fail "rows out of order: $firsts"
    grep -qx $'\t\tProbability: 0.1' "$work/report.txt" || fail "the report is not the first point's"
    # --summary and --manifest: a row and an entry per run, each with its own point's values;
    # the row of each run is the row of the same run alone, but for its time.
    expect 0 "" -- --quiet --seed 3 --runs 2 --define side=20 --sweep rate=0.1,0.3 --fill 'b=0.5' --steps 2 \
      --summary "$work/sweep_sum.csv" --manifest "$work/sweep.json" "$rare"
    [ "$(cut -d, -f1-3 "$work/sweep_sum.csv" | tr '\n' ' ')" = "side,rate,seed 20,0.1,3 20,0.1,4 20,0.3,3 20,0.3,4 " ] ||
      fail "--summary of a sweep: $(cat "$work/sweep_sum.csv")"
    expect 0 "" -- --quiet --seed 4 --define side=20 --define rate=0.3 --fill 'b=0.5' --steps 2 \
      --summary "$work/alone_sum.csv" "$rare"
    [ "$(tail -1 "$work/sweep_sum.csv" | rev | cut -d, -f2- | rev)" = \
      "$(tail -1 "$work/alone_sum.csv" | rev | cut -d, -f2- | rev)" ] ||
      fail "the sweep's last row differs from the run alone: $(tail -1 "$work/sweep_sum.csv") / $(tail -1 "$work/alone_sum.csv")"
    python3 - "$work/sweep.json" <<'PY' || fail "--manifest of a sweep: $(cat "$work/sweep.json")"
import json, sys
m = json.load(open(sys.argv[1]))
assert m["parameters"] == {"side": "20"}, m["parameters"]
assert [(r["parameters"]["rate"], r["seed"]) for r in m["runs"]] == [
    ("0.1", 3), ("0.1", 4), ("0.3", 3), ("0.3", 4)], m["runs"]
PY
    # Refusals: a name every value would write, a parameter both defined and swept, a bad range.
    expect 2 "would be written by every value of rate: put {rate} in its name" -- \
      --define side=4 --sweep rate=0.1,0.2 --save-text "$work/x.txt" "$rare"
    expect 2 "rate is given by both --define and --sweep" -- --define rate=0.1 --sweep rate=0.1,0.2 "$rare"
    expect 2 "bad value for --sweep: rate=0.3:0.1:0.1" -- --define side=4 --sweep rate=0.3:0.1:0.1 "$rare"
    expect 2 "rate is swept twice" -- --sweep rate=0.1 --sweep rate=0.2 "$rare"
    ;;
  warnings)
    # Every run tells the rule checks' warnings once, before it starts, also quietly or as an ensemble.
    printf '%s\n' '<automaton>' '<cell_type><name>dead</name>' \
      '<rule><change_to>Live</change_to></rule></cell_type>' '</automaton>' >"$work/typo.xml"
    line="$work/typo.xml:3: warning: rule 1 of \"dead\": change_to \"Live\" names no cell type; when the rule fires the cell stays as it is"
    for extra_args in "" "--quiet" "--runs 2 --seed 1"; do
      expect 0 "" -- --window 4x4 --steps 2 $extra_args "$work/typo.xml"
      [ "$(grep -cxF "$line" "$work/err")" = 1 ] ||
        fail "$extra_args: the warning not told once: $(cat "$work/err")"
    done
    expect 0 "" -- --window 40x30 --steps 2 "$fixtures/life.xml"
    grep -q "warning" "$work/err" && fail "a sound rule file warned: $(cat "$work/err")"
    # A rule file larger than the window and a grid larger than the grid are cut, and said so.
    expect 0 "$fixtures/life.xml: warning: the grid of 40 x 30 cells is larger than the window of 20 x 10: only 20 x 10 cells are used" -- \
      --quiet --window 20x10 "$fixtures/life.xml"
    grid_with 1,1 >"$work/big.txt"
    expect 0 "GRID CUT: $work/big.txt: 40 x 30 cells, of which the grid keeps 20 x 10" -- \
      --quiet --window 20x10 --grid "$work/big.txt" "$fixtures/life.xml"
    expect 0 "" -- --window 40x30 --grid "$work/big.txt" "$fixtures/life.xml"
    grep -q "GRID CUT" "$work/err" && fail "a grid that fits was said to be cut: $(cat "$work/err")"
    ;;
  exit_codes)
    expect 255 "" -- "$fixtures/broken.xml"
    [ -s "$work/err" ] || fail "an unreadable rule file gave no message"
    expect 255 "" -- "$work/missing.xml"
    [ -s "$work/err" ] || fail "a missing rule file gave no message"
    expect 1 "FILE NOT FOUND: $work/missing.txt" -- --grid "$work/missing.txt" "$fixtures/life.xml"
    expect 1 "FILE NOT FOUND: $work/missing.bmp" -- --grid "$work/missing.bmp" "$fixtures/life.xml"
    expect 1 "File type unsupported!" -- --grid "$work/grid.txt.gz" "$fixtures/life.xml"
    printf '40 30\n1 2 x\n' >"$work/bad.txt"
    expect 1 "BAD GRID FILE: $work/bad.txt, line 2" -- --grid "$work/bad.txt" "$fixtures/life.xml"
    expect 0 "0 generations of 1200 cells" -- "$fixtures/life.xml"
    ;;
  round_trip)
    # A glider moves one cell right and one down every four generations.
    grid_with 6,5 7,6 5,7 6,7 7,7 >"$work/glider.txt"
    grid_with 7,6 8,7 6,8 7,8 8,8 >"$work/moved.txt"
    expect 0 "4 generations of 1200 cells" -- --seed 7 --grid "$work/glider.txt" --steps 4 \
      --report "$work/debug.txt" --save-image "$work/out.bmp" --save-text "$work/out.txt" \
      "$fixtures/life.xml"
    grep -q "ns per cell-generation" "$work/err" || fail "no summary: $(cat "$work/err")"
    [ -s "$work/debug.txt" ] || fail "no rule report written"
    cmp -s "$work/out.txt" "$work/moved.txt" || fail "the glider did not move as Life moves it"
    # What was saved loads back to the same cells, from text and from the image.
    expect 0 "" -- --grid "$work/out.txt" --save-text "$work/again.txt" "$fixtures/life.xml"
    cmp -s "$work/out.txt" "$work/again.txt" || fail "the text grid did not read back the same"
    expect 0 "" -- --grid "$work/out.bmp" --save-text "$work/from_image.txt" "$fixtures/life.xml"
    cmp -s "$work/out.txt" "$work/from_image.txt" || fail "the image did not read back the same"
    # An extension in capitals names the same format, for pictures and grids alike.
    expect 0 "" -- --grid "$work/out.txt" --save-image "$work/OUT.PNG" "$fixtures/life.xml"
    cp "$work/out.txt" "$work/OUT.TXT"
    for grid in OUT.PNG OUT.TXT; do
      expect 0 "" -- --grid "$work/$grid" --save-text "$work/from_capitals.txt" "$fixtures/life.xml"
      cmp -s "$work/out.txt" "$work/from_capitals.txt" || fail "--grid $grid did not read back the same"
    done
    # --scale draws every picture format, not only .png.
    for picture in scaled.bmp scaled.tga scaled.pcx scaled.png; do
      expect 0 "" -- --grid "$work/out.txt" --save-image "$work/$picture" --scale 3 "$fixtures/life.xml"
      [ -s "$work/$picture" ] || fail "--scale 3 wrote no $picture"
    done
    ;;
  seeds)
    # Without --seed: runs started in the same instant take different seeds, each says its seed
    # on one line (also quietly), and that seed repeats the run.
    for i in 1 2 3 4 5 6; do
      "$run" --quiet --steps 2 --save-text "$work/s$i.txt" "$fixtures/coin.xml" 2>"$work/err$i" &
    done
    wait
    for i in 1 2 3 4 5 6; do
      grep -qxE 'seed [0-9]+' "$work/err$i" && [ "$(wc -l <"$work/err$i")" -eq 1 ] ||
        fail "run $i said '$(cat "$work/err$i")', expected one line 'seed N'"
    done
    seeds=$(cat "$work"/err[1-6] | sort -u | wc -l)
    [ "$seeds" -eq 6 ] || fail "six runs started together took $seeds seeds: $(cat "$work"/err[1-6] | tr '\n' ' ')"
    seed=$(grep -oE '[0-9]+' "$work/err1")
    expect 0 "" -- --quiet --seed "$seed" --steps 2 --save-text "$work/again.txt" "$fixtures/coin.xml"
    cmp -s "$work/s1.txt" "$work/again.txt" || fail "seed $seed did not repeat its run"
    [ -s "$work/err" ] && fail "a run with --seed --quiet said '$(cat "$work/err")'"
    # An ensemble without --seed: its first seed, and every seed within 0..4294967295.
    expect 0 "seed " -- --quiet --runs 3 --save-text "$work/r_{seed}.txt" "$fixtures/coin.xml"
    first=$(grep -oxE 'seed [0-9]+' "$work/err" | grep -oE '[0-9]+')
    [ -n "$first" ] && [ -f "$work/r_$((first + 2)).txt" ] && [ "$((first + 2))" -le 4294967295 ] ||
      fail "the ensemble said '$(cat "$work/err")' and wrote $(ls "$work" | grep '^r_' | tr '\n' ' ')"
    # Sequentially (the C library's way) seeds 0 and 1 draw alike, and an ensemble with both
    # says so; per cell they differ and nothing is said.
    warning="seeds 0 and 1 draw the same numbers"
    for args in "0 sequential a" "1 sequential b" "0 per-cell c" "1 per-cell d"; do
      set -- $args
      expect 0 "" -- --quiet --seed "$1" --random "$2" --steps 2 --save-text "$work/$3.txt" "$fixtures/coin.xml"
    done
    cmp -s "$work/a.txt" "$work/b.txt" || fail "sequentially, seeds 0 and 1 gave different grids"
    cmp -s "$work/c.txt" "$work/d.txt" && fail "per cell, seeds 0 and 1 gave the same grid"
    expect 0 "$warning" -- --quiet --runs 2 --seed 0 --steps 1 "$fixtures/coin.xml"
    for args in "--runs 2 --seed 1" "--runs 2 --seed 0 --random per-cell" "--seed 0"; do
      expect 0 "" -- --quiet $args --steps 1 "$fixtures/coin.xml"
      grep -qF "$warning" "$work/err" && fail "$args warned of seeds 0 and 1"
    done
    ;;
  random_mode)
    # Per cell, a seed gives one grid, another seed another, and neither is the default's.
    for mode_seed_name in "per-cell 1 a" "per-cell 1 b" "per-cell 2 c" "sequential 1 d"; do
      set -- $mode_seed_name
      expect 0 "1 generation of" -- --random "$1" --seed "$2" --steps 1 --save-text "$work/$3.txt" \
        "$fixtures/coin.xml"
    done
    cmp -s "$work/a.txt" "$work/b.txt" || fail "the same seed gave two grids per cell"
    cmp -s "$work/a.txt" "$work/c.txt" && fail "two seeds gave the same grid per cell"
    cmp -s "$work/a.txt" "$work/d.txt" && fail "per cell gave the default's grid"
    ;;
  threads)
    # Any number of threads gives the grid one thread gives, in either mode, and the draws too:
    # the coin's later generations depend on every number drawn before.
    for mode in sequential per-cell; do
      for threads in 1 3 7; do
        expect 0 "3 generations of" -- --threads "$threads" --random "$mode" --seed 5 --steps 3 \
          --window 50x37 --fill b=0.3 --save-text "$work/$mode-$threads.txt" "$fixtures/coin.xml"
      done
      for threads in 3 7; do
        cmp -s "$work/$mode-1.txt" "$work/$mode-$threads.txt" \
          || fail "$mode: --threads $threads gave another grid than --threads 1"
      done
    done
    cmp -s "$work/sequential-1.txt" "$work/per-cell-1.txt" && fail "the modes gave the same grid"
    # Ensembles share the processors among the runs at once, or take --threads as given.
    expect 0 "2 runs" -- --runs 2 --jobs 2 --threads 3 --seed 5 --steps 3 --window 50x37 --fill b=0.3 \
      --save-text "$work/run_{seed}.txt" "$fixtures/coin.xml"
    cmp -s "$work/sequential-1.txt" "$work/run_5.txt" || fail "a run of an ensemble gave another grid"
    for bad in 0 257 -1 two 3x ""; do
      expect 2 "--threads" -- --threads "$bad" --steps 1 "$fixtures/coin.xml"
    done
    ;;
  settings)
    # The window sizes the grid: cells beyond it are not stored and save as 0.
    grid_with $(for y in $(seq 0 29); do for x in $(seq 0 39); do printf '%s,%s ' $x $y; done; done) \
      >"$work/full.txt"
    printf '[resolution]\nWidth=20\nheight=10\n' >"$work/settings.ini"
    (cd "$work" && "$run" --grid full.txt --save-text small.txt "$fixtures/life.xml" 2>/dev/null) \
      || fail "run with settings.ini failed"
    [ "$(awk 'NR > 1 { for (i = 1; i <= NF; i++) s += $i } END { print s }' "$work/small.txt")" = 200 ] \
      || fail "settings.ini did not give a 20 x 10 window"
    "$run" --window 30x30 --grid "$work/full.txt" --save-text "$work/window.txt" \
      "$fixtures/life.xml" 2>/dev/null || fail "run with --window failed"
    [ "$(awk 'NR > 1 { for (i = 1; i <= NF; i++) s += $i } END { print s }' "$work/window.txt")" = 900 ] \
      || fail "--window 30x30 did not size the grid"
    rm "$work/settings.ini"
    (cd "$work" && "$run" --grid full.txt --save-text all.txt "$fixtures/life.xml" 2>/dev/null)
    cmp -s "$work/full.txt" "$work/all.txt" || fail "without settings.ini the window is not 640 x 480"
    ;;
  failing_frames)
    # A folder where a frame should go: told with the frame's name, the frames stop there, the
    # run and its other outputs go on, exit code 1.
    mkdir -p "$work/fr/000002.png"
    grid_with 6,5 7,6 5,7 6,7 7,7 >"$work/glider.txt"
    expect 1 "FILE NOT SAVED: $work/fr/000002.png" -- --seed 1 --steps 4 --grid "$work/glider.txt" \
      --frames "$work/fr" --stats "$work/s.csv" --save-text "$work/end.txt" "$fixtures/life.xml"
    grep -qF -- "--frames stopped at generation 2; the run goes on" "$work/err" || fail "said: $(cat "$work/err")"
    [ "$(ls "$work/fr" | tr '\n' ' ')" = "000000.png 000001.png 000002.png " ] ||
      fail "frames after the failure: $(ls "$work/fr")"
    [ "$(cut -d, -f1 "$work/s.csv" | tr '\n' ' ')" = "generation 0 1 2 3 4 " ] ||
      fail "--stats after a failed frame: $(cat "$work/s.csv")"
    [ -s "$work/end.txt" ] || fail "--save-text not written after a failed frame"
    ;;
  irregular_files)
    # Only regular files are read; anything else is refused at once, never opened or read.
    mkfifo "$work/fifo.xml" "$work/fifo.txt"
    expect 255 "Error: Not a regular file (a directory, FIFO or device)" -- "$work/fifo.xml"
    expect 255 "Error: Not a regular file (a directory, FIFO or device)" -- /dev/zero
    expect 255 "Error: Not a regular file (a directory, FIFO or device)" -- "$work"
    truncate -s 10G "$work/sparse.xml"
    expect 255 "Error: File larger than 64 MiB" -- "$work/sparse.xml"
    expect 1 "NOT A REGULAR FILE: $work/fifo.txt (a FIFO)" -- --grid "$work/fifo.txt" "$fixtures/life.xml"
    mkdir "$work/folder.bmp"
    expect 1 "NOT A REGULAR FILE: $work/folder.bmp (a directory)" -- --grid "$work/folder.bmp" "$fixtures/life.xml"
    ;;
  full_disk)
    # Outputs that do not fit on a full disk leave the old files byte for byte, and no temporary
    # file behind. The disk is a small tmpfs in a mount namespace of this script's own.
    in_own_mount_namespace "$0" "$@"
    small_disk
    expect 0 "" -- --report "$disk/debug.txt" --save-image "$disk/grid.bmp" --save-text "$disk/grid.txt" \
      "$fixtures/life.xml"
    cp "$disk/debug.txt" "$disk/grid.bmp" "$disk/grid.txt" "$work/"
    sed 's/<width>40</<width>300</; s/<height>30</<height>300</' "$fixtures/life.xml" >"$work/large.xml"
    # All but 16 KB taken: the large grid's files need more.
    dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null
    truncate -s -16k "$disk/filler"
    expect 1 "FILE NOT SAVED: $disk/grid.txt (No space left on device)" -- --window 300x300 \
      --save-text "$disk/grid.txt" "$work/large.xml"
    expect 1 "FILE NOT SAVED: $disk/grid.bmp (No space left on device)" -- --window 300x300 \
      --save-image "$disk/grid.bmp" "$work/large.xml"
    for i in $(seq 300); do
      echo "<cell_type><name>t$i</name><rule><change_to>dead</change_to><condition>"
      echo "<check_for>live</check_for><min>1</min><max>2</max><radius>1</radius></condition></rule></cell_type>"
    done >"$work/types"
    sed "/<\/automaton>/e cat $work/types" "$fixtures/life.xml" >"$work/many.xml"
    expect 1 "Unable to write the rule report '$disk/debug.txt' (No space left on device)." -- \
      --report "$disk/debug.txt" "$work/many.xml"
    for f in debug.txt grid.bmp grid.txt; do
      cmp -s "$disk/$f" "$work/$f" || fail "$f changed on the full disk"
    done
    [ "$(ls -A "$disk" | tr '\n' ' ')" = "debug.txt filler grid.bmp grid.txt " ] ||
      fail "left on the disk: $(ls -A "$disk" | tr '\n' ' ')"
    # Pictures that stop fitting part way through a run: each is told and stopped, the run goes
    # on, the outputs elsewhere are written, the exit code is 1 and no temporary file is left.
    rm "$disk/filler"
    mkdir "$disk/fr"
    dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null
    truncate -s -200k "$disk/filler"
    expect 1 "--gif stopped at generation" -- --seed 3 --window 300x300 --fill live=0.5 --steps 40 \
      --gif "$disk/run.gif" --frames "$disk/fr" --stats "$work/full.csv" --save-text "$work/end.txt" "$work/large.xml"
    grep -qF -- "--frames stopped at generation" "$work/err" || fail "the frames' end not told: $(cat "$work/err")"
    grep -qF "FILE NOT SAVED: $disk/run.gif" "$work/err" || fail "the GIF's file not named: $(cat "$work/err")"
    [ "$(wc -l <"$work/full.csv")" -eq 42 ] || fail "--stats lost rows after the pictures stopped"
    [ -s "$work/end.txt" ] || fail "--save-text not written after the pictures stopped"
    [ -e "$disk/run.gif" ] && fail "a GIF cut short was put in place"
    [ -z "$(find "$disk" -name '.*tmp*')" ] || fail "left on the disk: $(find "$disk" -name '.*tmp*')"
    ;;
  signals)
    # A signal while a large text grid (some 50 MB) is written leaves the old file and no
    # temporary file. Job control, so that the runner in the background takes SIGINT.
    set -m
    sed 's/<width>40</<width>5000</; s/<height>30</<height>5000</' "$fixtures/life.xml" >"$work/large.xml"
    printf '1 1\n1\n' >"$work/grid.txt"
    cp "$work/grid.txt" "$work/old.txt"
    for signal in INT TERM HUP; do
      # A save the loop did not catch in progress (a busy machine) is tried again.
      caught=
      for _ in 1 2 3 4 5; do
        cp "$work/old.txt" "$work/grid.txt"
        start_saving '^\.grid\.txt\..*\.tmp\.txt$' -- \
          "$run" --window 5000x5000 --save-text "$work/grid.txt" --quiet "$work/large.xml" || continue
        kill -"$signal" "$pid"
        wait "$pid"
        code=$?
        [ "$code" = 0 ] && continue  # it ended just before the signal came
        caught=1
        [ "$code" -gt 128 ] || fail "SIG$signal: the runner ended with $code"
        cmp -s "$work/grid.txt" "$work/old.txt" || fail "SIG$signal: the old grid was changed"
        [ -z "$(ls -A "$work" | grep '\.tmp\.txt$')" ] || fail "SIG$signal: left behind: $(ls -A "$work")"
        break
      done
      [ -n "$caught" ] || fail "SIG$signal: no save was caught in progress in five tries"
    done
    ;;
  ensemble_signals)
    # SIGINT or SIGTERM to the parent of an ensemble alone (as a supervising script sends it):
    # the children stop too, before the parent ends by the signal, and leave no temporary file.
    set -m
    sed 's/<width>40</<width>4000</; s/<height>30</<height>4000</' "$fixtures/life.xml" >"$work/large.xml"
    for signal in INT TERM; do
      caught=
      for _ in 1 2 3 4 5; do
        if ! start_saving '^\.big_.*\.tmp\.txt$' -- "$run" --runs 3 --jobs 3 --seed 1 --window 4000x4000 \
          --save-text "$work/big_{seed}.txt" --quiet "$work/large.xml"; then
          rm -f "$work"/big_*
          continue
        fi
        children=$(pgrep -P "$pid")
        if [ -z "$children" ]; then wait "$pid"; rm -f "$work"/big_*; continue; fi
        kill -"$signal" "$pid"
        wait "$pid"
        code=$?
        [ "$code" = 0 ] && { rm -f "$work"/big_*; continue; }  # it ended just before the signal came
        caught=1
        [ "$code" -eq $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal: the parent ended with $code"
        for child in $children; do
          kill -0 "$child" 2>/dev/null && fail "SIG$signal: child $child still runs after its parent ended"
        done
        [ -z "$(ls -A "$work" | grep '\.tmp\.txt$')" ] || fail "SIG$signal: left behind: $(ls -A "$work")"
        break
      done
      [ -n "$caught" ] || fail "SIG$signal: no ensemble was caught saving in five tries"
    done
    ;;
  memory)
    # Running out of memory is a message and exit code 4, never an abort.
    [ "${CELLSIM_SANITIZE:-OFF}" = ON ] && skip "no memory limit under AddressSanitizer"
    limited() { (ulimit -v "$1"; shift; expect "$@"; exit "$failures"); failures=$((failures + $?)); }
    limited 262144 4 "Not enough memory for a window of 32767 x 32767 cells." -- --window 32767x32767 \
      "$fixtures/life.xml"
    awk 'BEGIN { printf "<automaton>"; for (i = 0; i < 4000000; i++) printf "<a/>"; print "</automaton>" }' \
      >"$work/large.xml"
    limited 131072 4 "Not enough memory to read the rule file '$work/large.xml'." -- --window 100x100 \
      "$work/large.xml"
    sed 's/<width>40</<width>8000</; s/<height>30</<height>8000</' "$fixtures/life.xml" >"$work/wide.xml"
    limited 200000 4 "Not enough memory" -- --window 8000x8000 --steps 1 --quiet "$work/wide.xml"
    # The statistics of long runs stream to disk: 400000 samples a run fit in 40 MB of address
    # space, for --stats, --plot and an ensemble's --combined-stats.
    limited 40000 0 "" -- --quiet --seed 1 --window 2x2 --steps 400000 --stats "$work/s.csv" \
      --plot "$work/p.svg" "$fixtures/life.xml"
    [ "$(wc -l <"$work/s.csv")" -eq 400002 ] || fail "--stats of 400000 generations: $(wc -l <"$work/s.csv") lines"
    grep -q "</svg>" "$work/p.svg" || fail "--plot of 400000 generations not written"
    limited 40000 0 "" -- --quiet --seed 1 --runs 2 --jobs 2 --window 2x2 --steps 400000 \
      --combined-stats "$work/c.csv" "$fixtures/life.xml"
    [ "$(wc -l <"$work/c.csv")" -eq 800003 ] || fail "--combined-stats of 2 x 400000 generations: $(wc -l <"$work/c.csv") lines"
    [ -z "$(ls -A "$work" | grep 'tmp')" ] || fail "left behind: $(ls -A "$work")"
    ;;
  until)
    # Each condition ends the run at the generation it first holds, said on stderr and in --stats.
    grid_with 5,5 6,5 7,5 >"$work/blinker.txt"
    grid_with 10,10 11,10 10,11 11,11 >"$work/block.txt"
    grid_with 20,20 >"$work/lone.txt"
    while IFS='|' read -r grid until said; do
      # shellcheck disable=SC2086
      expect 0 "$said" -- --seed 1 --steps 50 --grid "$work/$grid" $until "$fixtures/life.xml"
    done <<'CASES'
blinker.txt|--until cycle:2|2 generations of 1200 cells
blinker.txt|--until cycle:2|stopped by cycle:2 at generation 2 (period 2)
blinker.txt|--until steady --until cycle:3|stopped by cycle:3 at generation 2 (period 2)
blinker.txt|--until steady|50 generations of 1200 cells
block.txt|--until steady|stopped by steady at generation 1
block.txt|--until cycle:5|stopped by cycle:5 at generation 1
lone.txt|--until extinct:live|stopped by extinct:live at generation 1
lone.txt|--until live<=0|stopped by live<=0 at generation 1
lone.txt|--until live>=1 --until extinct:1|stopped by live>=1 at generation 0
lone.txt|--until dead>=1200|stopped by dead>=1200 at generation 1
CASES
    grep -q "stopped by cycle:2 at generation 2" "$work/err" && fail "steady held for a blinker"
    # The generation it stopped at is sampled, whatever --every says; the reason is a last comment.
    expect 0 "" -- --seed 1 --steps 50 --every 20 --grid "$work/blinker.txt" --until cycle:2 \
      --stats "$work/s.csv" "$fixtures/life.xml"
    printf 'generation,dead,live\n0,1197,3\n2,1197,3\n# stopped by cycle:2 at generation 2 (period 2)\n' >"$work/want.csv"
    cmp -s "$work/s.csv" "$work/want.csv" || fail "--stats with --until: $(cat "$work/s.csv")"
    expect 0 "" -- --seed 1 --steps 50 --every 20 --grid "$work/blinker.txt" --until extinct:live \
      --stats "$work/s.csv" "$fixtures/life.xml"
    ! grep -q '#' "$work/s.csv" || fail "--stats of a run no condition ended has a comment"
    expect 2 "bad value for --until: steadily" -- --until steadily "$fixtures/life.xml"
    expect 2 "--until extinct:fire: no cell type is named or numbered fire in" -- --until extinct:fire "$fixtures/life.xml"
    ;;
  summary)
    # One row per run; an ensemble's rows are those its runs make alone, whatever runs at once.
    for seed in 4 5 6; do
      expect 0 "" -- --seed $seed --steps 40 --fill live=0.3 --until steady --until cycle:2 \
        --summary "$work/one_$seed.csv" "$fixtures/life.xml"
    done
    expect 0 "" -- --seed 4 --runs 3 --jobs 2 --steps 40 --fill live=0.3 --until steady --until cycle:2 \
      --summary "$work/all.csv" "$fixtures/life.xml"
    head -1 "$work/all.csv" | grep -qx 'seed,generations,stopped_by,final_dead,min_dead,min_generation_dead,max_dead,max_generation_dead,final_live,min_live,min_generation_live,max_live,max_generation_live,seconds' ||
      fail "--summary header: $(head -1 "$work/all.csv")"
    [ "$(wc -l <"$work/all.csv")" -eq 4 ] || fail "--summary of 3 runs: $(cat "$work/all.csv")"
    for seed in 4 5 6; do
      alone=$(tail -1 "$work/one_$seed.csv" | cut -d, -f1-13)
      grep -q "^$alone," "$work/all.csv" || fail "the run of seed $seed alone: $alone; in the ensemble: $(cat "$work/all.csv")"
    done
    # The extremes against the run's own --stats of every generation.
    expect 0 "" -- --seed 4 --steps 40 --fill live=0.3 --stats "$work/s.csv" --summary "$work/one.csv" "$fixtures/life.xml"
    want=$(awk -F, 'NR > 1 { if (NR == 2 || $3 < lo) { lo = $3; at = $1 } if (NR == 2 || $3 > hi) { hi = $3; hat = $1 } last = $3 }
                    END { print last "," lo "," at "," hi "," hat }' "$work/s.csv")
    got=$(tail -1 "$work/one.csv" | cut -d, -f9-13)
    [ "$got" = "$want" ] || fail "--summary live columns $got, from --stats $want"
    tail -1 "$work/one.csv" | grep -q '^4,40,steps,' || fail "--summary of a full run: $(tail -1 "$work/one.csv")"
    expect 2 "--summary is written once for all runs" -- --runs 2 --summary "$work/s_{seed}.csv" "$fixtures/life.xml"
    ;;
  clusters)
    # A row across the grid and a block: two clusters, the row spanning left to right; with
    # corners a diagonal neighbour of the block joins it.
    grid_with $(seq -s ' ' -f '%g,3' 0 39) 10,10 11,10 10,11 11,11 12,12 >"$work/g.txt"
    expect 0 "" -- --steps 0 --grid "$work/g.txt" --stats "$work/4.csv" --clusters live "$fixtures/life.xml"
    expect 0 "" -- --steps 0 --grid "$work/g.txt" --stats "$work/8.csv" --clusters 1:8 "$fixtures/life.xml"
    [ "$(sed -n 1p "$work/4.csv")" = "generation,dead,live,clusters,largest,spans_top_bottom,spans_left_right" ] ||
      fail "--clusters header: $(sed -n 1p "$work/4.csv")"
    [ "$(sed -n 2p "$work/4.csv")" = "0,1155,45,3,40,0,1" ] || fail "4-connected: $(sed -n 2p "$work/4.csv")"
    [ "$(sed -n 2p "$work/8.csv")" = "0,1155,45,2,40,0,1" ] || fail "8-connected: $(sed -n 2p "$work/8.csv")"
    expect 2 "--clusters is used only with --stats" -- --clusters live "$fixtures/life.xml"
    expect 2 "--clusters: no cell type is named or numbered tree" -- --stats "$work/x.csv" --clusters tree "$fixtures/life.xml"
    ;;
  progress)
    # Into a file (no terminal), a line every so often with the rate and the time left.
    sed 's/<width>40</<width>640</; s/<height>30</<height>480</' "$fixtures/life.xml" >"$work/wide.xml"
    # Stopped once a line shows: a sanitizer build takes minutes for the whole run.
    line='^generation [0-9]+ of 2000, [0-9.]+ generations/s, about [0-9]+ (s|min [0-9]+ s|h [0-9]+ min) left$'
    "$run" --seed 1 --window 640x480 --fill live=0.3 --steps 2000 --threads 1 --progress 0.1 "$work/wide.xml" 2>"$work/err" &
    pid=$!
    for _ in $(seq 300); do grep -Eq "$line" "$work/err" && break; sleep 0.2; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -Eq "$line" "$work/err" || fail "no progress line in the log: $(cat "$work/err")"
    expect 2 "--progress and --quiet cannot be given together" -- --progress 1 --quiet "$fixtures/life.xml"
    expect 2 "bad value for --progress: 0" -- --progress 0 "$fixtures/life.xml"
    ;;
  provenance)
    # The manifest names the rule file by its digest and every run; --provenance puts the same
    # before the tables as comments, and without it they have none.
    expect 0 "" -- --seed 4 --runs 3 --jobs 2 --steps 30 --fill live=0.3 --until steady \
      --manifest "$work/m.json" --summary "$work/sum.csv" --stats "$work/s_{seed}.csv" --provenance "$fixtures/life.xml"
    digest=$(sha256sum "$fixtures/life.xml" | cut -d' ' -f1)
    python3 - "$work/m.json" "$digest" "$fixtures/life.xml" <<'PY' || fail "--manifest: $(cat "$work/m.json")"
import json, sys
m = json.load(open(sys.argv[1]))
assert m["rules_sha256"] == sys.argv[2], m
assert m["random"] == "sequential", m
assert m["command_line"][0] == "cellsim-run" and m["command_line"][-1] == sys.argv[3], m
assert [r["seed"] for r in m["runs"]] == [4, 5, 6], m
assert all(r["stopped_by"] in ("steady", "steps") and 0 <= r["generations"] <= 30 for r in m["runs"]), m
PY
    grep -qx "# rules_sha256: $digest" "$work/s_5.csv" || fail "--stats with --provenance: $(head -8 "$work/s_5.csv")"
    grep -qx "# seed: 5" "$work/s_5.csv" || fail "--stats with --provenance names no seed"
    grep -qx "# rules_sha256: $digest" "$work/sum.csv" || fail "--summary with --provenance: $(head -8 "$work/sum.csv")"
    # The manifest's runs and the summary's rows agree.
    python3 - "$work/m.json" "$work/sum.csv" <<'PY' || fail "--manifest and --summary differ"
import csv, json, sys
runs = json.load(open(sys.argv[1]))["runs"]
rows = list(csv.DictReader(line for line in open(sys.argv[2]) if not line.startswith("#")))
assert [(r["seed"], r["generations"], r["stopped_by"]) for r in runs] == \
       [(int(r["seed"]), int(r["generations"]), r["stopped_by"]) for r in rows], (runs, rows)
PY
    expect 0 "" -- --seed 4 --steps 3 --stats "$work/plain.csv" --summary "$work/plain_sum.csv" "$fixtures/life.xml"
    ! grep -q '#' "$work/plain.csv" "$work/plain_sum.csv" || fail "comments without --provenance"
    expect 2 "--provenance is used only with one of --stats --summary --plot" -- --provenance "$fixtures/life.xml"
    # The pictures, the chart and the pattern carry it too, and still load back.
    expect 0 "" -- --seed 4 --steps 3 --fill live=0.3 --provenance --save-image "$work/p.png" --plot "$work/p.svg" \
      --save-rle "$work/p.rle" --save-text "$work/p.txt" --gif "$work/p.gif" "$fixtures/life.xml"
    grep -q "^#C rules_sha256: $digest$" "$work/p.rle" || fail "--save-rle with --provenance: $(head -8 "$work/p.rle")"
    grep -q "^<!-- rules_sha256: $digest -->$" "$work/p.svg" || fail "--plot with --provenance: $(head -8 "$work/p.svg")"
    grep -aq "rules_sha256" "$work/p.png" || fail "--save-image .png with --provenance has no text chunk"
    gif_comments "$work/p.gif" >"$work/p_gif.txt" || fail "--gif with --provenance did not read back"
    grep -qx "rules_sha256: $digest" "$work/p_gif.txt" && grep -qx "seed: 4" "$work/p_gif.txt" &&
      grep -q "^command: .* --gif $work/p.gif " "$work/p_gif.txt" ||
      fail "--gif with --provenance: comment '$(cat "$work/p_gif.txt")'"
    expect 0 "" -- --seed 4 --steps 3 --fill live=0.3 --gif "$work/plain.gif" "$fixtures/life.xml"
    [ -z "$(gif_comments "$work/plain.gif")" ] || fail "--gif without --provenance has a comment"
    expect 0 "" -- --seed 4 --steps 3 --fill live=0.3 --provenance --gif "$work/only.gif" "$fixtures/life.xml"
    for grid in p.png p.rle; do
      expect 0 "" -- --grid "$work/$grid" --save-text "$work/back.txt" "$fixtures/life.xml"
      cmp -s "$work/p.txt" "$work/back.txt" || fail "$grid with provenance did not load back cell for cell"
    done
    expect 2 "--manifest is written once for all runs" -- --runs 2 --manifest "$work/m_{seed}.json" "$fixtures/life.xml"
    ;;
  example)
    # A bundled rule set (with its starting grid NAME.txt, if any) runs, saves and reloads.
    start=(); [ -f "${rules%.xml}.txt" ] && start=(--grid "${rules%.xml}.txt")
    # Parameters take the values the file's comment names (--define NAME=VALUE).
    mapfile -t defines < <(grep -oE -- '--define [A-Za-z_][A-Za-z0-9_]*=[-+0-9.eE]+' "$rules" | sort -u | tr ' ' '\n')
    start+=("${defines[@]}")
    expect 0 "10 generations" -- --window 640x480 --seed 1 "${start[@]}" --steps 10 \
      --report "$work/debug.txt" --save-image "$work/a.bmp" --save-text "$work/a.txt" "$rules"
    [ -s "$work/debug.txt" ] || fail "no rule report written"
    expect 0 "" -- --window 640x480 --grid "$work/a.txt" "${defines[@]}" --save-text "$work/b.txt" "$rules"
    cmp -s "$work/a.txt" "$work/b.txt" || fail "the text grid did not read back the same"
    expect 0 "" -- --window 640x480 --grid "$work/a.bmp" "${defines[@]}" --save-image "$work/b.bmp" "$rules"
    cmp -s "$work/a.bmp" "$work/b.bmp" || fail "the image did not read back to the same image"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "runner $case: ok"
