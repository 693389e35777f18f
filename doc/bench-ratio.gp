set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:28.5791]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.60284 1.00276 3.69883
20000 1.91013 1.3687 2.39057
80000 3.63217 2.6831 4.5022
EOD
$shape1 << EOD
20000 4.63896 3.2494 5.59846
80000 7.68005 5.619 9.1297
320000 11.217 6.45749 13.5744
1.28e+06 14.6683 12.5456 19.7097
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label'
