#!/bin/sh
# Draws the program's icon and header picture with ImageMagick 6. The build
# does not run this: the pictures it made are committed beside it. Run it
# from this folder after changing a drawing.
set -eu

# The icon: 32 x 32, 32-bit with alpha; a pulse line across a cobalt badge.
convert -size 32x32 radial-gradient:'#6a9cf0-#142b55' \
  \( -size 32x32 xc:black -fill white -draw "circle 15.5,15.5 15.5,0.8" \) \
  -alpha off -compose CopyOpacity -composite \
  -fill none -stroke '#9fc2ff' -strokewidth 1 -draw "circle 15.5,15.5 15.5,1.3" \
  -stroke white -strokewidth 2 -draw "polyline 4,17 10,17 13,9 18,25 21,14 23,17 28,17" \
  -define png:exclude-chunks=date,time PNG32:kestova.png

# The header picture: 106 x 88 GIF whose transparent colour lets the header
# panel show through; the badge, the pulse and three signal bars.
convert -size 106x88 xc:none \
  -fill '#1f4a8f' -stroke '#9fc2ff' -strokewidth 3 -draw "circle 44,44 44,6" \
  -fill none -stroke white -strokewidth 4 \
  -draw "stroke-linejoin round stroke-linecap round polyline 14,48 28,48 35,28 46,66 54,38 60,48 72,48" \
  -stroke none -fill '#ff6a5a' -draw "circle 74,48 74,44" \
  -fill '#9fc2ff' -draw "rectangle 86,58 90,80" -draw "rectangle 94,46 98,80" -draw "rectangle 102,34 105,80" \
  -channel A -threshold 50% +channel -background none header.gif
