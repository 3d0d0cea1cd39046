#!/usr/bin/python3
"""Writes the seeds of fuzz/corpus/ from the shared sample data.

Seeds cut from real data are named real-*: the replay test holds that they
still decode (other seeds exercise a refusal). Level II records are stored
decompressed and re-wrapped, since a mutation inside bzip2 data dies at its
checksum before the decoder sees it.
GRIB packings the sample files lack are made with ecCodes' grib_set.

    fuzz/make_seeds.py [DATA_DIR]     (default: ../shared/data beside the project)
"""
import bz2
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "..", "shared", "data")
corpus = os.path.join(root, "fuzz", "corpus")


def write(target, name, payload):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(payload)


def read(rel):
    with open(os.path.join(data, rel), "rb") as f:
        return f.read()


def parts(*chunks):
    """The multi-document input of fuzz/entries.hpp: length-prefixed parts."""
    return b"".join(struct.pack(">I", len(c)) + c for c in chunks)


# --- Level II ---------------------------------------------------------------

def ldm_records(area):
    """The length-prefixed records after a volume header, decompressed."""
    out, p = [], 0
    while p + 4 <= len(area):
        (n,) = struct.unpack(">i", area[p:p + 4])
        n = abs(n)
        body = area[p + 4:p + 4 + n]
        p += 4 + n
        out.append(bz2.decompress(body) if body[:2] == b"BZ" else body)
    return out


def messages(record):
    """(type, bytes) of each message slot of a decompressed record."""
    out, p = [], 0
    while p + 28 <= len(record):
        size, mtype = struct.unpack(">H", record[p + 12:p + 14])[0], record[p + 15]
        length = 12 + 2 * size if mtype == 31 else 2432
        out.append((mtype, record[p:p + length]))
        p += length
    return out


def wrap(msgs):
    # Without a length prefix: the decoder reads an uncompressed record's
    # bytes as messages from the first byte, as in a legacy volume.
    return b"".join(m for _, m in msgs)


def level2_pieces(rel, radials):
    raw = read(rel)
    header, records = raw[:24], ldm_records(raw[24:])
    meta = [m for m in messages(records[0]) if m[0] in (2, 5)]
    sweep = [m for m in messages(records[1]) if m[0] == 31][:radials]
    return header, wrap(meta), wrap(sweep)


header, meta, sweep = level2_pieces("level2/KLOT20220317_000842_V06", 3)
write("level2_volume", "real-klot-2022-three-radials", header + meta + sweep)
write("level2_chunks", "real-klot-2022-start-and-record", parts(header + meta, sweep))
header, meta, sweep = level2_pieces("level2/KLBB20160601_150025_V06", 2)
write("level2_volume", "real-klbb-2016-two-radials", header + meta + sweep)

# Legacy volumes: message-1 slots follow the header directly.
legacy = gzip.decompress(read("level2/KLOT19950413_132143.gz"))
write("level2_volume", "real-klot-1995-legacy", legacy[:24 + 4 * 2432])

# --- Level III ----------------------------------------------------------------

for name in ("JAX_NST_2021_04_11_19_37_00", "KBYX_NSS_2022_01_16_09_31", "sn.0011",
             "LOT_DAA_2021_05_08_03_40_29", "TBW_NHI_2021_04_19_19_02", "LOT_NMD_2021_06_21_04_22_17",
             "LOT_HHC_2021_01_31_11_06_30"):
    write("level3_product", "real-" + name.lower(), read("level3/" + name))
write("level3_storm_table", "real-tbw-2021-04-19",
      parts(read("level3/TBW_NST_2021_04_19_19_02"), read("level3/TBW_NSS_2021_04_19_19_02"),
            read("level3/TBW_NHI_2021_04_19_19_02")))
write("level3_storm_table", "real-lot-mesocyclone-only",
      parts(b"", b"", b"", read("level3/LOT_NMD_2021_06_21_04_22_17")))

# --- GRIB -----------------------------------------------------------------------

for name in ("regular_latlon_surface.grib1", "regular_latlon_surface.grib2", "scanning_mode.grib2",
             "scanning_mode_with_bitmap.grib2"):
    write("grib", "real-" + name, read("grib/" + name))
write("grib", "no-radius-shapeOfEarth-7.grb2", read("grib/no-radius-shapeOfEarth-7.grb2"))

def message(rel, where):
    """The first message of a sample file that matches a grib_ls condition."""
    listing = subprocess.run(["grib_ls", "-w", where, "-p", "offset,totalLength", "-F", "%.0f",
                              os.path.join(data, rel)], check=True, capture_output=True, text=True).stdout
    offset, length = (int(v) for v in listing.splitlines()[2].split())
    return read(rel)[offset:offset + length]


with tempfile.TemporaryDirectory() as tmp:
    def ecc(tool, *args):
        subprocess.run([tool, *args], check=True, stdout=subprocess.DEVNULL)

    # Small messages of the complex and JPEG 2000 packings in the samples.
    for rel, where, name in (
            ("grib/gfs.t12z.pgrbf120.2p5deg.grib2", "numberOfValues=2664", "complex-spatial"),
            ("grib/flux.grb", "packingType=grid_jpeg", "gaussian-jpeg2000")):
        # Gaussian grids have no projection here: that seed reaches the refusal.
        write("grib", ("" if "gaussian" in name else "real-") + name + ".grib2", message(rel, where))
    def repack(source, packing):
        out = os.path.join(tmp, packing)
        ecc("grib_set", "-r", "-s", "packingType=" + packing, source, out)
        with open(out, "rb") as f:
            write("grib", "real-" + packing.replace("_", "-") + ".grib2", f.read())

    for packing in ("grid_ccsds", "grid_complex", "grid_jpeg"):
        repack(os.path.join(data, "grib/regular_latlon_surface.grib2"), packing)
    # The tools pack PNG only for fields of 10,000 points or more.
    gfs = os.path.join(tmp, "gfs.grib2")
    with open(gfs, "wb") as f:
        f.write(message("grib/gfs.t12z.pgrbf120.2p5deg.grib2", "numberOfValues=10512"))
    repack(gfs, "grid_png")

# --- HDF5 and ODIM --------------------------------------------------------------

odim = read("odim/T_PAZA63_C_LFPW_20230420065041.h5")
write("hdf5", "real-odim-scan.h5", odim)
write("odim", "real-odim-scan.h5", odim)
