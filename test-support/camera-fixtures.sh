#!/usr/bin/env bash
# Camera streams made by ffmpeg from generated frames: eight 320x240 JPEG
# images (four of one flat colour, then four of another) for an MJPEG
# stream, and a 12 s HLS playlist with its segments of the same two colours,
# 6 s each (long enough that frames remain after the decoder's probing,
# whose packets a low-latency input drops).
# Usage: camera-fixtures.sh OUT_DIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/hls"
ffmpeg -v error -nostdin -f lavfi -i "color=c=0xC81E1E:s=320x240:r=4:d=1" \
  -f lavfi -i "color=c=0x1E28D2:s=320x240:r=4:d=1" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1[v]" -map "[v]" -q:v 3 "$out/frame%02d.jpg"
ffmpeg -v error -nostdin -f lavfi -i "color=c=0xC81E1E:s=320x240:r=4:d=6" \
  -f lavfi -i "color=c=0x1E28D2:s=320x240:r=4:d=6" \
  -filter_complex "[0:v][1:v]concat=n=2:v=1[v]" -map "[v]" -c:v libx264 -pix_fmt yuv420p -g 4 \
  -f hls -hls_time 1 -hls_list_size 0 -hls_playlist_type vod \
  -hls_segment_filename "$out/hls/seg%d.ts" "$out/hls/live.m3u8"
touch "$out/complete"
