#!/usr/bin/env bash
# The short inventory a model bucket keeps beside each GRIB2 file (".idx", one
# line per record: number, offset, date, variable, level, forecast), made from
# the file itself by the reference tools.
# Usage: grib-inventory.sh FILE > FILE.idx
set -euo pipefail
grib_ls -p offset,dataDate,dataTime,discipline,parameterCategory,parameterNumber,typeOfFirstFixedSurface:i,scaleFactorOfFirstFixedSurface:i,scaledValueOfFirstFixedSurface:i,typeOfSecondFixedSurface:i,scaledValueOfSecondFixedSurface:i,forecastTime \
  "$1" | /usr/bin/python3 -c '
import sys
names = {(0,16,196): "REFC", (0,3,198): "MSLMA", (0,3,1): "PRMSL", (0,0,0): "TMP", (0,0,6): "DPT",
         (0,7,6): "CAPE", (0,7,8): "HLCY", (0,2,2): "UGRD", (0,2,3): "VGRD", (0,7,199): "MXUPHL",
         (0,1,8): "APCP", (0,3,0): "PRES", (0,3,5): "HGT", (0,1,3): "PWAT"}
def level(t1, f1, v1, t2, v2):
    if t1 == 1: return "surface"
    if t1 == 10: return "entire atmosphere"
    if t1 == 101: return "mean sea level"
    if t1 == 200: return "entire atmosphere (considered as a single layer)"
    if t1 == 103 and t2 == 103: return "%d-%d m above ground" % (v1, v2)
    if t1 == 103: return "%d m above ground" % v1
    if t1 == 100: return "%g mb" % (v1 / 100)
    return "level %d" % t1
n = 0
for line in sys.stdin:
    f = line.split()
    if len(f) != 12 or not f[0].isdigit(): continue
    n += 1
    off, date, time, d, c, p, t1, s1, v1, t2, v2, ft = f
    v = lambda s: int(s) if s.lstrip("-").isdigit() else 0
    print("%d:%s:d=%s%02d:%s:%s:%s hour fcst:" % (n, off, date, int(time) // 100,
          names.get((int(d), int(c), int(p)), "var%s_%s_%s" % (d, c, p)),
          level(v(t1), v(s1), v(v1), v(t2), v(v2)), ft))
'
