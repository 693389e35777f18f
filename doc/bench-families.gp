set terminal svg size 1000,640 dynamic font 'sans,12' background '#ffffff'
set grid xtics ytics lc '#dddddd'
set key outside right top font ',10'
set output 'bench-families.svg'
set title 'the families: seconds against source bytes (a steeper line grows faster)'
set logscale xy
set xlabel 'bytes of the sources'
set ylabel 'seconds'
set xrange [5462.67:1.00688e+08]
set xtics ('16 KiB' 16384, '64 KiB' 65536, '256 KiB' 262144, '1 MiB' 1.04858e+06, '4 MiB' 4.1943e+06, '16 MiB' 1.67772e+07, '64 MiB' 6.71089e+07)
linear(x) = 0.0015419 * x / 8194
square(x) = 0.0015419 * (x / 8194)**2
set yrange [0.000770951:3.90827]
$family0 << EOD
167787 0.010653
737787 0.015287
3.13779e+06 0.0966685
1.32178e+07 0.612798
EOD
$family1 << EOD
8194 0.00368265
32770 0.00350395
131074 0.00426172
524290 0.0142077
2.09715e+06 0.0340483
8.38861e+06 0.136703
3.35544e+07 0.539849
EOD
$family2 << EOD
32860 0.0015419
131164 0.00178255
524380 0.00565753
2.09724e+06 0.0117159
8.3887e+06 0.0417001
3.35545e+07 0.165192
EOD
$family3 << EOD
131092 0.00306297
524308 0.00599689
2.09717e+06 0.0175701
8.38863e+06 0.0726428
3.35545e+07 0.25829
EOD
$family4 << EOD
1.04858e+06 0.0274032
4.1943e+06 0.0960744
1.67772e+07 0.366785
EOD
$family5 << EOD
1.04858e+06 0.0377928
4.19431e+06 0.211169
1.67772e+07 1.31073
EOD
$family6 << EOD
1.04858e+06 0.0222935
4.1943e+06 0.0872339
1.67772e+07 0.354256
EOD
$family7 << EOD
1.05061e+06 0.0132249
4.19838e+06 0.0370038
1.67854e+07 0.146246
6.71252e+07 0.521683
EOD
$family8 << EOD
2.12879e+06 0.122391
8.42931e+06 0.508623
3.36258e+07 1.95413
EOD
$family9 << EOD
262386 0.0348648
1.04907e+06 0.13973
4.19531e+06 0.54454
EOD
$family10 << EOD
16387 0.00384652
65768 0.00479347
262694 0.013123
1.04968e+06 0.047874
4.19619e+06 0.162256
1.67797e+07 0.620798
EOD
$family11 << EOD
885298 0.0490527
3.4412e+06 0.212247
1.44891e+07 0.940679
EOD
$family12 << EOD
240000 0.0082537
960000 0.0313208
3.84e+06 0.147337
1.536e+07 1.07318
EOD
$family13 << EOD
240000 0.00653446
960000 0.0260755
3.84e+06 0.190594
1.536e+07 1.06667
EOD
$family14 << EOD
16395 0.00381536
65547 0.00541617
262148 0.0153995
1.04859e+06 0.0540429
4.19432e+06 0.251764
EOD
$family15 << EOD
32769 0.0148135
131072 0.0500936
524289 0.174888
2.09715e+06 0.70764
EOD
$family16 << EOD
32769 0.015923
131072 0.0444462
524289 0.149389
2.09715e+06 0.490221
EOD
$family17 << EOD
32771 0.0234325
131075 0.0898299
524290 0.328458
EOD
$family18 << EOD
524288 0.0382766
2.09715e+06 0.1467
8.38861e+06 0.621102
EOD
$family19 << EOD
32768 0.0192918
131072 0.0664055
524288 0.275194
EOD
$family20 << EOD
1.24519e+06 0.0405225
4.98074e+06 0.14593
1.99229e+07 0.627586
EOD
plot linear(x) with lines dt 2 lc '#888888' title 'slope 1 (linear)', square(x) with lines dt 3 lc '#888888' title 'slope 2 (square)', $family0 using 1:2 with linespoints pt 1 title 'jumptable', $family1 using 1:2 with linespoints pt 2 title 'lline', $family2 using 1:2 with linespoints pt 3 title 'llabel', $family3 using 1:2 with linespoints pt 4 title 'longlabel', $family4 using 1:2 with linespoints pt 5 title 'manydefs', $family5 using 1:2 with linespoints pt 6 title 'distinct', $family6 using 1:2 with linespoints pt 7 title 'longline', $family7 using 1:2 with linespoints pt 8 title 'prefix', $family8 using 1:2 with linespoints pt 9 title 'nested', $family9 using 1:2 with linespoints pt 10 title 'continuation', $family10 using 1:2 with linespoints pt 11 title 'completes', $family11 using 1:2 with linespoints pt 12 title 'overlaps', $family12 using 1:2 with linespoints pt 13 title 'collide', $family13 using 1:2 with linespoints pt 1 title 'random8', $family14 using 1:2 with linespoints pt 2 title 'longcompletable', $family15 using 1:2 with linespoints pt 3 title 'dotz', $family16 using 1:2 with linespoints pt 4 title 'dotzlines', $family17 using 1:2 with linespoints pt 5 title 'dotzheld', $family18 using 1:2 with linespoints pt 6 title 'dotchain', $family19 using 1:2 with linespoints pt 7 title 'dotchainheld', $family20 using 1:2 with linespoints pt 8 title 'widenumbers'
