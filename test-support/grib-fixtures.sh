#!/usr/bin/env bash
# Repacks GRIB2 fields with the reference tools into every packing the decoder
# reads. Usage: grib-fixtures.sh OUT_DIR BASE.grib2...
# Each BASE becomes OUT_DIR/<name>.<packing>.grib2. PNG packing of very small
# fields fails in the tools and is left out for them.
set -euo pipefail
out=$1
shift
mkdir -p "$out"
for base in "$@"; do
  name=$(basename "$base" .grib2)
  points=$(grib_get -p numberOfDataPoints "$base" | head -1)
  for packing in grid_simple grid_complex grid_complex_spatial_differencing grid_jpeg grid_png grid_ccsds; do
    if [ "$packing" = grid_png ] && [ "$points" -lt 10000 ]; then
      continue
    fi
    grib_set -r -s packingType=$packing "$base" "$out/$name.$packing.grib2"
  done
done
touch "$out/complete"
