#!/usr/bin/env bash
# Draws the Windows program's icon, src/resources/knitsources.ico: seven
# strands, one for each source, knitted into one on a dark blue tile, at
# 48, 32 and 16 pixels.  The icon is committed; run this only to change it.
#
#   tools/make-icon.sh [OUTPUT.ico]
#
# Needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$here/src/resources/knitsources.ico}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Drawn at 96 pixels, then scaled down: the strands from the left edge
# meet at the right, where the merged source leaves as one thick band.
colours=('#e8554e' '#f19c3f' '#f5d547' '#7ac74f' '#3fb8af' '#5b8ff9' '#b07cf3')
draw=(-fill none -strokewidth 5)
for k in "${!colours[@]}"; do
  y=$((18 + 10 * k))
  draw+=(-stroke "${colours[$k]}" -draw "bezier 10,$y 40,$y 52,48 70,48")
done
convert -size 96x96 xc:none \
  -fill '#1f3a68' -stroke none -draw 'roundrectangle 2,2 93,93 16,16' \
  "${draw[@]}" \
  -fill white -stroke none -draw 'roundrectangle 66,40 90,56 4,4' \
  "$scratch/icon.png"
for size in 48 32 16; do
  convert "$scratch/icon.png" -resize ${size}x${size} -strip "$scratch/icon-$size.png"
done
convert "$scratch/icon-48.png" "$scratch/icon-32.png" "$scratch/icon-16.png" "$output"
