#!/bin/sh
# Packs the sample sprite sheet with ImageMagick. Run from this directory.
# sheet.plist (written by hand) names the frames; keep the two in step.
#   disc.png     (1, 1)   64 x 64
#   tile.png     (67, 1)  64 x 64
#   diamond.png  (133, 1) 64 x 64
#   bar.png      (199, 1) 64 x 32 frame stored turned clockwise (32 x 64 in the sheet):
#                magenta left half, white right half
# Frames sit 2 pixels apart so that linear filtering never mixes neighbours.
set -e
bar=$(mktemp --suffix=.png)
convert -size 32x32 xc:'#c040c0' -size 32x32 xc:white +append +repage "PNG32:$bar"
convert -size 256x128 xc:none \
  disc.png -geometry +1+1 -composite \
  tile.png -geometry +67+1 -composite \
  diamond.png -geometry +133+1 -composite \
  \( "$bar" -rotate 90 \) -geometry +199+1 -composite +repage PNG32:sheet.png
rm -f "$bar"
