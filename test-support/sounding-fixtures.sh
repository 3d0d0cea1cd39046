#!/usr/bin/env bash
# Pressure-level fixtures from a real global GRIB2 file (the 2.5 degree
# forecast of ../shared/data/grib): temperature, dew point (made from the
# temperature by the reference tools, 6 K lower) and both wind components at
# the twelve sounding levels, level by level, after the surface pressure;
# with the file's inventory, the single-field files the global fetch reads,
# and the reference tools' nearest values at a few points.
# Usage: sounding-fixtures.sh OUT_DIR GFS.grib2
set -euo pipefail
out=$1
gfs=$2
work=$out/work
mkdir -p "$work"
here=$(dirname "$0")

grib_copy -w shortName=sp "$gfs" "$work/sp.grb"
parts=("$work/sp.grb")
for level in 1000 925 850 700 600 500 400 300 250 200 150 100; do
  for var in t u v; do
    grib_copy -w shortName=$var,typeOfLevel=isobaricInhPa,level=$level "$gfs" "$work/$var$level.grb"
  done
  # Simple packing for the made field: a repacked spatial-differencing record
  # is not what the model files hold.
  grib_set -r -s packingType=grid_simple "$work/t$level.grb" "$work/d$level.tmp"
  grib_set -s parameterNumber=6,offsetValuesBy=-6 "$work/d$level.tmp" "$work/d$level.grb"
  parts+=("$work/t$level.grb" "$work/d$level.grb" "$work/u$level.grb" "$work/v$level.grb")
done
cat "${parts[@]}" > "$out/prs.grib2"
bash "$here/grib-inventory.sh" "$out/prs.grib2" > "$out/prs.grib2.idx"

# Global fields: the five a global layer reads, one file of them with its inventory.
grib_copy -w shortName=prmsl "$gfs" "$work/prmsl.grb"
grib_copy -w shortName=gh,typeOfLevel=isobaricInhPa,level=500 "$gfs" "$work/gh500.grb"
grib_copy -w shortName=2t "$gfs" "$work/t2m.grb"
grib_copy -w shortName=10u "$gfs" "$work/u10.grb"
grib_copy -w shortName=pwat "$gfs" "$work/pwat.grb"
cat "$work"/{prmsl,gh500,t2m,u10,pwat}.grb > "$out/global.grib2"
bash "$here/grib-inventory.sh" "$out/global.grib2" > "$out/global.grib2.idx"

# The second model's sea-level pressure for the model-difference layer: the
# surface pressure record, which parts from the sea-level pressure by a
# fraction of a hectopascal over the oceans and by much over high ground; with
# the JSON-lines index an open-data server keeps beside its files, and the
# short inventory the stamping of run times follows.
cp "$work/sp.grb" "$out/second-msl.grib2"
printf '{"param": "msl", "levtype": "sfc", "_offset": 0, "_length": %s}\n' \
  "$(stat -c %s "$out/second-msl.grib2")" > "$out/second-msl.index"
bash "$here/grib-inventory.sh" "$out/second-msl.grib2" > "$out/second-msl.grib2.idx"

# Nearest values: LON LAT FILE-NAME VALUE per record and point (the last
# three are grid points: an ocean, a coast and high ground).
for point in "-97.5 35.3" "-105.0 39.7" "-30.0 40.0" "140.0 -35.0" "-130.0 37.5" "-122.5 37.5" "-105.0 40.0"; do
  set -- $point
  for part in "${parts[@]}" "$work"/{prmsl,gh500,t2m,u10,pwat}.grb; do
    printf '%s %s %s %s\n' "$1" "$2" "$(basename "$part" .grb)" \
      "$(grib_get -F '%.10g' -l "$2,$1,1" "$part" | tr -d ' ')"
  done
done > "$out/nearest.txt"
touch "$out/complete"
