#!/bin/sh
# SPDX-License-Identifier: MIT
# Times tavix-grep against GNU grep (-E and -P), ripgrep (one thread and its default) and ugrep on
# one large file made of copies of the benchmark corpus bench/data/prose.txt, and on a tree of
# many files (by default the system's header and documentation trees), for a fixed set of cases.
# Every tool's output for a case is checked equal to tavix-grep's first (sorted, for a tree,
# whose files multi-threaded tools print in any order); a tool that disagrees is not timed.
# Prints one Markdown table per target: best wall-clock seconds of $RUNS runs, then the speed-up
# of tavix-grep over each peer (peer time / tavix-grep time; above 1 means tavix-grep is
# faster) and their geometric means.
# Usage: grep_bench.sh [TAVIX_GREP]; FILE_MB (200), TREE ("/usr/include /usr/share/doc"),
# RUNS (3), TARGETS ("file tree": the tables to print) and CASES (the names of the cases to run,
# separated by commas, as the tables show them; all when empty) in the environment. Writes only to a scratch directory it removes; the tree is read.
set -eu

TAVIX_GREP=${1:-./build/tools/tavix-grep}
FILE_MB=${FILE_MB:-200}
TREE=${TREE:-/usr/include /usr/share/doc}
RUNS=${RUNS:-3}
TARGETS=${TARGETS:-file tree}
CORPUS=${CORPUS:-bench/data/prose.txt}
export LC_ALL=C

for tool in grep rg ugrep; do
  if ! command -v $tool > /dev/null 2>&1; then
    echo "grep_bench: $tool is missing (make bench-grep installs ripgrep and ugrep)" >&2
    exit 2
  fi
done
[ -r "$CORPUS" ] || { echo "grep_bench: no corpus $CORPUS" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tavix_grep_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

# The file: whole copies of the corpus up to at least FILE_MB MB.
big=$work/big.txt
: > "$big"
while [ "$(wc -c < "$big")" -lt $((FILE_MB * 1000 * 1000)) ]; do
  cat "$CORPUS" >> "$big"
done

# 1,000 words of the corpus, of five letters or more, past its 100 most common ones; and the same
# as one alternation for GNU grep -P, which takes a single pattern only.
tr -cs 'A-Za-z' '\n' < "$CORPUS" | awk 'length($0) >= 5' | sort | uniq -c | sort -k1,1nr -k2 |
  sed -n '101,1100p' | awk '{ print $2 }' > "$work/words.txt"
words_alternation=$(paste -sd'|' "$work/words.txt")

# Each case: a name, the options (split at spaces) and the pattern every tool is given, separated
# by ';' (the syntax of each pattern is read alike by all of them). The pattern WORDS stands for
# the 1,000 words.
cases='literal;;Holmes
-i literal;-i;sherlock
5 words;;Holmes|Watson|Lestrade|Moriarty|Adler
-o \w+ing\b;-o;\w+ing\b
no literal;;[A-Z][a-z]+ [A-Z][a-z]+
-c;-c;the
-l;-l;Watson
Sherlock\s+Holmes;;Sherlock\s+Holmes
-f 1000 words;;WORDS'
if [ -n "${CASES:-}" ]; then
  # Read from the environment, not as an awk variable, whose value awk would unescape.
  cases=$(printf '%s\n' "$cases" | CASES=$CASES awk -F';' '
    BEGIN { n = split(ENVIRON["CASES"], w, ","); for (i = 1; i <= n; i++) keep[w[i]] = 1 }
    $1 in keep')
  [ -n "$cases" ] || { echo "grep_bench: no case is named in CASES=$CASES" >&2; exit 2; }
fi

# The command line of tool $1, before the case's arguments.
tool_command() {
  case $1 in
    tavix) echo "$TAVIX_GREP" ;;
    tavix-j1) echo "$TAVIX_GREP -j1" ;;
    grep-E) echo "grep -E" ;;
    grep-P) echo "grep -P" ;;
    rg-j1) echo "rg -j1 --no-config --no-unicode --encoding none -uu" ;;
    rg) echo "rg --no-config --no-unicode --encoding none -uu" ;;
    ugrep) echo "ugrep -U -." ;;
  esac
}

# Runs tool $1 on target kind $2 (file or tree) for the case $3 (options;pattern), output to $4.
# The tree is searched recursively with binary files read as text (so that binary detection,
# which differs between the tools, does not change what they print); counts list the files
# without a match too.
run_case() {
  tool=$1 kind=$2 opts=${3%%;*} pattern=${3#*;} out=$4
  extra=
  if [ "$kind" = tree ]; then
    case $tool in
      rg*) extra="-a" ;;
      *) extra="-r -a" ;;
    esac
    case " $opts " in
      *" -c "*) case $tool in rg*) extra="$extra --include-zero" ;; esac ;;
    esac
  fi
  target=$big
  [ "$kind" = tree ] && target=$TREE
  cmd=$(tool_command "$tool")
  set -f
  if [ "$pattern" = WORDS ] && [ "$tool" = grep-P ]; then
    # shellcheck disable=SC2086
    $cmd $extra $opts -e "$words_alternation" $target > "$out" 2> /dev/null || true
  elif [ "$pattern" = WORDS ]; then
    # shellcheck disable=SC2086
    $cmd $extra $opts -f "$work/words.txt" $target > "$out" 2> /dev/null || true
  else
    # shellcheck disable=SC2086
    $cmd $extra $opts -e "$pattern" $target > "$out" 2> /dev/null || true
  fi
  set +f
}

# Nanoseconds since the epoch.
now() { date +%s%N; }

# Best wall-clock time, in milliseconds, of $RUNS runs of run_case "$@".
best_ms() {
  best=
  i=0
  while [ $i -lt "$RUNS" ]; do
    start=$(now)
    run_case "$@" "$work/timed.out"
    end=$(now)
    t=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ $t -lt $best ]; then best=$t; fi
    i=$((i + 1))
  done
  echo "$best"
}

# The output of a run, in a comparable form: sorted for a tree, whose order the tools differ in.
normalised() {
  if [ "$2" = tree ]; then sort "$1" | md5sum; else md5sum < "$1"; fi
}

bench_target() {
  kind=$1
  shift
  tools="$*"
  header="| case |"
  rule="|---|"
  for t in $tools; do header="$header $t s |"; rule="$rule---:|"; done
  peers=
  for t in $tools; do case $t in tavix*) ;; *) peers="$peers $t" ;; esac; done
  for p in $peers; do header="$header vs $p |"; rule="$rule---:|"; done
  printf '%s\n' "$header" "$rule"
  ratios=$work/ratios.$kind
  : > "$ratios"
  printf '%s\n' "$cases" | while IFS= read -r line; do
    name=${line%%;*}
    args=${line#*;}
    run_case tavix "$kind" "$args" "$work/ref.out"
    ref=$(normalised "$work/ref.out" "$kind")
    lines=$(wc -l < "$work/ref.out" | tr -d ' ')
    row="| \`$name\` ($lines lines) |"
    tavix_ms=
    ratio_cells=
    for t in $tools; do
      start=$(now)
      run_case "$t" "$kind" "$args" "$work/check.out"
      end=$(now)
      if [ "$(normalised "$work/check.out" "$kind")" != "$ref" ]; then
        row="$row differs |"
        eval "ms_$(echo "$t" | tr -c 'a-zA-Z0-9\n' '_')="
        continue
      fi
      # The checking run is timed too; one of more than 5 s is not run again.
      ms=$(((end - start) / 1000000))
      [ $ms -gt 5000 ] || ms=$(best_ms "$t" "$kind" "$args")
      eval "ms_$(echo "$t" | tr -c 'a-zA-Z0-9\n' '_')=$ms"
      [ "$t" = tavix ] && tavix_ms=$ms
      row="$row $(awk -v m="$ms" 'BEGIN { printf "%.3f", m / 1000 }') |"
    done
    for p in $peers; do
      eval "pm=\${ms_$(echo "$p" | tr -c 'a-zA-Z0-9\n' '_')}"
      if [ -n "$pm" ] && [ -n "$tavix_ms" ]; then
        r=$(awk -v a="$pm" -v b="$tavix_ms" 'BEGIN { if (b < 1) b = 1; if (a < 1) a = 1; printf "%.2f", a / b }')
        ratio_cells="$ratio_cells ${r}x |"
        echo "$p $r" >> "$ratios"
      else
        ratio_cells="$ratio_cells - |"
      fi
    done
    printf '%s\n' "$row$ratio_cells"
  done
  mean_row="| geometric mean |"
  for t in $tools; do mean_row="$mean_row |"; done
  for p in $peers; do
    mean_row="$mean_row $(awk -v p="$p" '$1 == p { s += log($2); n++ } END { if (n) printf "%.2fx", exp(s / n); else printf "-" }' "$ratios") |"
  done
  printf '%s\n' "$mean_row"
}

file_mb=$(($(wc -c < "$big") / 1000000))
echo "tavix-grep against its peers; best of $RUNS runs, wall-clock seconds; LC_ALL=C; $(nproc) processors"
echo "peers: $(grep --version | head -1), $(rg --version | head -1), $(ugrep --version | head -1 | cut -d' ' -f1-2)"
case " $TARGETS " in
  *" file "*)
    echo
    echo "One file: $file_mb MB ($(wc -l < "$big" | tr -d ' ') lines), copies of $CORPUS"
    echo
    bench_target file tavix grep-E grep-P rg ugrep
    ;;
esac
case " $TARGETS " in *" tree "*) ;; *) exit 0 ;; esac
echo
# shellcheck disable=SC2086
tree_files=$(find $TREE -type f 2> /dev/null | wc -l | tr -d ' ')
# shellcheck disable=SC2086
tree_mb=$(($(du -sk $TREE 2> /dev/null | awk '{ s += $1 } END { print s }') / 1000))
echo "A tree: $TREE ($tree_files files, $tree_mb MB), searched recursively, binary files as text"
echo
bench_target tree tavix tavix-j1 grep-E grep-P rg-j1 rg ugrep
