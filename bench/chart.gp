# SPDX-License-Identifier: MIT
# Bar chart of search throughput: one group of bars per case, one bar per engine, log scale.
# Called by `make bench-report` with datafile (written by tavix_bench --chart_data) and outfile.
set terminal svg size 1400,560 dynamic noenhanced font "sans,11" background rgb "white"
set output outfile
set datafile missing "-"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.9 border -1
set boxwidth 0.9
set logscale y
set yrange [1:*]
set ylabel "MB/s (log scale)"
set grid ytics
set xtics rotate by 30 right scale 0 nomirror
set bmargin 7
set key outside right top vertical
set title "Search throughput, counting all non-overlapping matches"
columns = system("head -1 '" . datafile . "' | wc -w") + 0
plot for [i=2:columns] datafile using i:xtic(1) title columnheader(i)
