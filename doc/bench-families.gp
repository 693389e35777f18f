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
linear(x) = 0.00125511 * x / 8194
square(x) = 0.00125511 * (x / 8194)**2
set yrange [0.000627557:10.3113]
$family0 << EOD
167787 0.00495653
737787 0.0124021
3.13779e+06 0.0562682
1.32178e+07 0.346583
EOD
$family1 << EOD
8194 0.00125511
32770 0.00161463
131074 0.00284585
524290 0.00715235
2.09715e+06 0.0235336
8.38861e+06 0.0947038
3.35544e+07 0.354958
EOD
$family2 << EOD
32860 0.00146856
131164 0.00209037
524380 0.0035257
2.09724e+06 0.0126346
8.3887e+06 0.0359256
3.35545e+07 0.153122
EOD
$family3 << EOD
131092 0.00223594
524308 0.0044985
2.09717e+06 0.0193594
8.38863e+06 0.0500193
3.35545e+07 0.207856
EOD
$family4 << EOD
1.04858e+06 0.0208837
4.1943e+06 0.0752411
1.67772e+07 0.296968
EOD
$family5 << EOD
1.04858e+06 0.0282151
4.19431e+06 0.146986
1.67772e+07 0.706391
EOD
$family6 << EOD
1.04858e+06 0.0181745
4.1943e+06 0.0666794
1.67772e+07 0.259228
EOD
$family7 << EOD
1.05061e+06 0.00862231
4.19838e+06 0.0269987
1.67854e+07 0.0955208
6.71252e+07 0.365733
EOD
$family8 << EOD
2.12879e+06 0.0892543
8.42931e+06 0.37042
3.36258e+07 1.5031
EOD
$family9 << EOD
262386 0.0271713
1.04907e+06 0.105397
4.19531e+06 0.435493
EOD
$family10 << EOD
16387 0.00232492
65768 0.0043843
262694 0.00988095
1.04968e+06 0.0324361
4.19619e+06 0.119379
1.67797e+07 0.464071
EOD
$family11 << EOD
885298 0.0396415
3.4412e+06 0.149998
1.44891e+07 0.676775
EOD
$family12 << EOD
240000 0.00451377
960000 0.0158505
3.84e+06 0.0714091
1.536e+07 0.331118
EOD
$family13 << EOD
240000 0.0053051
960000 0.0176322
3.84e+06 0.0739361
1.536e+07 0.361067
EOD
$family14 << EOD
635040 0.00890801
2.54016e+06 0.0314219
1.01606e+07 0.16059
4.06426e+07 0.684631
EOD
$family15 << EOD
635040 0.00893269
2.54016e+06 0.0308353
1.01606e+07 0.147345
4.06426e+07 0.713049
EOD
$family16 << EOD
381024 0.00774152
1.5241e+06 0.0266868
6.09638e+06 0.124231
2.43855e+07 0.606675
EOD
$family17 << EOD
16395 0.00244275
65547 0.00367199
262148 0.00904602
1.04859e+06 0.0273298
4.19432e+06 0.0885953
1.67772e+07 0.425885
EOD
$family18 << EOD
32769 0.0119808
131072 0.0428164
524289 0.158063
2.09715e+06 0.644943
EOD
$family19 << EOD
32769 0.0116428
131072 0.038327
524289 0.136064
2.09715e+06 0.444044
EOD
$family20 << EOD
32771 0.011875
131075 0.0397186
524290 0.158432
2.09715e+06 0.635397
EOD
$family21 << EOD
524288 0.0314455
2.09715e+06 0.119986
8.38861e+06 0.490386
EOD
$family22 << EOD
32768 0.00357391
131072 0.00895669
524288 0.0314925
2.09715e+06 0.120655
8.38861e+06 0.492924
EOD
$family23 << EOD
1.24519e+06 0.032209
4.98074e+06 0.12345
1.99229e+07 0.479554
EOD
$family24 << EOD
36873 0.00387047
147465 0.0071911
589833 0.0196491
2.3593e+06 0.0607819
9.43719e+06 0.201744
3.77487e+07 1.4112
EOD
$family25 << EOD
67152 0.00385785
283796 0.00944404
1.16853e+06 0.0334003
4.957e+06 0.175893
2.01614e+07 0.676371
EOD
$family26 << EOD
427170 0.210529
1.61072e+06 1.03079
6.33694e+06 5.15563
EOD
$family27 << EOD
524330 0.0407122
2.0972e+06 0.175362
8.38864e+06 0.857853
EOD
plot linear(x) with lines dt 2 lc '#888888' title 'slope 1 (linear)', square(x) with lines dt 3 lc '#888888' title 'slope 2 (square)', $family0 using 1:2 with linespoints pt 1 title 'jumptable', $family1 using 1:2 with linespoints pt 2 title 'lline', $family2 using 1:2 with linespoints pt 3 title 'llabel', $family3 using 1:2 with linespoints pt 4 title 'longlabel', $family4 using 1:2 with linespoints pt 5 title 'manydefs', $family5 using 1:2 with linespoints pt 6 title 'distinct', $family6 using 1:2 with linespoints pt 7 title 'longline', $family7 using 1:2 with linespoints pt 8 title 'prefix', $family8 using 1:2 with linespoints pt 9 title 'nested', $family9 using 1:2 with linespoints pt 10 title 'continuation', $family10 using 1:2 with linespoints pt 11 title 'completes', $family11 using 1:2 with linespoints pt 12 title 'overlaps', $family12 using 1:2 with linespoints pt 13 title 'collide', $family13 using 1:2 with linespoints pt 1 title 'random8', $family14 using 1:2 with linespoints pt 2 title 'tops16', $family15 using 1:2 with linespoints pt 3 title 'random16', $family16 using 1:2 with linespoints pt 4 title 'tops8', $family17 using 1:2 with linespoints pt 5 title 'longcompletable', $family18 using 1:2 with linespoints pt 6 title 'dotz', $family19 using 1:2 with linespoints pt 7 title 'dotzlines', $family20 using 1:2 with linespoints pt 8 title 'dotzheld', $family21 using 1:2 with linespoints pt 9 title 'dotchain', $family22 using 1:2 with linespoints pt 10 title 'dotchainheld', $family23 using 1:2 with linespoints pt 11 title 'widenumbers', $family24 using 1:2 with linespoints pt 12 title 'longholder', $family25 using 1:2 with linespoints pt 13 title 'manyholders', $family26 using 1:2 with linespoints pt 1 title 'dotchainallheld', $family27 using 1:2 with linespoints pt 2 title 'automaton'
