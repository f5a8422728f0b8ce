# Log-log chart of wall time against number of dependencies, one colour per
# input family: fdpreserve solid, the echo-only floor dashed.
# Usage: gnuplot -e "datafile='time_vs_deps.dat'; outfile='time_vs_deps.png'" time_vs_deps.gp
set terminal pngcairo size 900,600 font ",11"
set output outfile
set logscale xy
set format x "10^{%L}"
set format y "10^{%L}"
set xlabel "dependencies"
set ylabel "median wall time (s)"
set key top left
set grid
set title "fdpreserve and the echo-only floor"
families = "embedded derived chain"
colors = "#1f77b4 #d62728 #2ca02c"
plot for [i=1:3] datafile index word(families, i) using 2:3 with linespoints \
       lw 2 pt 7 lc rgb word(colors, i) title word(families, i) . " fdpreserve", \
     for [i=1:3] datafile index word(families, i) using 2:4 with linespoints \
       lw 2 dt 2 pt 6 lc rgb word(colors, i) title word(families, i) . " floor"
