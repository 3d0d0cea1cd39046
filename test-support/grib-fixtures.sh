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
  case "$base" in *.grib2) ;; *) continue ;; esac
  name=$(basename "$base" .grib2)
  [ "$name" = ccsds_forms ] || [ "$name" = echo ] && continue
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
# The radar echo, whose values are written in tenths, repacked into CCSDS at
# a new width in one call: the tools write streams that neither decoder reads.
for base in "$@"; do
  [ "$(basename "$base" .grib2)" = echo ] || continue
  for bits in 4 12; do
    grib_set -r -s packingType=grid_ccsds,bitsPerValue=$bits "$base" "$out/echo.grid_ccsds_damaged_${bits}bit.grib2"
  done
done
# The CCSDS forms field at widths 1 to N under each set of coding parameters
# (block size, reference sample interval, option flags, N): the tools' own
# choice, short and long blocks and intervals, no preprocessing, signed
# samples, and the restricted identifiers of the narrow widths (the tools
# refuse them at 5 to 8 bits). Padded intervals do not repack at any width.
# The forms are packed side by side: the runs are many and short.
for base in "$@"; do
  [ "$(basename "$base" .grib2)" = ccsds_forms ] || continue
  pids=()
  for form in 32:128:14:32 8:4:14:32 64:4096:14:32 16:128:6:32 32:128:15:32 16:32:30:4; do
    (
      IFS=: read -r block rsi flags widest <<<"$form"
      packed="$out/ccsds_forms_j${block}_r${rsi}_f${flags}"
      grib_set -r -s packingType=grid_ccsds,ccsdsBlockSize=$block,ccsdsRsi=$rsi,ccsdsFlags=$flags "$base" "$packed.grib2"
      for bits in $(seq 1 "$widest"); do
        grib_set -r -s bitsPerValue=$bits "$packed.grib2" "${packed}_${bits}bit.grib2"
      done
    ) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
done
# Grids for the coordinate tests, from the tools' own samples and the shared
# Lambert and polar stereographic files, each into grids/<name>.grib2|grib1.
grids="$out/grids"
mkdir -p "$grids"
# Codes no table defines, each set into one octet of a real field by the
# tools (in the loop over the shared files below): missing value management
# of complex packing with and without spatial differencing, the order of
# spatial differencing, the shape of the earth.
codes="$out/codes"
mkdir -p "$codes"
samples=$(codes_info -s)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Mercator has no sample: the lat/lon one takes its template number. Its
# cells are square, as the reference steps rows by Di, and it scans north-
# and eastward whatever the scanning mode says.
grib_set -s gridDefinitionTemplateNumber=10 "$samples/regular_ll_sfc_grib2.tmpl" "$tmp/merc.grib2"
merc=Ni=16,Nj=31,latitudeOfFirstGridPointInDegrees=10,longitudeOfFirstGridPointInDegrees=280,LaDInDegrees=20,DiInMetres=50000,DjInMetres=50000,latitudeOfLastGridPointInDegrees=20,longitudeOfLastGridPointInDegrees=290
grib_set -s "$merc,scanningMode=64" "$tmp/merc.grib2" "$grids/mercator.grib2"
grib_set -s "$merc,scanningMode=64,latitudeOfFirstGridPointInDegrees=-40,LaDInDegrees=-30" "$tmp/merc.grib2" "$grids/mercator_south.grib2"
grib_set -s "$merc,scanningMode=64,shapeOfTheEarth=5" "$tmp/merc.grib2" "$grids/mercator_wgs84.grib2"
grib_set -s edition=1 "$grids/mercator.grib2" "$grids/mercator.grib1"
ps="$samples/polar_stereographic_sfc_grib2.tmpl"
cp "$ps" "$grids/polar_north.grib2"
grib_set -s projectionCentreFlag=128,latitudeOfFirstGridPointInDegrees=-30,longitudeOfFirstGridPointInDegrees=100,LaDInDegrees=-60,orientationOfTheGridInDegrees=30 "$ps" "$grids/polar_south.grib2"
cp "$samples/polar_stereographic_sfc_grib1.tmpl" "$grids/polar.grib1"
cp "$samples/rotated_ll_sfc_grib2.tmpl" "$grids/rotated.grib2"
grib_set -s latitudeOfSouthernPoleInDegrees=-36,longitudeOfSouthernPoleInDegrees=254,latitudeOfFirstGridPointInDegrees=-50.74345,longitudeOfFirstGridPointInDegrees=-57.992539,jScansPositively=1,iDirectionIncrementInDegrees=0.121833,jDirectionIncrementInDegrees=0.121833,latitudeOfLastGridPointInDegrees=-47.08846,longitudeOfLastGridPointInDegrees=-56.165044 "$samples/rotated_ll_sfc_grib2.tmpl" "$grids/rotated_centred.grib2"
cp "$samples/rotated_ll_sfc_grib1.tmpl" "$grids/rotated.grib1"
# Rotated grids turned about their new pole by 90 degrees, in both editions,
# and the turn's equal without one: the pole of the centred form's grid with
# its rotated longitudes moved on by 30 degrees, beside the same grid turned by 30.
for ed in 1 2; do
  grib_set -s angleOfRotationInDegrees=90 "$samples/rotated_ll_sfc_grib$ed.tmpl" "$grids/rotated_turned.grib$ed"
done
turned=latitudeOfSouthernPoleInDegrees=-36,longitudeOfSouthernPoleInDegrees=254,latitudeOfFirstGridPointInDegrees=-10,latitudeOfLastGridPointInDegrees=-40,iDirectionIncrementInDegrees=1,jDirectionIncrementInDegrees=1
grib_set -s "$turned,angleOfRotationInDegrees=30,longitudeOfFirstGridPointInDegrees=-50,longitudeOfLastGridPointInDegrees=-35" "$samples/rotated_ll_sfc_grib2.tmpl" "$grids/rotated_turned30.grib2"
grib_set -s "$turned,longitudeOfFirstGridPointInDegrees=-20,longitudeOfLastGridPointInDegrees=-5" "$samples/rotated_ll_sfc_grib2.tmpl" "$grids/rotated_turned30_unturned.grib2"
cp "$samples/regular_gg_sfc_grib2.tmpl" "$grids/gaussian.grib2"
cp "$samples/regular_gg_sfc_grib1.tmpl" "$grids/gaussian.grib1"
cp "$samples/reduced_gg_pl_32_grib2.tmpl" "$grids/reduced_gaussian.grib2"
cp "$samples/reduced_gg_pl_32_grib1.tmpl" "$grids/reduced_gaussian.grib1"
grib_set -s gridType=rotated_gg "$samples/regular_gg_sfc_grib2.tmpl" "$grids/rotated_gaussian.grib2"
cp "$samples/reduced_rotated_gg_sfc_grib1.tmpl" "$grids/reduced_rotated_gaussian.grib1"
for base in "$@"; do
  case "$(basename "$base")" in
    eta.grb)
      # Edition 1 has no parameter for the field: it becomes temperature.
      grib_copy -w count=1 "$base" "$tmp/lambert.grib2"
      grib_set -r -s packingType=grid_simple,discipline=0,parameterCategory=0,parameterNumber=0 "$tmp/lambert.grib2" "$tmp/lambert_t.grib2"
      grib_set -s edition=1 "$tmp/lambert_t.grib2" "$grids/lambert.grib1" ;;
    ngm.grb)
      grib_copy -w count=1 "$base" "$tmp/polar.grib2"
      grib_set -s edition=1 "$tmp/polar.grib2" "$grids/polar_ngm.grib1" ;;
    flux.grb)
      # Its surface pressure as edition 1 on a rotated Gaussian grid, plain
      # and turned about its pole by 30 degrees; and three rows of the grid,
      # at its Gaussian latitudes as the reference gives them, as template
      # 3.1 grids of one row, whose points the reference turns to geographic
      # ones (its Gaussian iterator leaves them in the rotated frame).
      grib_copy -w count=2 "$base" "$tmp/flux.grib2"
      grib_set -r -s packingType=grid_simple "$tmp/flux.grib2" "$tmp/flux_simple.grib2"
      grib_set -s edition=1 "$tmp/flux_simple.grib2" "$tmp/flux.grib1"
      pole=latitudeOfSouthernPoleInDegrees=-35,longitudeOfSouthernPoleInDegrees=15
      grib_set -s "gridType=rotated_gg,$pole" "$tmp/flux.grib1" "$grids/rotated_gaussian.grib1"
      grib_set -s angleOfRotationInDegrees=30 "$grids/rotated_gaussian.grib1" "$grids/rotated_gaussian_turned30.grib1"
      read -r ni lo2 di < <(grib_get -p Ni,longitudeOfLastGridPointInDegrees,iDirectionIncrementInDegrees \
        "$grids/rotated_gaussian.grib1")
      printf 'set Ni = %s;\nset Nj = 1;\nset values = { %s };\nwrite "%s";\n' "$ni" \
        "$(seq -s, 1 "$ni")" "$tmp/row.grib2" >"$tmp/row.rules"
      grib_filter "$tmp/row.rules" "$samples/rotated_ll_sfc_grib2.tmpl"
      for row in 0 47 93; do
        lat=$(grib_get_data -L "%.6f %.6f" "$grids/rotated_gaussian.grib1" |
          awk -v k=$((row * ni + 2)) 'NR == k { print $1 }')
        grib_set -s "$pole,latitudeOfFirstGridPointInDegrees=$lat,latitudeOfLastGridPointInDegrees=$lat,longitudeOfFirstGridPointInDegrees=0,longitudeOfLastGridPointInDegrees=$lo2,iDirectionIncrementInDegrees=$di" \
          "$tmp/row.grib2" "$grids/rotated_gaussian_row$row.grib2"
      done ;;
    no-radius-shapeOfEarth-7.grb2)
      # The same values said to run in alternate rows, or by columns: the
      # tools keep the stored order and change only the scanning flags.
      grib_copy -w count=1 "$base" "$grids/lambert.grib2"
      grib_set -s alternativeRowScanning=1 "$grids/lambert.grib2" "$grids/lambert_alternate.grib2"
      grib_set -s jPointsAreConsecutive=1 "$grids/lambert.grib2" "$grids/lambert_by_column.grib2"
      for shape in 34 255; do
        grib_set -s shapeOfTheEarth=$shape "$grids/lambert.grib2" "$codes/lambert_earth_$shape.grib2"
      done ;;
    dspr.temp.bin)
      grib_copy -w count=1 "$base" "$tmp/spatial.grib2"
      grib_set -s missingValueManagementUsed=34 "$tmp/spatial.grib2" "$codes/spatial_management_34.grib2"
      for order in 0 3; do
        grib_set -s orderOfSpatialDifferencing=$order "$tmp/spatial.grib2" "$codes/spatial_order_$order.grib2"
      done ;;
    regular_latlon_surface.grib2)
      for m in 3 34 255; do
        grib_set -s missingValueManagementUsed=$m "$out/regular_latlon_surface.grid_complex.grib2" \
          "$codes/complex_management_$m.grib2"
      done ;;
  esac
done
touch "$out/complete"
