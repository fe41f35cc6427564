#!/usr/bin/env bash
# cellsim-run-mpi under mpirun against cellsim-run in one process.
#   mpi_test.sh CELLSIM_RUN_MPI CELLSIM_RUN MPIRUN PROJECT_DIR CASE
# A case of the table below runs one rule set on 1, 2, 3 and 4 ranks: the text grid, the
# statistics and the picture must equal the single process's --random per-cell run byte for
# byte. The other cases are the refusals and a rank that runs out of memory.
set -u
mpi=$1 run=$2 mpirun=$3 project=$4 case=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
source "$(dirname "$0")/../support/small_disk.sh"
skip() { echo "SKIP: $*"; exit 77; }

# Loopback only, more ranks than cores allowed.
launch=("$mpirun" --oversubscribe --mca btl self,vader,tcp --mca btl_tcp_if_include lo
        --mca oob_tcp_if_include lo)

# ranks N ARGS...: cellsim-run-mpi on N ranks; its exit code, stderr in $work/err.
ranks() {
  local n=$1; shift
  timeout 120 "${launch[@]}" -np "$n" "$mpi" "$@" >"$work/out" 2>"$work/err"
}

# same RULES ARGS...: one process, then 1 to 4 ranks, compared.
same() {
  local rules=$1; shift
  local outputs=(--save-text "$work/one.txt" --stats "$work/one.csv" --plot "$work/one.svg"
                 --save-image "$work/one.png")
  timeout 60 "$run" --quiet --random per-cell --seed 7 "$@" "${outputs[@]}" "$rules" 2>"$work/one.err" ||
    { fail "cellsim-run $* $rules exited $?: $(cat "$work/one.err")"; return; }
  for n in 1 2 3 4; do
    rm -f "$work"/many.*
    ranks "$n" --quiet --random per-cell --seed 7 "$@" --save-text "$work/many.txt" \
      --stats "$work/many.csv" --plot "$work/many.svg" --save-image "$work/many.png" "$rules" ||
      { fail "$n ranks, $* $rules: exit $?: $(cat "$work/err")"; continue; }
    for ext in txt csv svg png; do
      cmp -s "$work/one.$ext" "$work/many.$ext" || fail "$n ranks, $* $(basename "$rules"): the .$ext differs"
    done
    # The same warnings (a rule file cut to the window, say), judged against the same window.
    cmp -s "$work/one.err" "$work/err" ||
      fail "$n ranks, $* $(basename "$rules"): said '$(cat "$work/err")', cellsim-run said '$(cat "$work/one.err")'"
  done
}

# expect CODE TEXT N ARGS...: N ranks exit with CODE and say TEXT.
expect() {
  local code=$1 text=$2 n=$3; shift 3
  ranks "$n" "$@"
  local got=$?
  [ "$got" -eq "$code" ] || fail "$n ranks, $*: exit $got, expected $code: $(cat "$work/err")"
  [ -z "$text" ] || grep -qF -- "$text" "$work/err" || fail "$n ranks, $*: said '$(cat "$work/err")', expected '$text'"
}

# same_records RULES ARGS...: as same, with --until's end and the records of the run: the
# statistics (their last line says why the run stopped) and the text grid byte for byte, the
# summary and the manifest's run but for the seconds, and the closing line's reason.
same_records() {
  local rules=$1; shift
  local common=(--random per-cell --seed 7 "$@")
  timeout 60 "$run" "${common[@]}" --stats "$work/one.csv" --save-text "$work/one.txt" \
    --summary "$work/one_sum.csv" --manifest "$work/one.json" "$rules" 2>"$work/one.err" ||
    { fail "cellsim-run $* $rules exited $?: $(cat "$work/one.err")"; return; }
  local told
  told=$(grep -o '; stopped by .*' "$work/one.err")
  for n in 1 2 3 4; do
    rm -f "$work"/many*
    ranks "$n" "${common[@]}" --stats "$work/many.csv" --save-text "$work/many.txt" \
      --summary "$work/many_sum.csv" --manifest "$work/many.json" "$rules" ||
      { fail "$n ranks, $* $rules: exit $?: $(cat "$work/err")"; continue; }
    for ext in csv txt; do
      cmp -s "$work/one.$ext" "$work/many.$ext" || fail "$n ranks, $* $(basename "$rules"): the .$ext differs"
    done
    cmp -s <(cut -d, -f1-13 "$work/one_sum.csv") <(cut -d, -f1-13 "$work/many_sum.csv") ||
      fail "$n ranks, $* $(basename "$rules"): the summary '$(cat "$work/many_sum.csv")' differs from '$(cat "$work/one_sum.csv")'"
    python3 - "$work/one.json" "$work/many.json" <<'PY' || fail "$n ranks, $* $(basename "$rules"): the manifests differ"
import json, sys
one, many = (json.load(open(p)) for p in sys.argv[1:])
assert many["program"].startswith("cellsim-run-mpi "), many
for key in ("rules", "rules_sha256", "random", "parameters"):
    assert one[key] == many[key], (key, one[key], many[key])
assert [a.replace("/one", "/many") for a in one["command_line"][1:]] == many["command_line"][1:], \
    (one["command_line"], many["command_line"])
strip = lambda runs: [{k: v for k, v in r.items() if k != "seconds"} for r in runs]
assert strip(one["runs"]) == strip(many["runs"]), (one["runs"], many["runs"])
PY
    [ "$(grep -o '; stopped by .*' "$work/err")" = "$told" ] ||
      fail "$n ranks, $* $(basename "$rules"): said '$(cat "$work/err")', cellsim-run said '$(cat "$work/one.err")'"
  done
}

examples=$project/examples
edges=$project/tests/fixtures/mpi/edges.xml
case $case in
  # The table: rule sets of radius 1 to 6 in every shape, chances or none, starts from a fill or a
  # grid file, used parts inside the window, wider and higher than it, and with rows to spare.
  edges_inside) same "$edges" --window 60x60 --fill a=0.5,b=0.3,c=0.1 --steps 30 ;;
  edges_beyond) same "$edges" --window 30x33 --fill a=0.4,b=0.4 --steps 30 ;;
  forest_fire)  same "$examples/forest_fire.xml" --window 80x61 --fill tree=0.55,fire=0.01 --steps 40 --every 3 ;;
  bosco)        same "$examples/bosco.xml" --window 70x47 --fill alive=0.4 --steps 25 ;;
  cyclic)       same "$examples/cyclic.xml" --window 50x31 --fill 1=0.25,2=0.25,3=0.25 --steps 30 ;;
  shapes)       same "$examples/shapes.xml" --window 80x60 --grid "$examples/shapes.txt" --steps 3 ;;
  periodic)
    # Wrapping boundaries: the first and last bands exchange halos where the rows wrap; the
    # torus is the used part inside the window, or the window where it cuts the used part.
    for boundary in periodic periodic-x periodic-y; do
      sed "s|<height>40</height>|<height>40</height><boundary>$boundary</boundary>|" "$edges" >"$work/$boundary.xml"
      same "$work/$boundary.xml" --window 60x60 --fill a=0.5,b=0.3,c=0.1 --steps 30
      same "$work/$boundary.xml" --window 30x33 --fill a=0.4,b=0.4 --steps 30
    done
    ;;
  grids)
    # Every grid format the ranks read, from patterns smaller and larger than the grid: each rank
    # must place its band's cells where one process places them (an RLE pattern is centred in
    # the whole grid, not in the band).
    for size in 17x13 70x55; do
      sed "s/<width>45</<width>${size%x*}</; s/<height>40</<height>${size#*x}</" "$edges" >"$work/pattern.xml"
      "$run" --quiet --random per-cell --seed 11 --fill a=0.3,b=0.3,c=0.2 --steps 0 \
        --save-text "$work/p$size.txt" --save-rle "$work/p$size.rle" --save-image "$work/p$size.png" \
        "$work/pattern.xml" || fail "cellsim-run could not write the $size patterns"
      for ext in txt rle png; do
        same "$edges" --window 45x40 --grid "$work/p$size.$ext" --steps 4
      done
    done
    # Centred in the rows the window holds, which here are fewer than the rule file's.
    same "$edges" --window 45x33 --grid "$work/p17x13.rle" --steps 4
    # A bitmap start is one process's: refused before anything is read.
    expect 2 "across ranks a start grid is a .txt, .png or .rle file" 2 --random per-cell \
      --grid "$work/p17x13.bmp" "$edges"
    ;;
  folders)
    # Ranks in two working folders, each naming its own folder's files: rank 0 takes the run only
    # where every rank read the same bytes, and names the ranks that did not.
    mkdir "$work/one" "$work/two"
    "$run" --quiet --random per-cell --fill a=0.5,b=0.3 --steps 0 --save-text "$work/one/grid.txt" "$edges"
    cp "$work/one/grid.txt" "$work/two/grid.txt"
    # split N_ONE N_TWO ARGS...: N_ONE ranks (rank 0 first) in one, N_TWO in two.
    split() {
      local n_one=$1 n_two=$2; shift 2
      timeout 120 "${launch[@]}" --wdir "$work/one" -np "$n_one" "$mpi" "$@" : \
        --wdir "$work/two" -np "$n_two" "$mpi" "$@" >"$work/out" 2>"$work/err"
    }
    cases=(
      # what rules.xml in two differs by | ranks in one | in two | exit | what rank 0 says
      "nothing|1|2|0|"
      "a chance|1|1|2|the rule file rules.xml: rank 1 read other bytes than rank 0"
      "a chance|1|3|2|the rule file rules.xml: ranks 1, 2 and 3 read other bytes than rank 0"
      "a radius|2|1|2|the rule file rules.xml: rank 2 read other bytes than rank 0"
      "the grid|1|2|2|--grid grid.txt: ranks 1 and 2 read other bytes than rank 0"
    )
    for row in "${cases[@]}"; do
      IFS='|' read -r what n_one n_two code text <<<"$row"
      cp "$edges" "$work/one/rules.xml"
      case $what in
        nothing|"the grid") cp "$edges" "$work/two/rules.xml" ;;
        "a chance") sed 's/<chance>40</<chance>41</' "$edges" >"$work/two/rules.xml" ;;
        "a radius") sed 's/<radius>2</<radius>1</' "$edges" >"$work/two/rules.xml" ;;
      esac
      [ "$what" = "the grid" ] && awk 'NR == 2 { $1 = ($1 + 1) % 3 } 1' "$work/one/grid.txt" >"$work/two/grid.txt"
      split "$n_one" "$n_two" --random per-cell --steps 2 --grid grid.txt rules.xml
      got=$?
      [ "$got" -eq "$code" ] || fail "$what differing: exit $got, expected $code: $(cat "$work/err")"
      [ -z "$text" ] || grep -qF -- "$text" "$work/err" || fail "$what differing: said '$(cat "$work/err")', expected '$text'"
    done
    ;;
  wide)
    # Wider than one process's window can be (32767): the same on 2 and 3 ranks as on one.
    sed 's/<width>45</<width>40000</; s/<height>40</<height>12</' "$edges" >"$work/wide.xml"
    for n in 1 2 3; do
      ranks "$n" --quiet --random per-cell --seed 3 --window 40000x12 --fill a=0.5,b=0.3 --steps 5 \
        --save-text "$work/wide_$n.txt" --stats "$work/wide_$n.csv" "$work/wide.xml" ||
        fail "$n ranks on a grid 40000 cells wide: exit $?: $(cat "$work/err")"
    done
    [ "$(head -n 1 "$work/wide_1.txt")" = "40000 12" ] || fail "the wide grid's header: $(head -c 40 "$work/wide_1.txt")"
    [ "$(awk 'NR == 2 { print NF }' "$work/wide_1.txt")" = 40000 ] || fail "the wide grid's rows are not 40000 cells"
    for n in 2 3; do
      cmp -s "$work/wide_1.txt" "$work/wide_$n.txt" || fail "$n ranks on the wide grid: the text grid differs"
      cmp -s "$work/wide_1.csv" "$work/wide_$n.csv" || fail "$n ranks on the wide grid: the statistics differ"
    done
    # A text grid wider than both 32768 and the window cannot be saved: refused before the first
    # generation, not after the run.
    expect 2 "cannot write --save-text $work/small.txt: a grid of 40000 x 12 cells is too large to save (at most 32768 a side)" \
      2 --random per-cell --window 100x12 --steps 1000000000000 --save-text "$work/small.txt" "$work/wide.xml"
    [ -e "$work/small.txt" ] && fail "a text grid too large to save was written"
    # A picture is still at most 32768 pixels a side: refused before the first generation.
    expect 2 "an image of 40000 x 12 pixels cannot be made (at most 32768 a side)" 2 --random per-cell \
      --window 40000x12 --steps 1 --save-image "$work/wide.png" "$work/wide.xml"
    ;;
  until)
    # --until across ranks: the population conditions from the counts all ranks share, steady and
    # cycle:K from the bands' hashes combined. Each run must stop where cellsim-run's stops.
    fire=(--window 80x61 --fill tree=0.55,fire=0.01 --steps 400)
    same_records "$examples/forest_fire.xml" "${fire[@]}" --until extinct:fire
    same_records "$examples/forest_fire.xml" "${fire[@]}" --until "fire>=500" --until "tree<=1500"
    # Once the fire is out nothing changes: steady, a generation after the fire's end.
    same_records "$examples/forest_fire.xml" "${fire[@]}" --until steady
    # Holds at the start: no generation is made.
    same_records "$examples/forest_fire.xml" "${fire[@]}" --until "tree>=100"
    # Life settles into blinkers (period 2) on a grid cut to the window; never steady, so --steps
    # ends the run.
    life=(--window 40x30 --fill live=0.3)
    same_records "$examples/life.xml" "${life[@]}" --steps 3000 --until cycle:2
    same_records "$examples/life.xml" "${life[@]}" --steps 300 --until steady
    # On a torus the first and last bands' rows meet; the hash still sees the whole grid.
    sed "s|<height>40</height>|<height>40</height><boundary>periodic</boundary>|" "$edges" >"$work/torus.xml"
    same_records "$work/torus.xml" --window 45x40 --fill a=0.5,b=0.3,c=0.1 --steps 200 --until cycle:4 --until "a<=10"
    expect 2 "--until extinct:fire: no cell type is named or numbered fire in $edges" 2 --random per-cell \
      --until extinct:fire "$edges"
    ;;
  provenance)
    # --provenance: the lines cellsim-run writes, but for the program and its command line; the
    # picture's text chunks do not change its cells.
    common=(--random per-cell --seed 3 --window 80x61 --fill tree=0.55,fire=0.01 --steps 20 --provenance)
    ff=$examples/forest_fire.xml
    timeout 60 "$run" "${common[@]}" --stats "$work/one.csv" --plot "$work/one.svg" --summary "$work/one_sum.csv" \
      --save-image "$work/one.png" "$ff" 2>"$work/one.err" || fail "cellsim-run --provenance exited $?: $(cat "$work/one.err")"
    digest=$(sha256sum "$ff" | cut -d' ' -f1)
    for n in 1 3; do
      ranks "$n" "${common[@]}" --stats "$work/many.csv" --plot "$work/many.svg" --summary "$work/many_sum.csv" \
        --save-image "$work/many.png" "$ff" || { fail "$n ranks, --provenance: exit $?: $(cat "$work/err")"; continue; }
      grep -qx "# program: cellsim-run-mpi [0-9.]*" "$work/many.csv" || fail "$n ranks: the program: $(head -3 "$work/many.csv")"
      grep -qx "# command: cellsim-run-mpi ${common[*]} --stats $work/many.csv .*" "$work/many.csv" ||
        fail "$n ranks: the command line: $(grep command "$work/many.csv")"
      grep -qx "# rules_sha256: $digest" "$work/many_sum.csv" || fail "$n ranks: the summary has no digest"
      cmp -s <(grep -v '^# \(program\|command\):' "$work/one.csv") <(grep -v '^# \(program\|command\):' "$work/many.csv") ||
        fail "$n ranks: the statistics differ from cellsim-run's but for program and command"
      cmp -s <(grep -v '^<!-- \(program\|command\):' "$work/one.svg") <(grep -v '^<!-- \(program\|command\):' "$work/many.svg") ||
        fail "$n ranks: the chart differs from cellsim-run's but for program and command"
      grep -aq "rules_sha256" "$work/many.png" || fail "$n ranks: the picture has no text chunk"
      for png in one many; do
        "$run" --window 80x61 --grid "$work/$png.png" --save-text "$work/$png.txt" "$ff" 2>/dev/null ||
          fail "$png.png did not load back"
      done
      cmp -s "$work/one.txt" "$work/many.txt" || fail "$n ranks: the picture's cells differ"
    done
    ;;
  progress)
    # Rank 0's stderr is a pipe here, as in a batch job: --progress writes its line there.
    line='^generation [0-9]+ of 100000000, [0-9.]+ generations/s, about [0-9]+ '
    "${launch[@]}" -np 2 "$mpi" --random per-cell --window 200x200 --fill live=0.3 --steps 100000000 \
      --progress 0.1 "$examples/life.xml" 2>"$work/err" >/dev/null &
    pid=$!
    for _ in $(seq 300); do grep -Eq "$line" "$work/err" && break; sleep 0.2; done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    grep -Eq "$line" "$work/err" || fail "no progress line in the log: $(cat "$work/err")"
    ;;
  refusals)
    expect 2 "2 ranks need --random per-cell" 2 --steps 1 "$edges"
    # One rank follows the sequential numbers as cellsim-run does.
    "$run" --quiet --seed 5 --window 50x50 --fill a=0.5,b=0.3 --steps 20 --save-text "$work/seq_one.txt" "$edges"
    expect 0 "" 1 --quiet --seed 5 --window 50x50 --fill a=0.5,b=0.3 --steps 20 --save-text "$work/seq_mpi.txt" "$edges"
    cmp -s "$work/seq_one.txt" "$work/seq_mpi.txt" || fail "one rank in the sequential mode differs from cellsim-run"
    # The radius of 3 against bands of 11 / 4 = 2 rows.
    expect 2 "the rule set reads 3 rows away (its largest radius), deeper than the bands of 2 rows that 4 ranks make of the grid's 11 rows; run it on at most 3 ranks" \
      4 --random per-cell --window 45x11 --steps 1 "$edges"
    expect 0 "" 3 --quiet --random per-cell --window 45x11 --steps 1 "$edges"
    expect 2 "4 ranks are more than the grid's 3 rows: every rank needs a row of its own" 4 \
      --random per-cell --window 45x3 --steps 1 "$edges"
    expect 2 "--runs and --jobs are cellsim-run's" 2 --random per-cell --runs 2 --save-text "$work/x_{seed}.txt" "$edges"
    expect 2 "--sweep is cellsim-run's" 2 --random per-cell --sweep p=1,2 --save-text "$work/x_{p}.txt" "$edges"
    expect 2 "only .png pictures are written across ranks" 2 --random per-cell --save-image "$work/x.bmp" "$edges"
    expect 2 "--window 0x5: WxH" 2 --random per-cell --window 0x5 "$edges"
    expect 2 "--clusters is not supported across ranks: a cluster may reach over every band" 2 \
      --random per-cell --steps 1 --stats "$work/t.csv" --clusters 1 "$edges"
    ;;
  memory)
    # Rank 1 under a memory limit that its band does not fit: every rank stops, the message
    # names the rank, exit code 4, and the file the run would have replaced is as it was.
    [ "${CELLSIM_SANITIZE:-OFF}" = ON ] && skip "no memory limit under AddressSanitizer"
    # Open MPI starts in about 70 MB of address space and its threads want more at times (below
    # 100 MB it failed now and then before the band); the band takes 100 MB more.
    limit_kib=140000
    sed 's/<width>45</<width>10000</; s/<height>40</<height>10000</' "$edges" >"$work/large.xml"
    echo "old grid" >"$work/end.txt"
    args=(--random per-cell --window 10000x10000 --steps 1 --save-text "$work/end.txt" "$work/large.xml")
    timeout 120 "${launch[@]}" -np 1 "$mpi" "${args[@]}" : \
      -np 1 bash -c "ulimit -v $limit_kib; exec \"\$0\" \"\$@\"" "$mpi" "${args[@]}" >"$work/out" 2>"$work/err"
    got=$?
    [ "$got" -eq 4 ] || fail "a rank out of memory: exit $got, expected 4: $(cat "$work/err")"
    grep -qF "rank 1: not enough memory for a band of 10000 x 5004 cells (rows 5000 to 9999 and their halos)" "$work/err" ||
      fail "a rank out of memory said '$(cat "$work/err")'"
    [ "$(cat "$work/end.txt")" = "old grid" ] || fail "the old file was replaced"
    ls -A "$work" | grep -q '\.tmp' && fail "a temporary file was left: $(ls -A "$work")"
    ;;
  full_disk)
    # Rank 0 cannot write the text grid the others send it: every rank stops with exit code 1,
    # and the old file stays byte for byte. The disk is a small tmpfs in a mount namespace of
    # this script's own.
    in_own_mount_namespace "$0" "$@"
    small_disk
    echo "old grid" >"$disk/grid.txt"
    sed 's/<width>45</<width>300</; s/<height>40</<height>300</' "$edges" >"$work/large.xml"
    # All but 16 KB taken: the grid's 180 KB of text need more.
    dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null
    truncate -s -16k "$disk/filler"
    expect 1 "FILE NOT SAVED: $disk/grid.txt (No space left on device)" 3 --random per-cell \
      --window 300x300 --fill a=0.5,b=0.5 --steps 2 --save-text "$disk/grid.txt" "$work/large.xml"
    [ "$(cat "$disk/grid.txt")" = "old grid" ] || fail "the old file was replaced"
    ls -A "$disk" | grep -q '\.tmp' && fail "a temporary file was left: $(ls -A "$disk")"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "mpi $case: ok"
