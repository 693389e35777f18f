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
set yrange [1.49225:573.381]
set ytics (2, 5, 10, 20, 50, 100, 200, 500)
$family0 << EOD
167787 0.00373306
737787 0.00698012
3.13779e+06 0.0269477
1.32178e+07 0.121929
EOD
$family1 << EOD
8194 0.00313219
32770 0.00162401
131074 0.00366702
524290 0.00765829
2.09715e+06 0.0187914
8.38861e+06 0.0705216
3.35544e+07 0.238637
EOD
$family2 << EOD
32860 0.00369616
131164 0.00374215
524380 0.00335563
2.09724e+06 0.00716755
8.3887e+06 0.0195297
3.35545e+07 0.0751077
EOD
$family3 << EOD
131092 0.00147495
524308 0.00268307
2.09717e+06 0.0079566
8.38863e+06 0.0349166
3.35545e+07 0.114761
EOD
$family4 << EOD
1.04858e+06 0.010098
4.1943e+06 0.0388225
1.67772e+07 0.139198
6.71089e+07 0.558946
EOD
$family5 << EOD
1.04858e+06 0.0149703
4.19431e+06 0.0506604
1.67772e+07 0.224855
6.71089e+07 1.1576
EOD
$family6 << EOD
1.04858e+06 0.0115281
4.1943e+06 0.0408765
1.67772e+07 0.140056
6.71089e+07 0.53547
EOD
$family7 << EOD
1.05061e+06 0.00649757
4.19838e+06 0.0191096
1.67854e+07 0.0600156
6.71252e+07 0.229702
EOD
$family8 << EOD
2.12879e+06 0.0430389
8.42931e+06 0.154705
3.36258e+07 0.628518
EOD
$family9 << EOD
262386 0.0115438
1.04907e+06 0.0457631
4.19531e+06 0.183728
1.67792e+07 0.768326
EOD
$family10 << EOD
16387 0.00189553
65768 0.00359216
262694 0.00488626
1.04968e+06 0.019072
4.19619e+06 0.0536648
1.67797e+07 0.196386
6.71133e+07 0.73676
EOD
$family11 << EOD
885298 0.0171483
3.4412e+06 0.0623102
1.44891e+07 0.267496
EOD
$family12 << EOD
240000 0.00358189
960000 0.0079925
3.84e+06 0.0303416
1.536e+07 0.138415
6.144e+07 0.639175
EOD
$family13 << EOD
240000 0.00269835
960000 0.00822747
3.84e+06 0.0305358
1.536e+07 0.136809
6.144e+07 0.653278
EOD
$family14 << EOD
635040 0.00518535
2.54016e+06 0.0149202
1.01606e+07 0.0630793
4.06426e+07 0.292091
EOD
$family15 << EOD
635040 0.00461271
2.54016e+06 0.0162419
1.01606e+07 0.0740859
4.06426e+07 0.296816
EOD
$family16 << EOD
381024 0.00354611
1.5241e+06 0.0138679
6.09638e+06 0.0508699
2.43855e+07 0.228902
EOD
$family17 << EOD
16395 0.00153711
65547 0.00164562
262148 0.00321279
1.04859e+06 0.0103571
4.19432e+06 0.0410429
1.67772e+07 0.159952
6.71089e+07 1.07289
EOD
$family18 << EOD
32769 0.00731509
131072 0.0196491
524289 0.0646305
2.09715e+06 0.259911
EOD
$family19 << EOD
32769 0.00510071
131072 0.0211443
524289 0.0571893
2.09715e+06 0.180246
8.38861e+06 0.390843
EOD
$family20 << EOD
32771 0.00520535
131075 0.0178023
524290 0.0656867
2.09715e+06 0.260261
EOD
$family21 << EOD
524288 0.0126417
2.09715e+06 0.0471242
8.38861e+06 0.204075
3.35544e+07 0.920682
EOD
$family22 << EOD
32768 0.00322025
131072 0.00418712
524288 0.0133476
2.09715e+06 0.0477835
8.38861e+06 0.199376
3.35544e+07 0.891878
EOD
$family23 << EOD
1.24519e+06 0.0164306
4.98074e+06 0.0635033
1.99229e+07 0.258121
EOD
$family24 << EOD
36873 0.00147711
147465 0.002394
589833 0.00673875
2.3593e+06 0.0239654
9.43719e+06 0.0918929
3.77487e+07 0.367511
EOD
$family25 << EOD
67152 0.00207706
283796 0.00473116
1.16853e+06 0.0170313
4.957e+06 0.0692375
2.01614e+07 0.273402
EOD
$family26 << EOD
427170 0.0865502
1.61072e+06 0.371105
6.33694e+06 1.7171
EOD
$family27 << EOD
524330 0.0194611
2.0972e+06 0.0784838
8.38864e+06 0.366175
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
