set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:4.81097]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.33366 1.29785 1.36139
20000 1.43271 1.3644 1.44824
80000 1.77654 1.71335 1.82721
EOD
$shape1 << EOD
20000 2.33553 2.26716 2.41089
80000 2.68775 2.55525 2.71445
320000 2.69769 2.6357 2.74918
1.28e+06 3.06186 2.9889 3.31791
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label'
