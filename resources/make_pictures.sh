#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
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

# The icon at the sizes menus and launchers ask for: the same drawing at
# 256 x 256, scaled down; the 32-pixel size is the program's own icon above.
# Coordinates c of the 32-pixel drawing are 8c + 3.5 here.
mkdir -p icons
convert -size 256x256 radial-gradient:'#6a9cf0-#142b55' \
  \( -size 256x256 xc:black -fill white -draw "circle 127.5,127.5 127.5,9.9" \) \
  -alpha off -compose CopyOpacity -composite \
  -fill none -stroke '#9fc2ff' -strokewidth 8 -draw "circle 127.5,127.5 127.5,13.9" \
  -stroke white -strokewidth 16 -draw "stroke-linejoin round stroke-linecap round
    polyline 35.5,139.5 83.5,139.5 107.5,75.5 147.5,203.5 171.5,115.5 187.5,139.5 227.5,139.5" \
  -define png:exclude-chunks=date,time PNG32:icons/kestova-256.png
for size in 16 22 24 48 64 128; do
  convert icons/kestova-256.png -filter Lanczos -resize ${size}x${size} \
    -define png:exclude-chunks=date,time PNG32:icons/kestova-$size.png
done

# The header picture: 106 x 88 GIF whose transparent colour lets the header
# panel show through; the badge, the pulse and three signal bars.
convert -size 106x88 xc:none \
  -fill '#1f4a8f' -stroke '#9fc2ff' -strokewidth 3 -draw "circle 44,44 44,6" \
  -fill none -stroke white -strokewidth 4 \
  -draw "stroke-linejoin round stroke-linecap round polyline 14,48 28,48 35,28 46,66 54,38 60,48 72,48" \
  -stroke none -fill '#ff6a5a' -draw "circle 74,48 74,44" \
  -fill '#9fc2ff' -draw "rectangle 86,58 90,80" -draw "rectangle 94,46 98,80" -draw "rectangle 102,34 105,80" \
  -channel A -threshold 50% +channel -background none header.gif
