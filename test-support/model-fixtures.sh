#!/usr/bin/env bash
# Regional-model fixtures from a real Lambert conformal GRIB2 file (the NAM
# 212 grid of ../shared/data/grib/eta.grb): records split one field a message
# and renamed to the variables the model files carry, concatenated into one
# file per model, each with the short inventory its bucket keeps beside it
# (".idx", one line per record: number, offset, date, variable, level,
# forecast) and the reference tools' values of every record.
# Usage: model-fixtures.sh OUT_DIR ETA.grb
set -euo pipefail
out=$1
eta=$2
work=$out/work
mkdir -p "$work"

pick() {  # NAME WHERE [SET [SET2]]: the second set runs after the first has taken
  grib_copy -w "$2" "$eta" "$work/$1.src"
  cp "$work/$1.src" "$work/$1.grb"
  for set in "${3:-}" "${4:-}"; do
    [ -n "$set" ] || continue
    grib_set -s "$set" "$work/$1.grb" "$work/$1.tmp"
    mv "$work/$1.tmp" "$work/$1.grb"
  done
}

# HRRR surface file
pick refc shortName=2t discipline=0,parameterCategory=16,parameterNumber=196,typeOfFirstFixedSurface=10,offsetValuesBy=-273.15
pick mslma shortName=prmsl parameterNumber=198
pick tmp2m shortName=2t
pick cape shortName=cape,typeOfLevel=surface
pick hlcy3 shortName=hlcy,level=3000
pick hlcy1 shortName=hlcy,level=1000
pick ugrd10 shortName=10u
pick vgrd10 shortName=10v
pick mxuphl shortName=cape,typeOfLevel=surface \
  parameterNumber=199,typeOfFirstFixedSurface=103,typeOfSecondFixedSurface=103,scaleValuesBy=0.1 \
  scaleFactorOfFirstFixedSurface=0,scaledValueOfFirstFixedSurface=5000,scaleFactorOfSecondFixedSurface=0,scaledValueOfSecondFixedSurface=2000
# The model files' grids are 3 km apart, as the regional models' are: the same
# 93 x 65 points and projection, placed over Arizona and New Mexico at 3 km
# (west of the orientation meridian, where grid and earth axes differ).
dense() {
  for rec in "$@"; do
    grib_set -s latitudeOfFirstGridPoint=34000000,longitudeOfFirstGridPoint=245000000,Dx=3000000,Dy=3000000 \
      "$work/$rec.grb" "$work/$rec.tmp"
    mv "$work/$rec.tmp" "$work/$rec.grb"
  done
}
dense refc mslma tmp2m cape hlcy3 hlcy1 ugrd10 vgrd10 mxuphl
cat "$work"/{refc,mslma,tmp2m,cape,hlcy3,hlcy1,ugrd10,vgrd10,mxuphl}.grb > "$out/hrrr.grib2"

# A file whose 2 m temperature is the 500 mb height brought to the kelvins
# of a mild day (261 to 297 K), at a hundredth of a kelvin: a field smooth
# enough at 3 km that its 5-degree contours stand well apart and finely
# enough kept that a level falls between two points where their values put
# it. It stands between the forecast radar and the sea-level pressure, so
# its bytes are a range within the file.
pick contourtmp shortName=gh,level=500 changeDecimalPrecision=2 \
  parameterCategory=0,parameterNumber=0,typeOfFirstFixedSurface=103,scaleFactorOfFirstFixedSurface=0,scaledValueOfFirstFixedSurface=2,scaleValuesBy=0.04,offsetValuesBy=60
dense contourtmp
cat "$work"/{refc,contourtmp,mslma}.grb > "$out/hrrr-contours.grib2"

# RAP file: the same storm-environment records, weaker by a tenth
pick rapcape shortName=cape,typeOfLevel=surface scaleValuesBy=0.9
pick raphlcy3 shortName=hlcy,level=3000 scaleValuesBy=0.9
dense rapcape raphlcy3
cat "$work"/{rapcape,raphlcy3}.grb > "$out/rap.grib2"

# Snowfall analysis: a non-negative accumulation on the same Lambert grid
pick snow shortName=tp
cp "$work/snow.grb" "$out/snowfall.grib2"

inventory() {  # FILE > IDX
  bash "$(dirname "$0")/grib-inventory.sh" "$1"
}
inventory "$out/hrrr.grib2" > "$out/hrrr.grib2.idx"
inventory "$out/rap.grib2" > "$out/rap.grib2.idx"
inventory "$out/hrrr-contours.grib2" > "$out/hrrr-contours.grib2.idx"

# Reference values: latitude, longitude, value per point, in scanning order.
for rec in refc mslma tmp2m contourtmp cape hlcy3 ugrd10 vgrd10 mxuphl rapcape snow; do
  grib_get_data -L "%.9f %.9f" -F "%.10g" "$work/$rec.grb" > "$out/$rec.values.txt"
done
touch "$out/complete"
