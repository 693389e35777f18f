set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:17.3357]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.55794 1.52758 1.73021
20000 1.76604 1.74171 1.83699
80000 3.83694 3.34739 4.20501
EOD
$shape1 << EOD
20000 3.49484 3.21044 3.66242
80000 5.10892 3.72533 5.52162
320000 6.96473 6.46124 7.59304
1.28e+06 10.7311 9.45634 11.9556
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label'
