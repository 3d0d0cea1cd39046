#!/usr/bin/env bash
# Real large fields for the GRIB benchmark, repacked by the reference tools.
# Usage: grib-bench-fixtures.sh OUT BASE.grib2...
# Each BASE becomes OUT/<name>.ccsds_<N>bit.grib2 for N = 1..16 (no bit map)
# and OUT/<name>.grid_jpeg.grib2. The width is set after the repack: set in
# the same call, the tools write the stream at the field's old width under
# the new one's header, which neither decoder reads.
set -euo pipefail
out=$1
shift
mkdir -p "$out"
for base in "$@"; do
  name=$(basename "$base")
  name=${name%%.*}
  grib_set -r -s packingType=grid_ccsds "$base" "$out/$name.ccsds.grib2"
  pids=()
  for bits in $(seq 1 16); do
    grib_set -r -s bitsPerValue=$bits "$out/$name.ccsds.grib2" "$out/$name.ccsds_${bits}bit.grib2" &
    pids+=($!)
  done
  grib_set -r -s packingType=grid_jpeg "$base" "$out/$name.grid_jpeg.grib2" &
  pids+=($!)
  for pid in "${pids[@]}"; do wait "$pid"; done
done
