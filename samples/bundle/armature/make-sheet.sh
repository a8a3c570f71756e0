#!/bin/sh
# Packs the dancer's sprite sheet with ImageMagick. Run from this directory.
# dancer0.plist (written by hand) names the frames; keep the two in step.
#   body.png  (1, 1)   20 x 40 orange
#   arm.png   (23, 1)  8 x 30 maroon
set -e
convert -size 64x64 xc:none \
  \( -size 20x40 xc:'#f08020' \) -geometry +1+1 -composite \
  \( -size 8x30 xc:'#802040' \) -geometry +23+1 -composite +repage PNG32:dancer0.png
