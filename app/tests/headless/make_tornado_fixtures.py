#!/usr/bin/python3
"""Writes a tornado database CSV of a few hundred rows in the published column
layout (text fields quoted, unknown ratings as -9, rows without a track,
short rows) into the build tree, with the climatology report that Python's
own CSV reader and great-circle distance give for two points.

usage: make_tornado_fixtures.py OUTDIR [ignored...]

OUTDIR/tornadoes.csv  the database
OUTDIR/expected.json  {"points": [{"args": [...], "lines": [...]}, ...]}
"""
import csv
import io
import json
import math
import os
import random
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(20130520)

HEADER = ["om", "yr", "mo", "dy", "date", "time", "tz", "st", "stf", "stn", "mag", "inj", "fat", "loss",
          "closs", "slat", "slon", "elat", "elon", "len", "wid", "ns", "sn", "sg", "f1", "f2", "f3", "f4", "fc"]
STATES = [("OK", 40), ("TX", 48), ("KS", 20), ("AR", 5)]
POINTS = [(-97.49, 35.34), (-97.0, 35.0)]


def km(lat, lon, plat, plon):
    r = math.pi / 180
    a = math.sin((lat - plat) * r / 2) ** 2 + math.cos(lat * r) * math.cos(plat * r) * math.sin((lon - plon) * r / 2) ** 2
    return 12742.0 * math.asin(math.sqrt(a))


def clear_of_edge(lat, lon):
    # Keep every end well away from the 40 km edge of both points, where the
    # last bit of two sine implementations could disagree.
    return all(abs(km(lat, lon, plat, plon) - 40.0) > 1e-6 for plon, plat in POINTS)


rows = []
for om in range(1, 361):
    year = rng.randint(1950, 2022)
    month, day = rng.randint(1, 12), rng.randint(1, 28)
    state, fips = rng.choice(STATES)
    mag = rng.choice([-9, 0, 0, 1, 1, 2, 2, 3, 4, 5])
    while True:
        slat, slon = round(rng.uniform(34.4, 36.3), 4), round(rng.uniform(-98.6, -96.0), 4)
        elat, elon = round(slat + rng.uniform(-0.2, 0.3), 4), round(slon + rng.uniform(-0.1, 0.5), 4)
        if clear_of_edge(slat, slon) and clear_of_edge(elat, elon):
            break
    kind = om % 17
    if kind == 3:
        elat, elon = 0.0, 0.0  # no end point recorded
    if kind == 5:
        slat, slon = 0.0, 0.0  # no track at all
    row = [om, year, month, day, f"{year:04}-{month:02}-{day:02}", f"{rng.randint(0, 23):02}:{rng.randint(0, 59):02}:00",
           3, state, fips, 0, mag, rng.randint(0, 20), rng.randint(0, 2), rng.randint(0, 7), 0.0,
           slat, slon, elat, elon, round(rng.uniform(0.1, 20), 2), rng.randint(10, 1500), 1, 1, 1,
           rng.randint(1, 200), 0, 0, 0, 0]
    if kind == 7:
        row = row[:18]  # cut short: not a usable row
    rows.append(row)

text = io.StringIO()
w = csv.writer(text, quoting=csv.QUOTE_NONNUMERIC, lineterminator="\n")
w.writerow(HEADER)
w.writerows(rows)
body = text.getvalue()
with open(os.path.join(out, "tornadoes.csv"), "w") as f:
    f.write(body)


def report(plon, plat):
    tracks = []
    for r in csv.reader(io.StringIO(body)):
        tracks.append(r)
    tracks = tracks[1:]
    usable = []
    for r in tracks:
        if len(r) < 19:
            continue
        slat, slon, elat, elon = float(r[15]), float(r[16]), float(r[17]), float(r[18])
        if slat == 0 and slon == 0:
            continue
        if elat == 0 and elon == 0:
            elat, elon = slat, slon
        mag = int(float(r[10]))
        usable.append((int(float(r[1])), mag if 0 <= mag <= 5 else None, slat, slon, elat, elon))
    near = [t for t in usable if km(t[2], t[3], plat, plon) <= 40.0 or km(t[4], t[5], plat, plon) <= 40.0]
    counts = [sum(1 for t in near if t[1] == m) for m in range(6)] + [sum(1 for t in near if t[1] is None)]
    lines = [f"Loaded {len(usable)} tornado tracks (1950\u20132022)",
             f"Within 25 mi of {plat:.3f},{plon:.3f}: {len(near)} tornadoes",
             "  " + " ".join(f"EF{m}:{counts[m]}" for m in range(6)) + f" Unk:{counts[6]}"]
    for t in near[:5]:
        label = f"EF{t[1]}" if t[1] is not None else "EF?"
        lines.append(f"  {t[0]} {label} @ {t[2]:.2f},{t[3]:.2f}")
    return lines


expected = {"points": [{"args": [repr(plon), repr(plat)], "lines": report(plon, plat)} for plon, plat in POINTS]}
with open(os.path.join(out, "expected.json"), "w") as f:
    json.dump(expected, f, ensure_ascii=False, indent=1)
