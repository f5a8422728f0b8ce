# Log-log chart of the structured worst cases: wall time against lines of
# input, one colour per shape at its two sizes, fdpreserve solid and the
# echo-only floor dashed. A slope of 1 is linear growth.
# Usage: gnuplot -e "datafile='hard_shapes.dat'; outfile='hard_shapes.png'" hard_shapes.gp
set terminal pngcairo size 900,600 font ",11"
set output outfile
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xlabel "lines of input"
set ylabel "median wall time (s)"
set key outside right
set grid
set title "Structured worst cases: fdpreserve and the echo-only floor"
# One block per shape, in the order of bench.py's plan_hard.
titles = "cycleentry paircycle hub hub-1-N hotpair grid fewattrs"
shapes = words(titles)
colors = "#1f77b4 #d62728 #2ca02c #9467bd #8c564b #e377c2 #ff7f0e"
plot for [i=0:shapes-1] datafile index i using 2:3 with linespoints \
       lw 2 pt 7 lc rgb word(colors, i + 1) title word(titles, i + 1), \
     for [i=0:shapes-1] datafile index i using 2:4 with linespoints \
       lw 1 dt 2 pt 6 lc rgb word(colors, i + 1) notitle
