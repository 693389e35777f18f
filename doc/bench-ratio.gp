set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:10.868]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.50274 1.15038 1.65954
20000 1.82066 1.77019 1.86402
80000 3.4777 2.62696 4.04609
EOD
$shape1 << EOD
20000 3.03569 2.94126 3.19528
80000 3.72553 3.52765 4.35279
320000 4.57922 3.74783 5.29911
1.28e+06 6.65212 6.01089 7.49516
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label'
