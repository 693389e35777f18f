set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:7.54331]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.49502 1.39293 1.59284
20000 1.79732 1.67974 2.19377
80000 3.29639 2.96406 4.2397
EOD
$shape1 << EOD
20000 3.17818 2.98252 3.61938
80000 3.96313 3.32631 5.20229
320000 4.51749 3.77204 4.95351
1.28e+06 4.68714 4.3595 4.91702
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label'
