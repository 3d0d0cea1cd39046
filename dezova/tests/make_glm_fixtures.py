#!/usr/bin/python3
"""Writes GLM-L2-LCFA lightning files in the product's own layout (netCDF-4 on
HDF5: dimension scales, packed unsigned shorts, chunked and deflated flash
variables, product_time as seconds since 2000-01-01 12:00:00) into the build
tree, with what h5py and the netCDF packing rules make of them.

usage: make_glm_fixtures.py OUTDIR

OUTDIR/expected.json:
  files:  {name: [[lon, lat, energy_j, unix_ms], ...]}  flashes as h5py decodes them
  poll:   [key, ...]  the keys of the poll series, oldest first (files poll/NNN.nc)
"""
import calendar
import datetime
import json
import os
import sys

import h5py
import numpy as np

out = sys.argv[1]
os.makedirs(os.path.join(out, "poll"), exist_ok=True)
EPOCH = 946728000  # 2000-01-01T12:00:00Z

# The product's packing of the flash variables.
ENERGY_SCALE, ENERGY_OFFSET = np.float32(1.52597e-15), np.float32(2.8515e-16)
OFFSET_SCALE, OFFSET_OFFSET = np.float32(0.0003814756), np.float32(-5.0)
expected = {"files": {}, "poll": []}


def seconds_since_epoch(t):
    return calendar.timegm(t.timetuple()) - EPOCH


def packed(f, name, dim, values, scale, offset, units):
    """An unsigned short packed as the product packs it (fill 65535 = -1 signed)."""
    raw = np.array([65535 if v is None else round((v - offset) / scale) for v in values], dtype=np.uint16)
    d = f.create_dataset(name, data=raw.view(np.int16), chunks=(max(1, min(len(raw), 4096)),),
                         compression="gzip", compression_opts=1, shuffle=True)
    d.attrs.create("_FillValue", np.array([-1], dtype=np.int16))
    d.attrs.create("_Unsigned", np.bytes_("true"))
    d.attrs.create("scale_factor", np.array([scale], dtype=np.float32))
    d.attrs.create("add_offset", np.array([offset], dtype=np.float32))
    d.attrs.create("units", np.bytes_(units))
    d.dims[0].attach_scale(dim)
    return d


def unpack(f, name):
    d = f[name]
    raw = d[()].astype(np.int16).view(np.uint16).astype(np.float64)
    scale = float(d.attrs["scale_factor"][0])
    offset = float(d.attrs["add_offset"][0])
    return [None if r == 65535 else r * scale + offset for r in raw]


def write_glm(name, lats, lons, energies=None, offsets=None, product_time=0.0, platform="G19"):
    """energies / offsets / product_time of None leave the dataset out."""
    path = os.path.join(out, name)
    with h5py.File(path, "w", libver="earliest") as f:
        f.attrs.create("title", np.bytes_("GLM L2 Lightning Detections: Flash/Group/Event"))
        f.attrs.create("dataset_name", np.bytes_(os.path.basename(name)))
        f.attrs.create("platform_ID", np.bytes_(platform))
        f.attrs.create("Conventions", np.bytes_("CF-1.7"))
        n = max(len(lats), len(lons))
        flashes = f.create_dataset("number_of_flashes", data=np.arange(n, dtype=np.int32))
        flashes.make_scale("number_of_flashes")
        events = f.create_dataset("number_of_events", data=np.arange(3 * n, dtype=np.int32))
        events.make_scale("number_of_events")
        # The event level the product also carries; the flash reader never opens it.
        ev = f.create_dataset("event_energy", data=np.zeros(3 * n, dtype=np.int16), chunks=(max(1, 3 * n),),
                              compression="gzip", compression_opts=1)
        ev.dims[0].attach_scale(events)
        f.create_dataset("flash_id", data=np.arange(len(lats), dtype=np.int16)).dims[0].attach_scale(flashes)
        for var, values, units in (("flash_lat", lats, "degrees_north"), ("flash_lon", lons, "degrees_east")):
            d = f.create_dataset(var, data=np.array(values, dtype=np.float32), chunks=(max(1, min(len(values), 4096)),),
                                 compression="gzip", compression_opts=1, shuffle=True)
            d.attrs.create("_FillValue", np.array([-999.0], dtype=np.float32))
            d.attrs.create("units", np.bytes_(units))
            d.dims[0].attach_scale(flashes)
        if energies is not None:
            packed(f, "flash_energy", flashes, energies, ENERGY_SCALE, ENERGY_OFFSET, "J")
        if offsets is not None:
            packed(f, "flash_time_offset_of_first_event", flashes, offsets, OFFSET_SCALE, OFFSET_OFFSET, "seconds")
        if product_time is not None:
            p = f.create_dataset("product_time", data=np.float64(product_time))
            p.attrs.create("units", np.bytes_("seconds since 2000-01-01 12:00:00"))
            p.attrs.create("_FillValue", np.array([-999.0], dtype=np.float64))
    # What h5py reads back, with the netCDF rules (fill -> missing, unsigned, packing).
    with h5py.File(path, "r") as f:
        lat = [None if v == -999.0 else float(v) for v in f["flash_lat"][()]]
        lon = [None if v == -999.0 else float(v) for v in f["flash_lon"][()]]
        energy = unpack(f, "flash_energy") if "flash_energy" in f else []
        offset = unpack(f, "flash_time_offset_of_first_event") if "flash_time_offset_of_first_event" in f else []
        pt = float(f["product_time"][()]) if "product_time" in f else None
    if pt is None or pt == -999.0:
        return  # no reference time: the reader refuses the file
    rows = []
    t0 = (int(pt) + EPOCH) * 1000
    for i in range(min(len(lat), len(lon))):
        if lat[i] is None or lon[i] is None or abs(lat[i]) > 90 or abs(lon[i]) > 180:
            continue
        ms = int(offset[i] * 1000) if i < len(offset) and offset[i] is not None else 0
        e = energy[i] if i < len(energy) and energy[i] is not None else 0.0
        rows.append([lon[i], lat[i], e, t0 + ms])
    expected["files"][name] = rows


t_18 = seconds_since_epoch(datetime.datetime(2026, 12, 15, 18, 0, 0))

# A file as the product writes one: 40 flashes, energies across the whole
# unsigned range (packed values above 32767 included), offsets -5..20 s, one
# flash without a position and one without an energy.
lats = [25.0 + 0.5 * i for i in range(40)]
lons = [-120.0 + 1.1 * i for i in range(40)]
lats[7] = -999.0
energies = [ENERGY_OFFSET + ENERGY_SCALE * (1600 * i + 3) for i in range(40)]
energies[11] = None
offsets = [-5.0 + 0.6 * i for i in range(40)]
write_glm("product.nc", lats, lons, energies, offsets, t_18 + 0.75)

# The edge cases of the reader, one file each.
write_glm("bounds.nc", [90.0, 35.0, 90.0001, 0.0], [10.0, -180.0, 10.0, 180.0001], [1e-14] * 4, [0.0] * 4, t_18)
write_glm("lon-shorter.nc", [30.0, 31.0, 32.0], [-90.0, -91.0], None, None, t_18)
write_glm("no-energy-no-offset.nc", [30.0, 31.0], [-90.0, -91.0], None, None, 100.9)
write_glm("product-time-zero.nc", [30.0], [-90.0], None, [12.3456], 0.0)
write_glm("no-product-time.nc", [30.0], [-90.0], None, None, None)
write_glm("product-time-fill.nc", [30.0], [-90.0], None, None, -999.0)
write_glm("small-offsets.nc", [30.0, 30.5], [-90.0, -90.5], None, [-0.0005, 12.3456], t_18)
write_glm("no-lat.nc", [30.0], [-90.0], None, None, t_18)
with h5py.File(os.path.join(out, "no-lat.nc"), "a") as f:
    del f["flash_lat"]
del expected["files"]["no-lat.nc"]  # refused by the reader

# A busy 20-second file for the benchmark: 30,000 flashes over the CONUS.
rng = np.random.default_rng(38)
big_n = 30000
write_glm("busy.nc", list(rng.uniform(24.0, 50.0, big_n)), list(rng.uniform(-125.0, -66.0, big_n)),
          list(ENERGY_OFFSET + ENERGY_SCALE * rng.integers(0, 65535, big_n)), list(rng.uniform(-5.0, 19.0, big_n)),
          t_18)
expected["busy_flashes"] = len(expected["files"].pop("busy.nc"))

# A poll series: eight files 20 s apart from 18:00:00 on 2026-12-15 (day 349).
# File i holds i + 1 flashes; flash j lies at 35.41 + 0.1 j N, 97.49 W (one
# 0.05-degree column, row j) and begins 0.5 j s after the file's time.
for i in range(8):
    t = datetime.datetime(2026, 12, 15, 18, 0, 0) + datetime.timedelta(seconds=20 * i)
    stamp = lambda u: u.strftime("%Y%j%H%M%S") + "0"
    e = t + datetime.timedelta(seconds=20)
    key = "GLM-L2-LCFA/2026/349/18/OR_GLM-L2-LCFA_G19_s{}_e{}_c{}.nc".format(stamp(t), stamp(e), stamp(e))
    name = "poll/{:03}.nc".format(i)
    write_glm(name, [35.41 + 0.1 * j for j in range(i + 1)], [-97.49] * (i + 1),
              [ENERGY_OFFSET + ENERGY_SCALE * (1000 * j + 1000) for j in range(i + 1)],
              [0.5 * j for j in range(i + 1)], seconds_since_epoch(t))
    expected["poll"].append(key)

with open(os.path.join(out, "expected.json"), "w") as f:
    json.dump(expected, f)
