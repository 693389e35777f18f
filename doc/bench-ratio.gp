set terminal svg size 900,560 dynamic font 'sans,13' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key inside left top box opaque
set output 'bench-ratio.svg'
set title 'time over the design floor: median of paired runs on one core, bars the range'
set logscale x
set xlabel 'labels per source'
set ylabel 'time / design floor'
set yrange [0:7.59451]
set xrange [1250:2.048e+06]
set xtics ('2k' 2000, '20k' 20000, '80k' 80000, '320k' 320000, '1.28M' 1.28e+06)
$shape0 << EOD
2000 1.65182 1.61793 1.71967
20000 1.72577 1.70418 1.74105
80000 2.00783 1.94007 2.05821
EOD
$shape1 << EOD
20000 2.50675 2.47487 2.54785
80000 2.66331 2.62345 2.69615
320000 3.51965 3.436 3.80835
1.28e+06 5.00152 4.79804 5.23759
EOD
$shape2 << EOD
20000 2.21952 2.19432 2.23908
80000 2.31148 2.26766 2.33842
320000 2.8062 2.71275 2.85843
1.28e+06 3.1015 2.99721 3.15722
EOD
plot 1.5 with lines dt 2 lc '#2a9d3f' title 'aim, 1.5 x', 2 with lines dt 2 lc '#d08000' title 'bound, 2 x', 3 with lines dt 3 lc '#c03030' title 'bound past 320k (named), 3 x', $shape0 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#1f5fbf' title 'mixed: one in four of those lines names one', $shape1 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#8e3ab0' title 'named: every line but a definition names a label', $shape2 using 1:2:3:4 with yerrorlines lw 2 pt 7 lc '#3a8e8e' title 'dense: the same, in LF sources of the bounds'' sizes'
