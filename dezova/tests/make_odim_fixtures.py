#!/usr/bin/python3
"""Writes ODIM_H5 polar volumes for the ODIM reader's tests into the build
tree, and what h5py reads from them and from the real ODIM files.

usage: make_odim_fixtures.py OUTDIR [REAL_FILE...]

OUTDIR/expected.json maps each file name to
  source, date, time, lat, lon, height   (root what/where)
  datasets: {name: {nrays, nbins, elangle, rscale, rstart,
                    groups: {member: {quantity, values}}}}
where values names a little-endian float64 file of gain * stored + offset,
NaN where the stored value is undetect and +inf where it is nodata.
"""
import ctypes
import json
import os
import sys

import h5py
import numpy as np

out = sys.argv[1]
real = sys.argv[2:]
os.makedirs(out, exist_ok=True)
expected = {}
rng = np.random.default_rng(16131)


def text(v):
    return v.decode() if isinstance(v, bytes) else str(v)


def record(path):
    name = os.path.basename(path)
    entry = {"datasets": {}}
    with h5py.File(path, "r") as f:
        what, where = f["what"].attrs, f["where"].attrs
        entry["source"] = text(what["source"]) if "source" in what else None
        for k in ("date", "time"):
            entry[k] = text(what[k]) if k in what else None
        for k in ("lat", "lon", "height"):
            entry[k] = float(where[k]) if k in where else 0.0
        for ds in f:
            if not ds.startswith("dataset") or "where" not in f[ds]:
                continue
            w = f[ds]["where"].attrs
            e = {k: float(w[k]) if k in w else 0.0 for k in ("nrays", "nbins", "elangle", "rscale", "rstart")}
            e["groups"] = {}
            for m in f[ds]:
                g = f[ds][m]
                if not m.startswith("data") or "data" not in g or "what" not in g:
                    continue
                a = g["what"].attrs
                raw = g["data"][()].astype("<f8")
                phys = raw * float(a.get("gain", 1.0)) + float(a.get("offset", 0.0))
                for k, mark in (("undetect", np.nan), ("nodata", np.inf)):
                    if k in a:
                        phys[raw == float(a[k])] = mark
                dump = f"{name}.{ds}.{m}.f64"
                phys.tofile(os.path.join(out, dump))
                e["groups"][m] = {"quantity": text(a["quantity"]) if "quantity" in a else None,
                                  "values": dump}
            entry["datasets"][ds] = e
    expected[name] = entry


class Volume:
    """An ODIM_H5 file; `dense` makes every group keep its links in a fractal heap."""

    def __init__(self, name, libver="earliest", dense=False):
        self.name = name
        self.gcpl = None
        if not dense:
            self.f = h5py.File(os.path.join(out, name), "w", libver=libver)
            return
        # h5py does not wrap the link phase change; it uses the system's
        # libhdf5, already loaded. The file creation list governs the root group.
        hdf5 = ctypes.CDLL("libhdf5_serial.so.103")
        self.gcpl = h5py.h5p.create(h5py.h5p.GROUP_CREATE)
        fcpl = h5py.h5p.create(h5py.h5p.FILE_CREATE)
        for plist in (self.gcpl, fcpl):
            assert hdf5.H5Pset_link_phase_change(ctypes.c_int64(plist.id), ctypes.c_uint(0), ctypes.c_uint(0)) >= 0
        fapl = h5py.h5p.create(h5py.h5p.FILE_ACCESS)
        fapl.set_libver_bounds(h5py.h5f.LIBVER_V18, h5py.h5f.LIBVER_V18)
        fid = h5py.h5f.create(os.path.join(out, name).encode(), h5py.h5f.ACC_TRUNC, fcpl=fcpl, fapl=fapl)
        self.f = h5py.File(fid)

    def group(self, parent, name):
        if self.gcpl is None:
            return parent.create_group(name)
        h5py.h5g.create(parent.id, name.encode(), gcpl=self.gcpl)
        return parent[name]

    def root(self, obj="PVOL", date="20240115", time="123456",
             source="WMO:10000,RAD:AB1234,PLC:Town,NOD:abcde", lat=52.5, lon=13.4, height=80.7):
        self.f.attrs["Conventions"] = np.bytes_("ODIM_H5/V2_3")
        w = self.group(self.f, "what")
        for k, v in (("object", obj), ("date", date), ("time", time), ("source", source)):
            if v is not None:
                w.attrs[k] = np.bytes_(v)
        w.attrs["version"] = np.bytes_("H5rad 2.3")
        where = self.group(self.f, "where")
        where.attrs["lat"], where.attrs["lon"], where.attrs["height"] = lat, lon, height
        self.group(self.f, "how").attrs["system"] = np.bytes_("test")

    def dataset(self, name, nrays, nbins, elangle, rscale, rstart, startdate="20240115", starttime="123500"):
        d = self.group(self.f, name)
        w = self.group(d, "where")
        for k, v in (("nrays", nrays), ("nbins", nbins), ("elangle", elangle), ("rscale", rscale),
                     ("rstart", rstart)):
            if v is not None:
                w.attrs[k] = v
        what = self.group(d, "what")
        what.attrs["product"] = np.bytes_("SCAN")
        if startdate:
            what.attrs["startdate"] = np.bytes_(startdate)
        if starttime:
            what.attrs["starttime"] = np.bytes_(starttime)
        self.group(d, "how")
        return d

    def moment(self, d, name, quantity, raw, gain, offset, undetect=0.0, nodata=None, shuffle=False):
        g = self.group(d, name)
        w = self.group(g, "what")
        if quantity is not None:
            w.attrs["quantity"] = np.bytes_(quantity)
        w.attrs["gain"], w.attrs["offset"] = gain, offset
        if undetect is not None:
            w.attrs["undetect"] = float(undetect)
        if nodata is not None:
            w.attrs["nodata"] = float(nodata)
        chunks = (min(raw.shape[0], 90), raw.shape[1]) if raw.ndim == 2 else None
        g.create_dataset("data", data=raw, chunks=chunks, compression="gzip", shuffle=shuffle)

    def close(self):
        self.f.close()
        record(os.path.join(out, self.name))


def u8(rays, bins):
    return rng.integers(0, 256, size=(rays, bins), dtype=np.uint8)


def u16(rays, bins):
    return rng.integers(0, 65536, size=(rays, bins), dtype=np.uint16)


def full_volume(name, **kw):
    v = Volume(name, **kw)
    v.root()
    d1 = v.dataset("dataset1", 360, 100, 0.5, 250.0, 0.0)
    v.moment(d1, "data1", "TH", u8(360, 100), 0.5, -32.0, 0, 255)
    v.moment(d1, "data2", "DBZH", u8(360, 100), 0.5, -32.0, 0, 255)
    vel = u16(360, 100)
    vel[0, :3] = [32768, 0, 65535]
    v.moment(d1, "data3", "VRADH", vel, 0.01, -327.68, 0, 65535, shuffle=True)
    v.moment(d1, "data4", "PHIDP", u16(360, 100), 360 / 65534, -360 / 65534, 0, 65535, shuffle=True)
    v.moment(d1, "data5", "KDP", u16(360, 100), 0.01, -327.68, 0, 65535, shuffle=True)
    v.moment(d1, "data6", "RHOHV", u8(360, 100), 1 / 253, -1 / 253, 0, 255)
    v.moment(d1, "data7", "ZDR", u8(360, 100), 0.0625, -8.0, 0, 255)
    v.moment(d1, "data8", "WRADH", u8(360, 100), 0.0625, 0.0, 0, 255)
    v.moment(d1, "data9", "QIND", u8(360, 100), 1 / 255, 0.0)
    v.moment(d1, "data10", "DBZV", u8(360, 100), 0.5, -32.0, 0, 255)
    v.moment(d1, "data11", None, u8(360, 100), 1.0, 0.0)
    v.group(d1, "quality1")
    # 720 rays, no start date, a float moment that is skipped.
    d2 = v.dataset("dataset2", 720, 50, 1.5, 1000.0, 1.5, startdate=None)
    v.moment(d2, "data1", "DBZH", rng.random((720, 50), dtype=np.float32), 1.0, 0.0)
    v.moment(d2, "data2", "DBZH", u8(720, 50), 0.5, -32.0, 0, 255)
    v.dataset("dataset3", 0, 50, 2.5, 1000.0, 0.0)  # no rays: skipped
    d4 = v.dataset("dataset4", 360, 40, 3.5, 500.0, 0.0)
    v.moment(d4, "data1", "DBZH", u8(300, 40), 0.5, -32.0, 0, 255)  # too few values: dropped
    d10 = v.dataset("dataset10", 360, 20, 10.0, 70000.0, 0.0)
    v.moment(d10, "data1", "VRAD", u16(360, 20), 0.01, -327.68, 0, 65535)
    v.moment(d10, "data2", "DBZH", u8(360, 20), 0.5, -32.0, 0, 255)
    v.moment(d10, "data3", "DBZH", u8(360, 20), 0.0, -32.0, 0, 255)  # zero gain: skipped
    # Numbered the ODIM way or not at all.
    d7 = v.dataset("dataset07", 8, 5, 5.0, 100.0, 0.25)
    v.moment(d7, "data1", "DBZH", u8(8, 5), 0.5, -32.0, 0, 255)
    # Measured ray limits, the first ray across north.
    start = np.array([(355.0 + 45 * i) % 360 for i in range(8)])
    d7["how"].attrs["startazA"] = start
    d7["how"].attrs["stopazA"] = (start + 45) % 360
    d8 = v.dataset("dataset+8", 8, 5, 6.0, 100.0, 0.0)
    # One limit short of the rays: not used.
    d8["how"].attrs["startazA"] = np.arange(7) * 45.0
    d8["how"].attrs["stopazA"] = np.arange(7) * 45.0 + 45
    v.moment(d8, "data1", "ZDR", u8(8, 5), 0.0625, -8.0, 0, 255)
    for ignored in ("dataset-1", "dataset4294967296", "dataset1a", "dataset"):
        d = v.dataset(ignored, 4, 3, 9.0, 100.0, 0.0)
        v.moment(d, "data1", "DBZH", u8(4, 3), 0.5, -32.0, 0, 255)
    v.group(v.f, "datasetx")
    v.close()


full_volume("pvol_earliest.h5")
full_volume("pvol_dense.h5", libver=("v108", "v108"), dense=True)


# Three whole sweeps in symbol-table groups, left open for the caller.
def three_sweeps(name):
    v = Volume(name)
    v.root()
    for i, elangle in enumerate((0.5, 1.5, 2.5), start=1):
        d = v.dataset(f"dataset{i}", 360, 40, elangle, 250.0, 0.0)
        v.moment(d, "data1", "DBZH", u8(360, 40), 0.5, -32.0, 0, 255)
    return v


# The second sweep's reflectivity chunk overwritten with bytes that are no
# deflate stream: its dataset cannot be read (h5py fails on it too, so the
# file has no expected entry).
def corrupt_deflate(name):
    v = three_sweeps(name)
    data = v.f["dataset2/data1/data"]
    data.id.write_direct_chunk((0, 0), b"\x78\x9c" + bytes(range(7, 250)))
    v.f.close()


corrupt_deflate("pvol_corrupt_deflate.h5")
# Whole; the tests damage a link of its root group in its bytes (a name
# offset past the group's local heap).
three_sweeps("pvol_three.h5").close()


def small(name, obj="PVOL", date="20240115", time="123456", source="NOD:abcde", nrays=4):
    v = Volume(name)
    v.root(obj=obj, date=date, time=time, source=source)
    d = v.dataset("dataset1", nrays, 3, 0.5, 250.0, 0.0)
    v.moment(d, "data1", "DBZH", u8(4, 3), 0.5, -32.0, 0, 255)
    v.close()


small("scan.h5", obj="SCAN", source="RAD:AB1234")
small("azim.h5", obj="AZIM", source="NOD:fi")
small("lower.h5", obj="pvol")
small("no_object.h5", obj=None)
small("no_time.h5", time=None)
small("bad_date.h5", date="20240230")
small("blank_nod.h5", source="NOD:   ,RAD:xy")
small("no_source.h5", source=None)
small("no_sweeps.h5", nrays=0)

for path in real:
    if os.path.exists(path):
        record(path)

with open(os.path.join(out, "expected.json"), "w") as fp:
    json.dump(expected, fp, indent=1, sort_keys=True)
