#!/usr/bin/python3
"""Writes the HDF5 layouts the reader's tests read, and what h5py itself reads
from them (and from the real ODIM files), into the build tree.

usage: make_fixtures.py OUTDIR [REAL_FILE...]

OUTDIR/expected.json maps each file name to
  groups:   {path: sorted member names}     (groups our reader can list)
  attrs:    {path: {name: number | text}}   (scalar or first element)
  datasets: {path: {dims, fill, raw}}       (raw: a little-endian float64 file of h5py's values)
"""
import ctypes
import json
import os
import subprocess
import sys

import h5py
import numpy as np

out = sys.argv[1]
real = sys.argv[2:]
os.makedirs(out, exist_ok=True)
expected = {}


def first(v):
    if isinstance(v, np.ndarray):
        v = v.flat[0]
    if isinstance(v, bytes):
        return v.decode("utf-8", "replace").rstrip("\0 ")
    if isinstance(v, str):
        return v.rstrip("\0 ")
    return float(v)


def record(name, groups=(), attrs=(), datasets=(), path=None):
    """What h5py reads back from the named file, for the paths given."""
    entry = {"groups": {}, "attrs": {}, "datasets": {}}
    with h5py.File(path or os.path.join(out, name), "r") as f:
        for g in groups:
            entry["groups"][g] = sorted(f[g].keys() if g else f.keys())
        for a in attrs:
            obj = f[a] if a else f
            entry["attrs"][a] = {k: first(v) for k, v in obj.attrs.items()}
        for d in datasets:
            ds = f[d]
            raw = f"{name}.{d.replace('/', '.')}.f64"
            np.asarray(ds[()], dtype="<f8").tofile(os.path.join(out, raw))
            fill = ds.fillvalue
            entry["datasets"][d] = {
                "dims": list(ds.shape),
                "fill": None if fill is None else float(fill),
                "raw": raw,
            }
    expected[name] = entry


def common_content(f, many_members):
    """Attributes of every kind, chunked and contiguous datasets."""
    f.attrs["fixed"] = np.bytes_("ODIM_H5/V2_3")
    f.attrs["padded"] = np.array(b"abc  \0\0", dtype="S8")
    f.attrs["only_nuls"] = np.array(b"\0\0\0\0", dtype="S4")
    f.attrs["vlen"] = "variable length text"
    f.attrs["i8"] = np.int8(-5)
    f.attrs["u16"] = np.uint16(65535)
    f.attrs["i32"] = np.int32(-123456)
    f.attrs["u64max"] = np.uint64(2**64 - 1)
    f.attrs["f32"] = np.float32(0.1)
    f.attrs["f64"] = np.float64(-327.68)
    f.attrs["array360"] = np.arange(360, dtype="<f8") + 7
    f.attrs["be_int"] = np.array(7, dtype=">i4")
    g = f.create_group("dataset1/data1")
    what = f.create_group("dataset1/data1/what")
    what.attrs["quantity"] = np.bytes_("DBZH")
    what.attrs["gain"] = 0.5
    # 2-D, shuffle + gzip + Fletcher32, partial edge chunks on both axes.
    data = (np.arange(37 * 53, dtype="<u2") * 7919) % 65521
    g.create_dataset("data", data=data.reshape(37, 53), chunks=(8, 16), compression="gzip",
                     shuffle=True, fletcher32=True)
    # Contiguous with packing attributes and a fill value.
    packed = np.array([65535, 100, 0, 3, 65535, 7], dtype="<u2")
    p = f.create_dataset("packed", data=packed)
    p.attrs["scale_factor"] = 0.5
    p.attrs["add_offset"] = -32.0
    p.attrs["_FillValue"] = np.uint16(65535)
    f.create_dataset("f32_1d", data=np.linspace(-1, 1, 1000, dtype="<f4"), chunks=(64,),
                     compression="gzip")
    f.create_dataset("i8_3d", data=(np.arange(5 * 6 * 7) - 100).astype("<i1").reshape(5, 6, 7),
                     chunks=(2, 4, 3))
    f.create_dataset("scalar", data=np.float64(42.5))
    f.create_dataset("empty", shape=(0, 4), dtype="<f4", maxshape=(None, 4), chunks=(1, 4))
    m = f.create_group("many")
    for i in range(many_members):
        m.create_group(f"member{i:03d}")


# Superblock 0, version 1 headers, symbol-table groups, version 1 chunk B-trees.
with h5py.File(os.path.join(out, "earliest.h5"), "w", libver="earliest") as f:
    common_content(f, 40)
record("earliest.h5", groups=["", "dataset1", "dataset1/data1", "many"],
       attrs=["", "dataset1/data1/what"],
       datasets=["dataset1/data1/data", "packed", "f32_1d", "i8_3d", "scalar", "empty"])

# Small B-tree splitting factors: multi-level group and chunk trees.
fcpl = h5py.h5p.create(h5py.h5p.FILE_CREATE)
# h5py does not wrap these two; it uses the system's libhdf5, already loaded.
hdf5 = ctypes.CDLL("libhdf5_serial.so.103")
assert hdf5.H5Pset_sym_k(ctypes.c_int64(fcpl.id), ctypes.c_uint(2), ctypes.c_uint(2)) >= 0
assert hdf5.H5Pset_istore_k(ctypes.c_int64(fcpl.id), ctypes.c_uint(2)) >= 0
fapl = h5py.h5p.create(h5py.h5p.FILE_ACCESS)
fapl.set_libver_bounds(h5py.h5f.LIBVER_EARLIEST, h5py.h5f.LIBVER_LATEST)
fid = h5py.h5f.create(os.path.join(out, "small_k.h5").encode(), h5py.h5f.ACC_TRUNC, fcpl=fcpl, fapl=fapl)
with h5py.File(fid) as f:
    common_content(f, 60)
    f.create_dataset("many_chunks", data=np.arange(40 * 40, dtype="<i4").reshape(40, 40), chunks=(3, 5),
                     compression="gzip")
record("small_k.h5", groups=["", "dataset1", "many"], attrs=["", "dataset1/data1/what"],
       datasets=["dataset1/data1/data", "many_chunks", "i8_3d"])

# Superblock 2, OHDR headers; more than 8 links makes dense groups, more than
# 8 attributes dense attribute storage. Tracked creation order gives the
# 6-byte message headers.
with h5py.File(os.path.join(out, "v108.h5"), "w", libver=("v108", "v108")) as f:
    common_content(f, 40)
    for i in range(12):
        f.attrs[f"extra{i:02d}"] = np.float64(i) / 4
    t = f.create_group("tracked", track_order=True)
    for i in range(10):
        t.create_group(f"t{i}")
        t.attrs[f"a{i}"] = np.int32(i * 3)
    f.create_group("compact").create_group("inner")
    long_name = "n" * 1024
    f.create_group("names").create_group(long_name)
    for i in range(9):
        f["names"].create_group(f"g{i}")
record("v108.h5", groups=["", "many", "tracked", "names"], attrs=["", "tracked"],
       datasets=["packed", "f32_1d"])

# Absent chunks read as the fill value; a chunk written raw with its deflate
# filter marked as skipped.
with h5py.File(os.path.join(out, "fill.h5"), "w", libver="earliest") as f:
    d = f.create_dataset("sparse", shape=(10, 10), dtype="<i2", chunks=(4, 4), fillvalue=-1)
    d[0:4, 0:4] = np.arange(16, dtype="<i2").reshape(4, 4)
    d[8:10, 8:10] = 5
    z = f.create_dataset("zero_fill", shape=(6,), dtype="<u1", chunks=(3,))
    z[0:3] = [1, 2, 3]
    m = f.create_dataset("masked", shape=(4, 4), dtype="<u1", chunks=(2, 4), compression="gzip")
    m[0:2, :] = 9
    m.id.write_direct_chunk((2, 0), np.arange(8, dtype="u1").tobytes(), filter_mask=1)
    f.create_dataset("defined", data=np.array([3, -1, 4], dtype="<i4"), fillvalue=-1)
record("fill.h5", datasets=["sparse", "zero_fill", "masked", "defined"])

# Narrow addresses and lengths, as older writers made them: symbol-table
# groups under superblock 0, dense groups and attributes under superblock 2.
def narrow(name, offsets, lengths, low, many_members, dense):
    fcpl = h5py.h5p.create(h5py.h5p.FILE_CREATE)
    fcpl.set_sizes(offsets, lengths)
    fapl = h5py.h5p.create(h5py.h5p.FILE_ACCESS)
    fapl.set_libver_bounds(low, h5py.h5f.LIBVER_LATEST)
    fid = h5py.h5f.create(os.path.join(out, name).encode(), h5py.h5f.ACC_TRUNC, fcpl=fcpl, fapl=fapl)
    with h5py.File(fid) as f:
        common_content(f, many_members)
        if dense:
            for i in range(12):
                f.attrs[f"extra{i:02d}"] = np.float64(i) / 4
            for i in range(3):  # past eight links the root group is dense too
                f.create_group(f"extra{i}")


narrow("offsets4.h5", 4, 4, h5py.h5f.LIBVER_EARLIEST, 40, False)
narrow("offsets2.h5", 2, 2, h5py.h5f.LIBVER_EARLIEST, 10, False)
narrow("offsets4_v2.h5", 4, 8, h5py.h5f.LIBVER_V18, 40, True)
narrow("offsets2_v2.h5", 2, 4, h5py.h5f.LIBVER_V18, 12, True)
for name in ("offsets4.h5", "offsets2.h5"):
    record(name, groups=["", "dataset1", "dataset1/data1", "many"], attrs=["", "dataset1/data1/what"],
           datasets=["dataset1/data1/data", "packed", "f32_1d", "i8_3d", "scalar", "empty"])
# Groups of fewer than nine links keep them in their headers, which the reader refuses.
for name in ("offsets4_v2.h5", "offsets2_v2.h5"):
    record(name, groups=["", "many"], attrs=[""], datasets=["packed", "f32_1d", "i8_3d", "scalar", "empty"])

# Layouts the reader refuses.
with h5py.File(os.path.join(out, "latest.h5"), "w", libver="latest") as f:
    f.create_dataset("data", data=np.arange(100, dtype="<u1").reshape(10, 10), chunks=(5, 5))
    for i in range(10):
        f.create_group(f"g{i}")
with h5py.File(os.path.join(out, "userblock.h5"), "w", userblock_size=512) as f:
    f.create_group("g")
with h5py.File(os.path.join(out, "bigendian.h5"), "w", libver="earliest") as f:
    f.create_dataset("data", data=np.arange(10, dtype=">i2"))
with h5py.File(os.path.join(out, "compact_root.h5"), "w", libver=("v108", "v108")) as f:
    f.create_group("only")
with h5py.File(os.path.join(out, "filters_src.h5"), "w", libver="earliest") as f:
    f.create_dataset("data", data=np.arange(4000, dtype="<i4"), chunks=(500,))
    f.create_dataset("scaleoffset", data=np.arange(400, dtype="<i4"), chunks=(100,), scaleoffset=0)
    f.create_dataset("contiguous", data=np.arange(10, dtype="<i4"))
szip = os.path.join(out, "szip.h5")
subprocess.run(["h5repack", "-f", "data:SZIP=8,NN", os.path.join(out, "filters_src.h5"), szip], check=True)
record("szip.h5", datasets=["contiguous"])

# The real files, as h5py reads them.
for path in real:
    if not os.path.exists(path):
        continue
    name = os.path.basename(path)
    with h5py.File(path, "r") as f:
        groups, attrs, datasets = [""], ["", "what", "where"], []
        def visit(p, obj):
            if isinstance(obj, h5py.Group):
                groups.append(p)
                if p.rsplit("/", 1)[-1] in ("what", "where", "how"):
                    attrs.append(p)
            else:
                datasets.append(p)
                attrs.append(p)
        f.visititems(visit)
    record(name, groups=groups, attrs=sorted(set(attrs)), datasets=datasets, path=path)

with open(os.path.join(out, "expected.json"), "w") as fp:
    json.dump(expected, fp, indent=1, sort_keys=True)
