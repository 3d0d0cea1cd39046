#!/usr/bin/env bash
# Repacks GRIB2 fields with the reference tools into every packing the decoder
# reads. Usage: grib-fixtures.sh OUT_DIR BASE.grib2...
# Each BASE becomes OUT_DIR/<name>.<packing>.grib2, and some CCSDS fields
# also OUT_DIR/<name>.grid_ccsds_<N>bit.grib2. PNG packing of very small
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
# CCSDS at sample widths across 1..32, set after the repack (the tools refuse
# wide widths while the field is still simply packed).
for base in "$@"; do
  name=$(basename "$base" .grib2)
  case "$name" in
    field1000) widths="1 13" ;;
    regular_latlon_surface) widths="1 2 3 7 12 17 24 31 32" ;;
    *) continue ;;
  esac
  for bits in $widths; do
    grib_set -r -s bitsPerValue=$bits "$out/$name.grid_ccsds.grib2" "$out/$name.grid_ccsds_${bits}bit.grib2"
  done
done
touch "$out/complete"
