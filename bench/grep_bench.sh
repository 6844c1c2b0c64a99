#!/bin/sh
# SPDX-License-Identifier: MIT
# Times tavix-grep against GNU grep (-P and -E) on a generated text of several MB for a handful
# of patterns and prints the time ratios (tavix-grep / grep; below 1 means tavix-grep is faster).
# Usage: grep_bench.sh [TAVIX_GREP [MEGABYTES]]. Writes only to a scratch directory it removes.
set -eu

TAVIX_GREP=${1:-./build/tools/tavix-grep}
MB=${2:-8}
RUNS=${RUNS:-3}
GNU_GREP=${GNU_GREP:-grep}
export LC_ALL=C

rc=0
"$GNU_GREP" -P x /dev/null 2>/dev/null || rc=$?
if [ $rc -gt 1 ]; then
  echo "grep_bench: $GNU_GREP has no -P" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavix_grep_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
text=$work/text.txt

# A deterministic English-like text: lines of 4 to 16 words drawn from a fixed vocabulary.
awk -v bytes=$((MB * 1024 * 1024)) 'BEGIN {
  n = split("the a of and to in is it that was for on are with as his they be at one have this from " \
            "or had by hot word but what some we can out other were all there when up use your how said " \
            "an each she which do their time if will way about many then them write would like so these " \
            "her long make thing see him two has look more day could go come did number sound no most " \
            "people my over know water than call first who may down side been now find any new work part " \
            "take get place made live where after back little only round man year came show every good me " \
            "give our under name very through just form sentence great think say help low line differ turn " \
            "cause much mean before move right boy old too same tell does set three want air well also play " \
            "small end put home read hand port large spell add even land here must big high such follow act " \
            "why ask men change went light kind off need house picture try us again animal point mother " \
            "world near build self earth father head stand own page should country found answer school grow " \
            "study still learn plant cover food sun four between state keep eye never last let thought city " \
            "tree cross farm hard start might story saw far sea draw left late run while press close night " \
            "real life few north open seem together next white children begin got walk example ease paper " \
            "group always music those both mark often letter until mile river car feet care second book " \
            "carry took science eat room friend began idea fish mountain stop once base hear horse cut sure " \
            "watch color face wood main enough plain girl usual young ready above ever red list though feel " \
            "talk bird soon body dog family direct pose leave song measure door product black short numeral " \
            "class wind question happen complete ship area half rock order fire south problem piece told " \
            "knew pass since top whole king space heard best hour better true during hundred five remember " \
            "step early hold west ground interest reach fast verb sing listen six table travel less morning " \
            "ten simple several vowel toward war lay against pattern slow center love person money serve " \
            "appear road map rain rule govern pull cold notice voice unit power town fine certain fly fall " \
            "lead cry dark machine note wait plan figure star box noun field rest correct able pound done " \
            "beauty drive stood contain front teach week final gave green oh quick develop ocean warm free " \
            "minute strong special mind behind clear tail produce fact street inch multiply nothing course " \
            "stay wheel full force blue object decide surface deep moon island foot system busy test record " \
            "boat common gold possible plane stead dry wonder laugh thousand ago ran check game shape equate " \
            "Hello WORLD Morning Evening Running Singing Bringing", w, " ")
  srand(20261220)
  total = 0
  while (total < bytes) {
    k = 4 + int(rand() * 13)
    line = w[1 + int(rand() * n)]
    for (i = 1; i < k; i++) line = line " " w[1 + int(rand() * n)]
    print line
    total += length(line) + 1
  }
}' > "$text"

# Best wall-clock time in seconds of $RUNS runs of the command; its output goes to a file (not
# /dev/null, which lets GNU grep stop at the first match).
best_time() {
  best=
  i=0
  while [ $i -lt "$RUNS" ]; do
    start=$(date +%s.%N)
    "$@" > "$work/out" 2>&1 || true
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" -eq 1 ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

lines_of() {
  "$@" 2>/dev/null | wc -l | tr -d ' '
}

size=$(wc -c < "$text" | tr -d ' ')
echo "text: $(wc -l < "$text" | tr -d ' ') lines, $size bytes; best of $RUNS runs; LC_ALL=C"
echo "ratio = tavix-grep time / GNU grep time"
printf '%-16s %-24s %8s %9s %9s %7s\n' "case" "pattern" "lines" "tavix s" "grep s" "ratio"

bench() {
  label=$1
  syntax=$2
  shift 2
  ours_lines=$(lines_of "$TAVIX_GREP" "$syntax" "$@" "$text")
  theirs_lines=$(lines_of "$GNU_GREP" "$syntax" "$@" "$text")
  ours=$(best_time "$TAVIX_GREP" "$syntax" "$@" "$text")
  theirs=$(best_time "$GNU_GREP" "$syntax" "$@" "$text")
  ratio=$(echo "scale=2; $ours / $theirs" | bc -l)
  pattern=$(echo "$@" | cut -c1-24)
  note=
  [ "$ours_lines" = "$theirs_lines" ] || note="  (line counts differ: grep $theirs_lines)"
  printf '%-16s %-24s %8s %9.3f %9.3f %7s%s\n' "$label $syntax" "$pattern" "$ours_lines" "$ours" "$theirs" "$ratio" "$note"
}

for syntax in -P -E; do
  bench literal "$syntax" 'morning'
  bench alternation "$syntax" 'river|mountain|ocean'
  bench icase "$syntax" -i 'hello world'
  bench ing-words "$syntax" -o '\w+ing'
  bench anchored "$syntax" '^(the|a|of) [a-z ]+$'
done
