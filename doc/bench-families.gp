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
linear(x) = 0.000932307 * x / 8194
square(x) = 0.000932307 * (x / 8194)**2
set yrange [0.000466153:4.05794]
$family0 << EOD
167787 0.00250464
737787 0.00712362
3.13779e+06 0.0290689
1.32178e+07 0.125158
EOD
$family1 << EOD
8194 0.000932307
32770 0.00112156
131074 0.00182563
524290 0.00499415
2.09715e+06 0.0169924
8.38861e+06 0.0672359
3.35544e+07 0.272882
EOD
$family2 << EOD
32860 0.00105374
131164 0.00119962
524380 0.00213636
2.09724e+06 0.00570334
8.3887e+06 0.0211158
3.35545e+07 0.0868514
EOD
$family3 << EOD
131092 0.00136788
524308 0.00272865
2.09717e+06 0.00829045
8.38863e+06 0.0315739
3.35545e+07 0.123631
EOD
$family4 << EOD
1.04858e+06 0.010658
4.1943e+06 0.0398606
1.67772e+07 0.157788
6.71089e+07 0.631512
EOD
$family5 << EOD
1.04858e+06 0.0151113
4.19431e+06 0.0602423
1.67772e+07 0.246158
6.71089e+07 1.15096
EOD
$family6 << EOD
1.04858e+06 0.011046
4.1943e+06 0.0397348
1.67772e+07 0.160986
6.71089e+07 0.643468
EOD
$family7 << EOD
1.05061e+06 0.00503972
4.19838e+06 0.0164209
1.67854e+07 0.0629772
6.71252e+07 0.250166
EOD
$family8 << EOD
2.12879e+06 0.0467296
8.42931e+06 0.188168
3.36258e+07 0.767139
EOD
$family9 << EOD
262386 0.0131145
1.04907e+06 0.0507574
4.19531e+06 0.210134
1.67792e+07 0.858536
EOD
$family10 << EOD
16387 0.00139477
65768 0.00216382
262694 0.00540491
1.04968e+06 0.0180178
4.19619e+06 0.0679506
1.67797e+07 0.263594
EOD
$family11 << EOD
885298 0.0175399
3.4412e+06 0.0710386
1.44891e+07 0.291984
EOD
$family12 << EOD
240000 0.00266229
960000 0.00873798
3.84e+06 0.0339456
1.536e+07 0.140614
6.144e+07 0.657018
EOD
$family13 << EOD
240000 0.00304408
960000 0.00901925
3.84e+06 0.034502
1.536e+07 0.144288
6.144e+07 0.656
EOD
$family14 << EOD
635040 0.00487259
2.54016e+06 0.0166098
1.01606e+07 0.0667853
4.06426e+07 0.2803
EOD
$family15 << EOD
635040 0.00508254
2.54016e+06 0.0176176
1.01606e+07 0.0713716
4.06426e+07 0.31221
EOD
$family16 << EOD
381024 0.00379883
1.5241e+06 0.0141056
6.09638e+06 0.0576201
2.43855e+07 0.243135
EOD
$family17 << EOD
16395 0.00112229
65547 0.00154961
262148 0.00347831
1.04859e+06 0.0109082
4.19432e+06 0.042532
1.67772e+07 0.180845
6.71089e+07 0.829525
EOD
$family18 << EOD
32769 0.00607457
131072 0.0328712
524289 0.0790807
2.09715e+06 0.310025
EOD
$family19 << EOD
32769 0.00574884
131072 0.0189461
524289 0.065946
2.09715e+06 0.212764
8.38861e+06 0.460065
EOD
$family20 << EOD
32771 0.00591873
131075 0.0203862
524290 0.0787675
2.09715e+06 0.31206
EOD
$family21 << EOD
524288 0.0149369
2.09715e+06 0.0557901
8.38861e+06 0.231147
3.35544e+07 1.04061
EOD
$family22 << EOD
32768 0.00193107
131072 0.00430788
524288 0.0149625
2.09715e+06 0.0554068
8.38861e+06 0.230285
3.35544e+07 1.10456
EOD
$family23 << EOD
1.24519e+06 0.0181722
4.98074e+06 0.0710265
1.99229e+07 0.293964
EOD
$family24 << EOD
36873 0.00142698
147465 0.00260615
589833 0.00778185
2.3593e+06 0.0285313
9.43719e+06 0.110145
3.77487e+07 0.446725
EOD
$family25 << EOD
67152 0.00201714
283796 0.00526592
1.16853e+06 0.0190818
4.957e+06 0.0788441
2.01614e+07 0.334681
EOD
$family26 << EOD
427170 0.0980043
1.61072e+06 0.430993
6.33694e+06 2.02897
EOD
$family27 << EOD
524330 0.0198306
2.0972e+06 0.0827139
8.38864e+06 0.368167
EOD
plot linear(x) with lines dt 2 lc '#888888' title 'slope 1 (linear)', square(x) with lines dt 3 lc '#888888' title 'slope 2 (square)', $family0 using 1:2 with linespoints pt 1 title 'jumptable', $family1 using 1:2 with linespoints pt 2 title 'lline', $family2 using 1:2 with linespoints pt 3 title 'llabel', $family3 using 1:2 with linespoints pt 4 title 'longlabel', $family4 using 1:2 with linespoints pt 5 title 'manydefs', $family5 using 1:2 with linespoints pt 6 title 'distinct', $family6 using 1:2 with linespoints pt 7 title 'longline', $family7 using 1:2 with linespoints pt 8 title 'prefix', $family8 using 1:2 with linespoints pt 9 title 'nested', $family9 using 1:2 with linespoints pt 10 title 'continuation', $family10 using 1:2 with linespoints pt 11 title 'completes', $family11 using 1:2 with linespoints pt 12 title 'overlaps', $family12 using 1:2 with linespoints pt 13 title 'collide', $family13 using 1:2 with linespoints pt 1 title 'random8', $family14 using 1:2 with linespoints pt 2 title 'tops16', $family15 using 1:2 with linespoints pt 3 title 'random16', $family16 using 1:2 with linespoints pt 4 title 'tops8', $family17 using 1:2 with linespoints pt 5 title 'longcompletable', $family18 using 1:2 with linespoints pt 6 title 'dotz', $family19 using 1:2 with linespoints pt 7 title 'dotzlines', $family20 using 1:2 with linespoints pt 8 title 'dotzheld', $family21 using 1:2 with linespoints pt 9 title 'dotchain', $family22 using 1:2 with linespoints pt 10 title 'dotchainheld', $family23 using 1:2 with linespoints pt 11 title 'widenumbers', $family24 using 1:2 with linespoints pt 12 title 'longholder', $family25 using 1:2 with linespoints pt 13 title 'manyholders', $family26 using 1:2 with linespoints pt 1 title 'dotchainallheld', $family27 using 1:2 with linespoints pt 2 title 'automaton'
