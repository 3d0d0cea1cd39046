#!/usr/bin/env bash
# GIF and ICO pictures made by ImageMagick from one generated 40x30 picture
# (a red-to-blue gradient, clear outside a disc), each with ImageMagick's
# own decoding of the frame a viewer shows as raw RGBA beside it
# (NAME.rgba, its size in NAME.size):
#   plain.gif        the picture, one colour index transparent
#   interlaced.gif   the same, rows stored in four passes
#   animated.gif     a green frame first, the picture second
#   offset.gif       a 10x8 opaque frame at +12+5 on a 40x30 screen
#   mixed.ico        16, 256 and 48 pixel entries in that order, the 256 one PNG
#   bitmap.ico       16 and 48 pixel bitmap entries
#   deep.png         the picture in 16 bits a sample, no colour-space chunk
# Usage: image-fixtures.sh OUT_DIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
convert -size 40x30 gradient:red-blue \( -size 40x30 xc:black -fill white -draw 'circle 20,15 20,3' \) \
  -alpha off -compose copy_opacity -composite src.png
convert src.png plain.gif
convert src.png -interlace GIF interlaced.gif
convert -size 40x30 xc:'#00c800' green.png
convert -delay 10 green.png src.png -loop 0 animated.gif
convert -size 10x8 xc:'#3264c8' -repage 40x30+12+5 offset.gif
convert src.png -define icon:auto-resize=16,256,48 mixed.ico
convert src.png -define icon:auto-resize=16,48 bitmap.ico
convert src.png -depth 16 -define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,date,tIME,iCCP,zTXt,tEXt deep.png
reference() {  # NAME FRAME: the frame on its canvas, 8-bit RGBA
  convert "$1[$2]" -background none -flatten -depth 8 "rgba:$1.rgba"
  convert "$1[$2]" -background none -flatten -format '%w %h' info: > "$1.size"
}
reference plain.gif 0
reference interlaced.gif 0
reference animated.gif 0
reference offset.gif 0
reference mixed.ico 1
reference bitmap.ico 1
reference deep.png 0
touch complete
