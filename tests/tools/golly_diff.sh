#!/usr/bin/env bash
# Rules converted by cellsim-rule, run by cellsim-run, against the same rules in Golly's bgolly:
# from the same random soup, after the same number of generations, the patterns must be
# identical, cell for cell and state for state.
#   golly_diff.sh CELLSIM_RULE CELLSIM_RUN FAMILY     (FAMILY: life, generations, ltl, torus)
#
# The two programs differ at the border (cellsim reads column 0, row 0 and everything beyond the
# grid as outside_cell), so each soup keeps a dead margin wider than anything can travel in the
# run: a cell's state reaches at most radius cells further each generation. Golly's RLE output
# holds the live cells' bounding box without its place, so both patterns are compared as
# bounding box and contents; the conversion cannot move a whole soup, so nothing is lost.
# On a torus (FAMILY torus: each rule with Golly's :T suffix, converted as such) there is no
# border to keep away from: the soup fills the torus, placed on Golly's so that both tori have
# the same origin, and the bounding boxes are taken in the same coordinates.
# A comparison of empty patterns would prove nothing: each must keep enough cells alive.
set -u
rule_tool=$1 runner=$2 family=$3
if ! command -v bgolly >/dev/null; then
  echo "SKIPPED: bgolly is not installed (Debian package golly; tools/deps.sh installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
width=200
height=200
min_cells=20  # the fewest non-dead cells a compared pattern must have

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A soup in the middle of a dead grid: our text grid and Golly's RLE of the same cells. States
# 0 to STATES-1 for Generations, where dying cells are part of the start.
make_soup() {  # margin density states seed golly_rule
  awk -v w=$width -v h=$height -v margin="$1" -v density="$2" -v states="$3" -v seed="$4" -v rule="$5" \
      -v txt="$work/soup.txt" -v rle="$work/soup.rle" 'BEGIN {
    srand(seed)
    print w, h > txt
    printf "#CXRLE Pos=%d,%d\nx = %d, y = %d, rule = %s\n", -w / 2, -h / 2, w, h, rule > rle
    body = ""
    for (y = 0; y < h; y++) {
      row = ""
      for (x = 0; x < w; x++) {
        s = 0
        if (x >= margin && y >= margin && x < w - margin && y < h - margin && rand() < density)
          s = states > 2 ? 1 + int(rand() * (states - 1)) : 1
        row = row (x ? " " : "") s
        body = body (states > 2 ? (s ? sprintf("%c", 64 + s) : ".") : (s ? "o" : "b"))
      }
      print row > txt
      body = body (y < h - 1 ? "$" : "!")
    }
    while (length(body) > 70) { print substr(body, 1, 70) > rle; body = substr(body, 71) }
    print body > rle
  }'
}

# A pattern as "WxH" and its rows of state digits over the bounding box of non-dead cells.
text_grid_pattern() {  # file
  awk 'NR == 1 { next }
       { for (x = 1; x <= NF; x++) if ($x != 0) { s[NR - 2, x - 1] = $x
           if (!n++) { x0 = x1 = x - 1; y0 = y1 = NR - 2 }
           if (x - 1 < x0) x0 = x - 1; if (x - 1 > x1) x1 = x - 1; if (NR - 2 > y1) y1 = NR - 2 } }
       END { if (!n) { print "empty"; exit }
             printf "%dx%d\n", x1 - x0 + 1, y1 - y0 + 1
             for (y = y0; y <= y1; y++) { row = ""
               for (x = x0; x <= x1; x++) row = row (((y, x) in s) ? s[y, x] : 0); print row } }' "$1"
}

# The same from Golly's RLE: b/o for two states, . and A, B, ... for more.
rle_pattern() {  # file
  awk '/^#/ { next } /^x/ { split($0, f, /[ ,=]+/); w = f[2]; h = f[4]; next }
       { body = body $0 }
       END { if (body ~ /^!?$/) { print "empty"; exit }
             printf "%dx%d\n", w, h
             row = ""; count = ""; rows = 0
             for (i = 1; i <= length(body); i++) {
               c = substr(body, i, 1)
               if (c ~ /[0-9]/) { count = count c; continue }
               k = count == "" ? 1 : count + 0; count = ""
               if (c == "$" || c == "!") {
                 for (j = 0; j < k; j++) { while (length(row) < w) row = row "0"; print row; row = ""; rows++
                                           if (c == "!") break }
                 continue
               }
               s = c == "b" || c == "." ? 0 : c == "o" ? 1 : index("ABCDEFGHIJKLMNOPQRSTUVWX", c)
               for (j = 0; j < k; j++) row = row s
             }
             while (rows++ < h) { r = ""; while (length(r) < w) r = r "0"; print r } }' "$1"
}

cells_in() { tail -n +2 | tr -d '0\n' | wc -c; }

# compare NAME OUR_RULE GOLLY_RULE ALGORITHM RADIUS GENERATIONS DENSITY STATES [torus]
compare() {
  local name=$1 ours=$2 golly=$3 algorithm=$4 radius=$5 generations=$6 density=$7 states=$8 torus=${9:-}
  local margin=$((radius * (generations + 1) + 2)) golly_rule=$golly
  [ "$algorithm" = "Larger than Life" ] && golly_rule="$golly:P$width,$height"
  if [ -n "$torus" ]; then
    margin=0 golly_rule="$golly:T$width,$height" ours="$ours:T$width,$height"
  fi
  make_soup "$margin" "$density" "$states" 1 "$golly_rule"
  if ! "$rule_tool" -o "$work/rules.xml" "$ours" 2>"$work/err"; then
    fail "$name: cellsim-rule $ours: $(cat "$work/err")"; return
  fi
  [ ! -s "$work/err" ] || fail "$name: cellsim-rule $ours warned: $(cat "$work/err")"
  "$runner" --window ${width}x$height --seed 1 --grid "$work/soup.txt" --steps "$generations" \
    --save-text "$work/ours.txt" --quiet "$work/rules.xml" 2>"$work/err" ||
    { fail "$name: cellsim-run: $(cat "$work/err")"; return; }
  rm -f "$work/golly.rle"
  bgolly -q -q -m "$generations" -a "$algorithm" -o "$work/golly.rle" "$work/soup.rle" >"$work/golly.log" 2>&1
  [ -s "$work/golly.rle" ] || { fail "$name: bgolly wrote nothing: $(cat "$work/golly.log")"; return; }
  text_grid_pattern "$work/ours.txt" >"$work/ours.pattern"
  rle_pattern "$work/golly.rle" >"$work/golly.pattern"
  local cells
  cells=$(cells_in <"$work/ours.pattern")
  if ! cmp -s "$work/ours.pattern" "$work/golly.pattern"; then
    fail "$name: $ours differs from Golly's $golly after $generations generations (ours $(head -1 "$work/ours.pattern"), Golly's $(head -1 "$work/golly.pattern")): $(diff "$work/ours.pattern" "$work/golly.pattern" | head -6 | tr '\n' ' ')"
  elif [ "$cells" -lt "$min_cells" ]; then
    fail "$name: only $cells cells left after $generations generations: the comparison proves too little"
  else
    echo "$name: $ours same as Golly's $golly after $generations generations ($cells cells in a $(head -1 "$work/ours.pattern") box)"
  fi
}

case $family in
  life)
    compare "Life" B3/S23 B3/S23 QuickLife 1 40 0.35 2
    compare "Life, S/B spelling" 23/3 B3/S23 QuickLife 1 40 0.35 2
    compare "HighLife" B36/S23 B36/S23 QuickLife 1 40 0.35 2
    compare "Day & Night" B3678/S34678 B3678/S34678 QuickLife 1 40 0.5 2
    compare "von Neumann" B13/S012V B13/S012V QuickLife 1 12 0.3 2
    ;;
  generations)
    compare "Brian's Brain" B2/S/C3 /2/3 Generations 1 30 0.3 3
    compare "Star Wars" 345/2/4 345/2/4 Generations 1 30 0.35 4
    compare "von Neumann" B2/S1/C3V 1/2/3V Generations 1 20 0.5 3
    ;;
  ltl)
    # Golly's circle of radius 1 is the 3x3 square, which the tool writes for it.
    compare "R1 NC" R1,C0,M0,S2..3,B3..3,NC R1,C0,M0,S2..3,B3..3,NC "Larger than Life" 1 20 0.35 2
    compare "R2 NM M0" R2,C0,M0,S9..12,B6..18,NM R2,C0,M0,S9..12,B6..18,NM "Larger than Life" 2 12 0.5 2
    compare "R2 NN M1" R2,C0,M1,S4..7,B3..8,NN R2,C0,M1,S4..7,B3..8,NN "Larger than Life" 2 12 0.5 2
    compare "R3 NM M1" R3,C0,M1,S19..25,B12..36,NM R3,C0,M1,S19..25,B12..36,NM "Larger than Life" 3 10 0.5 2
    compare "R3 NN M0" R3,C0,M0,S9..12,B6..18,NN R3,C0,M0,S9..12,B6..18,NN "Larger than Life" 3 10 0.5 2
    compare "R4 NM M0, 4 states" R4,C4,M0,S30..50,B15..40,NM R4,C4,M0,S30..50,B15..40,NM "Larger than Life" 4 8 0.5 4
    compare "R4 NN M1" R4,C0,M1,S16..21,B10..30,NN R4,C0,M1,S16..21,B10..30,NN "Larger than Life" 4 8 0.5 2
    compare "Bosco (R5 NM M1)" R5,C0,M1,S34..58,B34..45,NM R5,C0,M1,S34..58,B34..45,NM "Larger than Life" 5 8 0.5 2
    compare "Bosco, Evans's spelling" 5,34,45,34,58 R5,C0,M1,S34..58,B34..45,NM "Larger than Life" 5 8 0.5 2
    compare "R5 NN M0, 3 states" R5,C3,M0,S23..30,B15..45,NN R5,C3,M0,S23..30,B15..45,NN "Larger than Life" 5 8 0.5 3
    ;;
  torus)
    # Every radius well within the torus: where a shape is wider than the torus Golly counts
    # otherwise than cellsim's wrapping (each offset once), and that is not compared.
    compare "Life on a torus" B3/S23 B3/S23 QuickLife 1 60 0.35 2 torus
    compare "HighLife on a torus" B36/S23 B36/S23 QuickLife 1 60 0.35 2 torus
    compare "von Neumann on a torus" B13/S012V B13/S012V QuickLife 1 20 0.3 2 torus
    compare "Brian's Brain on a torus" B2/S/C3 /2/3 Generations 1 40 0.3 3 torus
    compare "Star Wars on a torus" 345/2/4 345/2/4 Generations 1 40 0.35 4 torus
    compare "Generations, von Neumann, on a torus" B2/S1/C3V 1/2/3V Generations 1 20 0.5 3 torus
    compare "R2 NM M0 on a torus" R2,C0,M0,S9..12,B6..18,NM R2,C0,M0,S9..12,B6..18,NM "Larger than Life" 2 20 0.5 2 torus
    compare "R3 NN M0 on a torus" R3,C0,M0,S9..12,B6..18,NN R3,C0,M0,S9..12,B6..18,NN "Larger than Life" 3 20 0.5 2 torus
    compare "R4 NM M0, 4 states, on a torus" R4,C4,M0,S30..50,B15..40,NM R4,C4,M0,S30..50,B15..40,NM "Larger than Life" 4 15 0.5 4 torus
    compare "Bosco on a torus" R5,C0,M1,S34..58,B34..45,NM R5,C0,M1,S34..58,B34..45,NM "Larger than Life" 5 20 0.5 2 torus
    compare "R10 NN M1 on a torus" R10,C0,M1,S60..120,B55..110,NN R10,C0,M1,S60..120,B55..110,NN "Larger than Life" 10 10 0.5 2 torus
    ;;
  *)
    echo "unknown family $family" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failure(s) in $family" >&2; exit 1; }
