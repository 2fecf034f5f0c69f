#!/bin/sh
# Draws the programs' artwork with ImageMagick: the installer's side picture, the three program
# icons and the icon of the installer's folder browser. Everything is drawn here from plain shapes;
# the results are committed, so a build needs no ImageMagick. Run again after changing a design: sh art/make-art.sh
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The installer's side picture, 180 x 321: a deep blue to teal gradient with an open box, its back
# flaps folded out, and an arrow pointing into it, in translucent white. A 24-bit BMP without alpha (BMP3), as LoadImage reads it.
convert -size 180x321 gradient:'#0b1f4a'-'#0c7a80' \
  -fill none -stroke 'rgba(255,255,255,0.10)' -strokewidth 2 -draw 'circle 90,222 90,132' \
  -stroke 'rgba(255,255,255,0.07)' -draw 'circle 90,222 90,102' \
  -stroke 'rgba(255,255,255,0.85)' -strokewidth 1.5 \
  -fill 'rgba(255,255,255,0.28)' -draw 'polygon 35,207 90,182 70,158 15,183' \
  -fill 'rgba(255,255,255,0.22)' -draw 'polygon 90,182 145,207 165,183 110,158' \
  -fill 'rgba(11,31,74,0.45)' -draw 'polygon 90,182 145,207 90,232 35,207' \
  -stroke none -fill '#eef3f7' \
  -draw 'polygon 81,60 99,60 99,156 118,156 90,214 62,156 81,156' \
  -stroke 'rgba(255,255,255,0.85)' -strokewidth 1.5 \
  -fill 'rgba(255,255,255,0.55)' -draw 'polygon 35,207 90,232 90,284 35,259' \
  -fill 'rgba(255,255,255,0.38)' -draw 'polygon 90,232 145,207 145,259 90,284' \
  -alpha off -type TrueColor BMP3:installer-side.bmp

# Icons: drawn on a 256 x 256 canvas, then reduced to 48, 32 and 16 pixels in one .ico each. The two
# box icons share the faces of one isometric box.
top='polygon 128,92 220,136 128,180 36,136'
left='polygon 36,136 128,180 128,246 36,202'
right='polygon 128,180 220,136 220,202 128,246'

# install: an open carton with a blue arrow pointing down into it.
convert -size 256x256 xc:none -stroke '#2b1a0c' -strokewidth 7 \
  -fill '#6e4318' -draw "$top" -fill '#e09a4a' -draw "$left" -fill '#b8722e' -draw "$right" \
  -fill '#d08a3c' -draw 'polygon 36,136 70,100 150,136 128,180' \
  -fill '#c07c32' -draw 'polygon 220,136 186,100 106,136 128,180' \
  -stroke '#0b2f66' -fill '#2f7de1' -draw 'polygon 104,6 152,6 152,84 190,84 128,160 66,84 104,84' \
  "$tmp/install.png"

# kitwright: a closed box with a green plus: a pack being put together.
convert -size 256x256 xc:none -stroke '#142a45' -strokewidth 7 \
  -fill '#8fb0d6' -draw "$top" -fill '#4f78a8' -draw "$left" -fill '#35598a' -draw "$right" \
  -strokewidth 5 -draw 'line 82,114 174,158' \
  -stroke '#0d4a1c' -strokewidth 7 -fill '#2fae4e' -draw 'circle 192,196 192,142' \
  -stroke none -fill white -draw 'rectangle 182,164 202,228' -draw 'rectangle 160,186 224,206' \
  "$tmp/kitwright.png"

# squeezer: two arrows pressing a file block from both sides.
convert -size 256x256 xc:none \
  -stroke '#17385e' -strokewidth 7 -fill '#3b82c8' -draw 'roundrectangle 104,40 152,216 10,10' \
  -stroke '#cfe3f7' -strokewidth 6 -draw 'line 116,80 140,80' -draw 'line 116,112 140,112' \
  -draw 'line 116,144 140,144' -draw 'line 116,176 140,176' \
  -stroke '#6b1d05' -strokewidth 7 -fill '#ee6a2c' \
  -draw 'polygon 4,106 48,106 48,72 96,128 48,184 48,150 4,150' \
  -draw 'polygon 252,106 208,106 208,72 160,128 208,184 208,150 252,150' \
  "$tmp/squeezer.png"

# The installer's folder browser: a yellow folder under a magnifying glass.
convert -size 256x256 xc:none \
  -stroke '#5a3d05' -strokewidth 7 -fill '#e8b441' -draw 'polygon 16,60 96,60 116,84 216,84 216,208 16,208' \
  -fill '#f6cf6a' -draw 'polygon 16,108 216,108 216,208 16,208' \
  -stroke '#17385e' -strokewidth 14 -draw 'line 196,196 238,238' \
  -strokewidth 9 -fill 'rgba(220,235,250,0.85)' -draw 'circle 164,164 164,116' \
  "$tmp/browse.png"

for name in install kitwright squeezer browse; do
  convert "$tmp/$name.png" -filter Lanczos -define icon:auto-resize=48,32,16 "$name.ico"
done
