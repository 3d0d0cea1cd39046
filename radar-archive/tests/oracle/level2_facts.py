#!/usr/bin/python3
"""Independent reading of Archive II volumes with Python's bz2 module, to
check the C++ decoder's results against. Prints the facts the tests assert:
site, coverage pattern, sweeps with their radial counts and moment geometry,
and raw codes at chosen positions.

usage: level2_facts.py VOLUME [SWEEP:RADIAL:MOMENT:GATE ...]
"""
import bz2
import gzip
import struct
import sys

NAMES = [b"REF", b"VEL", b"SW ", b"ZDR", b"PHI", b"RHO", b"CFP"]


def records(data):
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[24:28] == b"\0\0\0\0":
        return data[:24], [data[24:]]
    out, p = [], 24
    while p + 4 <= len(data):
        (n,) = struct.unpack(">i", data[p : p + 4])
        body = data[p + 4 : p + 4 + abs(n)]
        out.append(bz2.decompress(body) if body[:2] == b"BZ" else data[p : p + 4 + abs(n)])
        p += 4 + abs(n)
    return data[:24], out


def messages(rec):
    p = 0
    while p + 28 <= len(rec):
        size, mtype = struct.unpack(">H", rec[p + 12 : p + 14])[0], rec[p + 15]
        if mtype == 31:
            yield mtype, rec[p + 28 : p + 12 + 2 * size]
            p += 12 + 2 * size
        else:
            yield mtype, rec[p + 28 : p + 2432]
            p += 2432


def radial31(m):
    r = {"elev_num": m[22], "az": struct.unpack(">f", m[12:16])[0], "elev": struct.unpack(">f", m[24:28])[0],
         "status": m[21], "res": m[20], "moments": {}}
    count = struct.unpack(">H", m[30:32])[0]
    for i in range(count):
        (ptr,) = struct.unpack(">I", m[32 + 4 * i : 36 + 4 * i])
        kind, name = m[ptr : ptr + 1], m[ptr + 1 : ptr + 4]
        if kind == b"R" and name == b"VOL":
            r["site"] = struct.unpack(">ffhH", m[ptr + 8 : ptr + 20])
        if kind == b"D" and name in NAMES:
            gates, first, interval = struct.unpack(">HHH", m[ptr + 8 : ptr + 14])
            word = m[ptr + 19]
            scale, offset = struct.unpack(">ff", m[ptr + 20 : ptr + 28])
            raw = m[ptr + 28 : ptr + 28 + gates * word // 8]
            codes = list(raw) if word == 8 else list(struct.unpack(">%dH" % gates, raw))
            r["moments"][name.decode().strip()] = (gates, first, interval, word, scale, offset, codes)
    return r


def radial1(m):
    f = struct.unpack(">IHHHHHHHhhHHHHH", m[:32])
    ptrs = struct.unpack(">HHHH", m[36:44])
    r = {"elev_num": f[7] & 0xFF, "az": f[3] * 180 / 32768, "elev": f[6] * 180 / 32768, "status": f[5],
         "res": 2, "moments": {}}
    if f[12] and ptrs[0]:
        r["moments"]["REF"] = (f[12], abs(f[8]), f[10], 8, 2.0, 66.0, list(m[ptrs[0] : ptrs[0] + f[12]]))
    if f[13] and ptrs[1]:
        r["moments"]["VEL"] = (f[13], abs(f[9]), f[11], 8, 0, 129.0, list(m[ptrs[1] : ptrs[1] + f[13]]))
    if f[13] and ptrs[2]:
        r["moments"]["SW"] = (f[13], abs(f[9]), f[11], 8, 2.0, 129.0, list(m[ptrs[2] : ptrs[2] + f[13]]))
    return r


def main():
    header, recs = records(open(sys.argv[1], "rb").read())
    print("site", header[20:24])
    radials, vcp = [], None
    for rec in recs:
        for mtype, m in messages(rec):
            if mtype == 31:
                radials.append(radial31(m))
            elif mtype == 1:
                radials.append(radial1(m))
            elif mtype == 5 and vcp is None:
                number, ncuts = struct.unpack(">HH", m[4:8])
                cuts = [struct.unpack(">HBBB", m[22 + 46 * i : 27 + 46 * i]) for i in range(ncuts)]
                vcp = (number, m[8], m[10], [(c[0] * 180 / 32768, c[2], c[3]) for c in cuts])
    print("vcp", vcp)
    print("position", next((r["site"] for r in radials if "site" in r), None))
    sweeps = []
    for r in radials:
        if sweeps and sweeps[-1][0]["elev_num"] == r["elev_num"]:
            sweeps[-1].append(r)
        else:
            sweeps.append([r])
    print("radials", len(radials), "sweeps", len(sweeps))
    for i, s in enumerate(sweeps):
        geo = {k: v[:4] for k, v in s[0]["moments"].items()}
        print(i, "elev#", s[0]["elev_num"], "n", len(s), "res", s[0]["res"], "elev %.3f" % s[0]["elev"], geo)
    medians = []
    for s in sweeps:
        e = sorted(r["elev"] for r in s)
        n = len(e)
        medians.append(e[n // 2] if n % 2 else (e[n // 2 - 1] + e[n // 2]) / 2)
    tilts = []
    for a in sorted(medians):
        if not tilts or abs(a - tilts[-1]) >= 0.15:
            tilts.append(a)
    print("tilts", ["%.3f" % t for t in tilts])
    for q in sys.argv[2:]:
        si, ri, name, gate = q.split(":")
        r = sweeps[int(si)][int(ri)]
        mom = r["moments"][name]
        print(q, "az %.4f" % r["az"], "code", mom[6][int(gate)])


main()
