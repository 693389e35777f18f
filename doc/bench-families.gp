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
linear(x) = 0.00143609 * x / 8194
square(x) = 0.00143609 * (x / 8194)**2
set yrange [0.000718047:11.9708]
$family0 << EOD
167787 0.00442555
737787 0.0137079
3.13779e+06 0.0836913
1.32178e+07 0.291528
EOD
$family1 << EOD
8194 0.00190001
32770 0.00195626
131074 0.00264209
524290 0.0101501
2.09715e+06 0.0283993
8.38861e+06 0.107129
3.35544e+07 0.412732
EOD
$family2 << EOD
32860 0.00143609
131164 0.00174051
524380 0.00413652
2.09724e+06 0.0119444
8.3887e+06 0.0376841
3.35545e+07 0.15217
EOD
$family3 << EOD
131092 0.00298987
524308 0.00538807
2.09717e+06 0.0140554
8.38863e+06 0.0564775
3.35545e+07 0.22247
EOD
$family4 << EOD
1.04858e+06 0.020832
4.1943e+06 0.0787496
1.67772e+07 0.312378
EOD
$family5 << EOD
1.04858e+06 0.0342931
4.19431e+06 0.143657
1.67772e+07 0.705676
EOD
$family6 << EOD
1.04858e+06 0.0306798
4.1943e+06 0.100554
1.67772e+07 0.389966
EOD
$family7 << EOD
1.05061e+06 0.0151476
4.19838e+06 0.0414731
1.67854e+07 0.122648
6.71252e+07 0.423254
EOD
$family8 << EOD
2.12879e+06 0.0923425
8.42931e+06 0.391341
3.36258e+07 1.5306
EOD
$family9 << EOD
262386 0.0268679
1.04907e+06 0.114683
4.19531e+06 0.453156
EOD
$family10 << EOD
16387 0.00337675
65768 0.00579218
262694 0.0143105
1.04968e+06 0.0324745
4.19619e+06 0.122157
1.67797e+07 0.459689
EOD
$family11 << EOD
885298 0.0390165
3.4412e+06 0.158934
1.44891e+07 0.658367
EOD
$family12 << EOD
240000 0.00733099
960000 0.0196832
3.84e+06 0.0902054
1.536e+07 0.32652
EOD
$family13 << EOD
240000 0.00685114
960000 0.0181565
3.84e+06 0.0887214
1.536e+07 0.326378
EOD
$family14 << EOD
635040 0.0095547
2.54016e+06 0.0331535
1.01606e+07 0.13379
4.06426e+07 0.637735
EOD
$family15 << EOD
635040 0.00887519
2.54016e+06 0.0317106
1.01606e+07 0.207467
4.06426e+07 0.915307
EOD
$family16 << EOD
381024 0.0107682
1.5241e+06 0.03189
6.09638e+06 0.160444
2.43855e+07 0.591125
EOD
$family17 << EOD
16395 0.00184972
65547 0.00309026
262148 0.0102904
1.04859e+06 0.0212963
4.19432e+06 0.173955
1.67772e+07 0.474479
EOD
$family18 << EOD
32769 0.013215
131072 0.0419936
524289 0.160899
2.09715e+06 0.635214
EOD
$family19 << EOD
32769 0.011716
131072 0.0389727
524289 0.132863
2.09715e+06 0.436118
EOD
$family20 << EOD
32771 0.0118308
131075 0.0413067
524290 0.160957
2.09715e+06 0.650859
EOD
$family21 << EOD
524288 0.0342774
2.09715e+06 0.126554
8.38861e+06 0.518067
EOD
$family22 << EOD
32768 0.0053637
131072 0.00970563
524288 0.0342054
2.09715e+06 0.122293
8.38861e+06 0.492619
EOD
$family23 << EOD
1.24519e+06 0.0309534
4.98074e+06 0.124671
1.99229e+07 0.504407
EOD
$family24 << EOD
36873 0.0023488
147465 0.00458899
589833 0.0132692
2.3593e+06 0.0486555
9.43719e+06 0.188447
3.77487e+07 0.74541
EOD
$family25 << EOD
67152 0.00390035
283796 0.00953185
1.16853e+06 0.0354386
4.957e+06 0.140433
2.01614e+07 0.671895
EOD
$family26 << EOD
427170 0.20896
1.61072e+06 1.10333
6.33694e+06 5.98541
EOD
$family27 << EOD
524330 0.0392213
2.0972e+06 0.17491
8.38864e+06 0.926672
EOD
plot linear(x) with lines dt 2 lc '#888888' title 'slope 1 (linear)', square(x) with lines dt 3 lc '#888888' title 'slope 2 (square)', $family0 using 1:2 with linespoints pt 1 title 'jumptable', $family1 using 1:2 with linespoints pt 2 title 'lline', $family2 using 1:2 with linespoints pt 3 title 'llabel', $family3 using 1:2 with linespoints pt 4 title 'longlabel', $family4 using 1:2 with linespoints pt 5 title 'manydefs', $family5 using 1:2 with linespoints pt 6 title 'distinct', $family6 using 1:2 with linespoints pt 7 title 'longline', $family7 using 1:2 with linespoints pt 8 title 'prefix', $family8 using 1:2 with linespoints pt 9 title 'nested', $family9 using 1:2 with linespoints pt 10 title 'continuation', $family10 using 1:2 with linespoints pt 11 title 'completes', $family11 using 1:2 with linespoints pt 12 title 'overlaps', $family12 using 1:2 with linespoints pt 13 title 'collide', $family13 using 1:2 with linespoints pt 1 title 'random8', $family14 using 1:2 with linespoints pt 2 title 'tops16', $family15 using 1:2 with linespoints pt 3 title 'random16', $family16 using 1:2 with linespoints pt 4 title 'tops8', $family17 using 1:2 with linespoints pt 5 title 'longcompletable', $family18 using 1:2 with linespoints pt 6 title 'dotz', $family19 using 1:2 with linespoints pt 7 title 'dotzlines', $family20 using 1:2 with linespoints pt 8 title 'dotzheld', $family21 using 1:2 with linespoints pt 9 title 'dotchain', $family22 using 1:2 with linespoints pt 10 title 'dotchainheld', $family23 using 1:2 with linespoints pt 11 title 'widenumbers', $family24 using 1:2 with linespoints pt 12 title 'longholder', $family25 using 1:2 with linespoints pt 13 title 'manyholders', $family26 using 1:2 with linespoints pt 1 title 'dotchainallheld', $family27 using 1:2 with linespoints pt 2 title 'automaton'
