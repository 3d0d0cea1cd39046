#!/usr/bin/python3
"""Writes the sweep files that the German radar volume tests serve: copies of
the real single-sweep ODIM_H5 files with their nominal time, elevation angle
or sweeps changed by h5py, into the build tree.

usage: make_dwd_fixtures.py OUTDIR [REAL_FILE...]

OUTDIR/expected.json maps each file name to what h5py reads back from it:
  time ("YYYYMMDDHHMMSS" of what/date and what/time), elangle of dataset1,
  nrays of dataset1, datasets (how many), source (the real file it came from).
"""
import json
import os
import shutil
import sys

import h5py
import numpy as np

out = sys.argv[1]
real = {os.path.basename(p): p for p in sys.argv[2:]}
os.makedirs(out, exist_ok=True)
A = "T_PAZA63_C_LFPW_20230420065041.h5"  # 8.0 degrees, 06:50:41
B = "T_PAZB63_C_LFPW_20230420065125.h5"  # 3.6 degrees, 06:51:25
expected = {}


def variant(name, source, time=None, elangle=None, extra_sweep_from=None):
    path = os.path.join(out, name)
    shutil.copyfile(real[source], path)
    with h5py.File(path, "r+") as f:
        if time is not None:
            f["what"].attrs["date"] = np.bytes_(time[:8])
            f["what"].attrs["time"] = np.bytes_(time[8:])
        if elangle is not None:
            f["dataset1/where"].attrs["elangle"] = float(elangle)
        if extra_sweep_from is not None:
            with h5py.File(real[extra_sweep_from], "r") as g:
                g.copy("dataset1", f, name="dataset2")
    record(name, source)


def record(name, source):
    with h5py.File(os.path.join(out, name), "r") as f:
        what = f["what"].attrs
        expected[name] = {
            "time": what["date"].decode() + what["time"].decode(),
            "elangle": float(f["dataset1/where"].attrs["elangle"]),
            "nrays": int(f["dataset1/where"].attrs["nrays"]),
            "datasets": sum(1 for k in f if k.startswith("dataset")),
            "source": source,
        }


if A in real and B in real:
    # Ten sweeps of one five-minute scan, angles apart from the two real ones.
    for i, (angle, time) in enumerate([(0.5, "20230420065003"), (1.5, "20230420065014"),
                                       (2.5, "20230420065022"), (4.5, "20230420065133"),
                                       (5.5, "20230420065202"), (12.0, "20230420065231"),
                                       (17.0, "20230420065250"), (25.0, "20230420065318")]):
        variant(f"angle_{i}.h5", A if i % 2 else B, time=time, elangle=angle)
    # The first real sweep's angle, later in the same scan.
    variant("same_angle.h5", A, time="20230420065344", elangle=3.6)
    # A sweep of the scan before, still on the server under its LATEST name.
    variant("previous_scan.h5", B, time="20230420064958", elangle=0.8)
    # A file of two sweeps: only its first one counts.
    variant("two_sweeps.h5", A, time="20230420065301", elangle=9.0, extra_sweep_from=B)
    for name in (A, B):
        shutil.copyfile(real[name], os.path.join(out, name))
        record(name, name)

with open(os.path.join(out, "expected.json"), "w") as fp:
    json.dump(expected, fp, indent=1, sort_keys=True)
