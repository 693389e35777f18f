set terminal svg size 1260,1130 dynamic font 'sans,12' background '#ffffff'
set output 'bench-families.svg'
set grid xtics ytics mytics lc '#dddddd', lc '#f0f0f0'
set key outside right top vertical Left reverse samplen 2 font ',11'
set lmargin 9
set rmargin 24
set logscale xy
set format y '%g'
set xlabel 'bytes of the sources'
set ylabel 'ns per byte'
set xtics ('16 KiB' 16384, '64 KiB' 65536, '256 KiB' 262144, '1 MiB' 1.04858e+06, '4 MiB' 4.1943e+06, '16 MiB' 1.67772e+07, '64 MiB' 6.71089e+07) rotate by -30 font ',10'
set xrange [5462.67:1.00688e+08]
set yrange [1.38281:456.116]
set ytics (2, 5, 10, 20, 50, 100, 200)
$family0 << EOD
167787 0.0023509
737787 0.0068713
3.13779e+06 0.0279057
1.32178e+07 0.129897
EOD
$family1 << EOD
8194 0.0009938
32770 0.00110422
131074 0.00150188
524290 0.00322594
2.09715e+06 0.0104869
8.38861e+06 0.0394235
3.35544e+07 0.15609
EOD
$family2 << EOD
32860 0.00089404
131164 0.00102735
524380 0.00183493
2.09724e+06 0.00490227
8.3887e+06 0.0182154
3.35545e+07 0.0695993
EOD
$family3 << EOD
131092 0.00116788
524308 0.00214637
2.09717e+06 0.00594847
8.38863e+06 0.0226967
3.35545e+07 0.090625
EOD
$family4 << EOD
1.04858e+06 0.010178
4.1943e+06 0.0369689
1.67772e+07 0.142436
6.71089e+07 0.594948
EOD
$family5 << EOD
1.04858e+06 0.014697
4.19431e+06 0.0566908
1.67772e+07 0.236914
6.71089e+07 1.28676
EOD
$family6 << EOD
1.04858e+06 0.00883294
4.1943e+06 0.032038
1.67772e+07 0.125313
6.71089e+07 0.503025
EOD
$family7 << EOD
1.05061e+06 0.00392719
4.19838e+06 0.012088
1.67854e+07 0.0468063
6.71252e+07 0.18494
EOD
$family8 << EOD
2.12879e+06 0.0353849
8.42931e+06 0.145058
3.36258e+07 0.605517
EOD
$family9 << EOD
262386 0.010354
1.04907e+06 0.0404007
4.19531e+06 0.167916
1.67792e+07 0.693749
EOD
$family10 << EOD
16387 0.00103325
65768 0.00161598
262694 0.00379439
1.04968e+06 0.0122823
4.19619e+06 0.0453953
1.67797e+07 0.173006
6.71133e+07 0.655622
EOD
$family11 << EOD
885298 0.0124547
3.4412e+06 0.0492598
1.44891e+07 0.191075
6.20536e+07 0.864691
EOD
$family12 << EOD
240000 0.0024684
960000 0.00750036
3.84e+06 0.0289812
1.536e+07 0.115613
6.144e+07 0.555835
EOD
$family13 << EOD
240000 0.00254365
960000 0.00764435
3.84e+06 0.0293712
1.536e+07 0.122187
6.144e+07 0.567908
EOD
$family14 << EOD
635040 0.00440523
2.54016e+06 0.0164595
1.01606e+07 0.0686841
4.06426e+07 0.541946
EOD
$family15 << EOD
635040 0.00470023
2.54016e+06 0.0173365
1.01606e+07 0.0739004
4.06426e+07 0.554522
EOD
$family16 << EOD
381024 0.00345391
1.5241e+06 0.0125328
6.09638e+06 0.0487149
2.43855e+07 0.212867
EOD
$family17 << EOD
16395 0.00101122
65547 0.0013743
262148 0.0030055
1.04859e+06 0.00961392
4.19432e+06 0.0364336
1.67772e+07 0.153089
6.71089e+07 0.701824
EOD
$family18 << EOD
32769 0.00465906
131072 0.0154345
524289 0.0571377
2.09715e+06 0.226839
8.38861e+06 0.899905
EOD
$family19 << EOD
32769 0.00428842
131072 0.0137125
524289 0.0478885
2.09715e+06 0.155561
8.38861e+06 0.330697
EOD
$family20 << EOD
32771 0.00435256
131075 0.0146137
524290 0.0565303
2.09715e+06 0.226047
8.38861e+06 0.903189
EOD
$family21 << EOD
524288 0.0101846
2.09715e+06 0.0395886
8.38861e+06 0.161393
3.35544e+07 0.71554
EOD
$family22 << EOD
32768 0.00164953
131072 0.0031279
524288 0.0103151
2.09715e+06 0.0389631
8.38861e+06 0.163051
3.35544e+07 0.71422
EOD
$family23 << EOD
1.24519e+06 0.0166255
4.98074e+06 0.0655928
1.99229e+07 0.272047
EOD
$family24 << EOD
36873 0.00112472
147465 0.00192921
589833 0.00571309
2.3593e+06 0.0202126
9.43719e+06 0.0787022
3.77487e+07 0.31833
EOD
$family25 << EOD
67152 0.00168224
283796 0.0042368
1.16853e+06 0.0166803
4.957e+06 0.0699316
2.01614e+07 0.308751
EOD
$family26 << EOD
427170 0.0861423
1.61072e+06 0.397543
6.33694e+06 1.92692
EOD
$family27 << EOD
524330 0.0178153
2.0972e+06 0.0877222
8.38864e+06 0.636247
EOD
set multiplot layout 3,2 title "the families: the program's time per byte of its sources, against their bytes\na flat line grows linearly, one that rises 4 x per 4 x of bytes as a square; at the left, the process's start-up is most of the time" font ',13'
set title 'long lines and long labels'
plot $family0 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'jumptable', $family1 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'lline', $family2 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'llabel', $family3 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#cc79a7' pt 11 dt 5 title 'longlabel', $family6 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#e69f00' pt 13 dt 3 title 'longline', $family23 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#000000' pt 3 dt 1 title 'widenumbers'
set title 'definitions, prefixes and continuations'
plot $family4 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'manydefs', $family5 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'distinct', $family7 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'prefix', $family8 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#cc79a7' pt 11 dt 5 title 'nested', $family9 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#e69f00' pt 13 dt 3 title 'continuation'
set title 'many labels: keys that collide or not'
plot $family12 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'collide', $family13 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'random8', $family16 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'tops8', $family14 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#cc79a7' pt 11 dt 5 title 'tops16', $family15 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#e69f00' pt 13 dt 3 title 'random16'
set title 'new names that complete or are held'
plot $family10 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'completes', $family11 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'overlaps', $family17 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'longcompletable', $family24 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#cc79a7' pt 11 dt 5 title 'longholder', $family25 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#e69f00' pt 13 dt 3 title 'manyholders'
set title 'dotted labels: near misses and chains'
plot $family18 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'dotz', $family19 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'dotzlines', $family20 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'dotzheld', $family21 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#cc79a7' pt 11 dt 5 title 'dotchain'
set title 'dotted chains held, and the automaton'
plot $family22 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#0072b2' pt 7 dt 1 title 'dotchainheld', $family26 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#d55e00' pt 5 dt 2 title 'dotchainallheld', $family27 using 1:(1e9*$2/$1) with linespoints lw 2 ps 0.9 lc '#009e73' pt 9 dt 4 title 'automaton'
unset multiplot
