#!/usr/bin/env python3
"""Writes dezova/features/radar_sites_table.cpp from NOAA's public station list.

Usage: scripts/gen-radar-sites.py [path/to/nexrad-stations.txt]
(default: ../shared/data/sites/nexrad-stations.txt beside the project).
The output is committed, so the build never needs the list.

Site heights: since 2021 the list's ELEV (feet) includes the tower and the
feedhorn, so the ground elevation is ELEV in metres minus the tower height
of dezova/features/antenna_heights.cpp (29.8 m where that table has no row). TDWR rows have no
tower table: their elevation is ELEV in metres. Rows whose values are fixed
below (OVERRIDES) take those values as they stand.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Table order of the WSR-88D sites. Four Alaska radars stand first under a K
# identifier and again under their P identifier; KCCX stands twice.
NEXRAD_ORDER = """KBMX KEOX KHTX KMOB KMXX KABC KAKQ KAPX KACG KAIH KAKC PABC PACG PAEC PAHG PAIH
PAKC KEMX KFSX KIWA KYUX KLZK KSRX KBBX KEYX KHNX KMUX KNKX KSOX KVBX KVTX KDAX KFTG KGJX KPUX KOKX
KAMX KEVX KJAX KMLB KTBW KTLH KBYX KFFC KJGX KVAX PHKI PHKM PHMO PHWA KCBX KSFX KILX KLOT KIND KIWX
KVWX KDMX KDVN KDDC KGLD KICT KTWX KHPX KJKL KLVX KPAH KHGX KLCH KLIX KPOE KSHV KCBW KGYX KLWX KBOX
KDTX KGRR KMQT KDLH KMPX KDGX KGWX KEAX KLSX KSGF KBLX KGGW KMSX KTFX KLNX KOAX KUEX KLRX KESX KRGX
KABX KFDX KHDX KBGM KBUF KENX KTYX KMHX KRAX KLTX KBIS KMVX KMBX KCLE KILN KFDR KINX KTLX KVNX KMAX
KPDT KRTX KCCX KDIX KPBZ TJUA KCAE KCLX KGSP KABR KUDX KFSD KMRX KNQA KOHX KAMA KBRO KCRP KDFX KDYX
KEPZ KEWX KFWS KGRK KLBB KMAF KSJT KICX KMTX KCXX KFCX KATX KOTX KRLX KARX KGRB KMKX KCYS KRIW PGUA
KCCX""".split()
ALIASES = {"KABC": "PABC", "KACG": "PACG", "KAIH": "PAIH", "KAKC": "PAKC"}

TDWR = [
    ("TADW", "Andrews AFB", "MD"), ("TATL", "Atlanta", "GA"), ("TBNA", "Nashville", "TN"),
    ("TBOS", "Boston", "MA"), ("TBWI", "Baltimore", "MD"), ("TCLT", "Charlotte", "NC"),
    ("TCMH", "Columbus", "OH"), ("TCVG", "Cincinnati", "OH"), ("TDAL", "Dallas Love", "TX"),
    ("TDAY", "Dayton", "OH"), ("TDCA", "Washington National", "DC"), ("TDEN", "Denver", "CO"),
    ("TDFW", "Dallas-Fort Worth", "TX"), ("TDTW", "Detroit", "MI"), ("TEWR", "Newark", "NJ"),
    ("TFLL", "Fort Lauderdale", "FL"), ("THOU", "Houston Hobby", "TX"), ("TIAD", "Washington Dulles", "VA"),
    ("TIAH", "Houston Intercontinental", "TX"), ("TIDS", "Indianapolis", "IN"), ("TJFK", "New York JFK", "NY"),
    ("TLAS", "Las Vegas", "NV"), ("TLVE", "Cleveland", "OH"), ("TMCI", "Kansas City", "MO"),
    ("TMCO", "Orlando", "FL"), ("TMDW", "Chicago Midway", "IL"), ("TMEM", "Memphis", "TN"),
    ("TMIA", "Miami", "FL"), ("TMKE", "Milwaukee", "WI"), ("TMSP", "Minneapolis", "MN"),
    ("TMSY", "New Orleans", "LA"), ("TOKC", "Oklahoma City", "OK"), ("TORD", "Chicago O'Hare", "IL"),
    ("TPBI", "West Palm Beach", "FL"), ("TPHL", "Philadelphia", "PA"), ("TPHX", "Phoenix", "AZ"),
    ("TPIT", "Pittsburgh", "PA"), ("TRDU", "Raleigh-Durham", "NC"), ("TSDF", "Louisville", "KY"),
    ("TSJU", "San Juan", "PR"), ("TSLC", "Salt Lake City", "UT"), ("TSTL", "St. Louis", "MO"),
    ("TTPA", "Tampa", "FL"), ("TTUL", "Tulsa", "OK"),
]

DWD = [
    ("DEAS", "Borkum", "NI", 53.5641, 6.7483, 36), ("DEBO", "Boostedt", "SH", 54.0044, 10.0469, 124),
    ("DEDR", "Dresden", "SN", 51.1246, 13.7686, 263), ("DEEI", "Eisberg", "BY", 49.5407, 12.4028, 799),
    ("DEES", "Essen", "NW", 51.4056, 6.9671, 185), ("DEFB", "Feldberg", "BW", 47.8736, 8.0036, 1516),
    ("DEFL", "Flechtdorf", "HE", 51.3112, 8.802, 627), ("DEHN", "Hannover", "NI", 52.4601, 9.6945, 97),
    ("DEIS", "Isen", "BY", 48.1747, 12.1018, 677), ("DEME", "Memmingen", "BY", 48.0421, 10.2192, 724),
    ("DENE", "Neuhaus", "TH", 50.5001, 11.135, 879), ("DENH", "Neuheilenbach", "RP", 50.1097, 6.5483, 585),
    ("DEOF", "Offenthal", "HE", 49.9847, 8.7129, 245), ("DEPR", "Prötzel", "BB", 52.6487, 13.8582, 193),
    ("DERO", "Rostock", "MV", 54.1757, 12.0581, 37), ("DETU", "Türkheim", "BW", 48.5854, 9.7827, 767),
    ("DEUM", "Ummendorf", "ST", 52.1601, 11.1761, 185),
]

# Rows whose published values this table fixes: (name, lat, lon, elevation m).
OVERRIDES = {
    "KBMX": ("Birmingham", 33.1722, -86.7698, 197),
    "PABC": ("Bethel", 60.7919, -161.8764, 48),
    "KCCX": ("State College", 40.9231, -78.0039, 733),
    "KICX": ("Cedar City", 37.5911, -112.8622, 3231),
    "PGUA": ("Andersen AFB", 13.4544, 144.8111, 78),
    "TADW": (None, 38.695, -76.845, 105),
    "TDEN": (None, 39.727, -104.526, 1737),
    "TTPA": (None, 27.86, -82.518, 28),
}

FEET = 0.3048
DEFAULT_TOWER_M = 29.8

SMALL = {"AFB", "FAA", "II"}


def title(name):
    words = []
    for w in name.split():
        if w in SMALL:
            words.append(w)
        else:
            words.append("-".join(p[:1] + p[1:].lower() for p in w.split("-")))
    return " ".join(words)


def towers():
    text = open(os.path.join(ROOT, "dezova", "features", "antenna_heights.cpp"), encoding="utf-8").read()
    return {k: float(v) for k, v in re.findall(r'\{"([A-Z]{4})", ([0-9]+\.[0-9]+)\}', text)}


def read_list(path):
    rows = {}
    for line in open(path, encoding="utf-8"):
        if len(line) < 130 or line.startswith(("NCDCID", "-")):
            continue
        icao = line[9:13].strip()
        rows[icao] = dict(name=line[20:50].strip(), state=line[72:74].strip(),
                          lat=float(line[106:115]), lon=float(line[116:126]),
                          elev_ft=float(line[127:133]), kind=line[139:].strip())
    return rows


def cpp_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def row(ident, name, state, lat, lon, elev):
    return f'    {{{cpp_text(ident)}, {cpp_text(name)}, {cpp_text(state)}, {lat:.4f}f, {lon:.4f}f, {elev}}},'


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "data", "sites", "nexrad-stations.txt")
    listed = read_list(src)
    tower = towers()
    out = ["// Generated by scripts/gen-radar-sites.py from NOAA's public station list; do not edit.",
           '#include "dezova/features/radar_sites.hpp"', "", "namespace dezova {", "",
           "const RadarSite kNexradSites[] = {"]
    for ident in NEXRAD_ORDER:
        src_id = ALIASES.get(ident, ident)
        r = listed[src_id]
        name, lat, lon = title(r["name"]), r["lat"], r["lon"]
        elev = round(r["elev_ft"] * FEET - tower.get(src_id, DEFAULT_TOWER_M))
        if src_id in OVERRIDES:
            n, lat, lon, elev = OVERRIDES[src_id]
            name = n or name
        out.append(row(ident, name, r["state"], lat, lon, elev))
    out += ["};", "", "const RadarSite kTdwrSites[] = {"]
    for ident, name, state in TDWR:
        r = listed[ident]
        lat, lon, elev = r["lat"], r["lon"], round(r["elev_ft"] * FEET)
        if ident in OVERRIDES:
            _, lat, lon, elev = OVERRIDES[ident]
        out.append(row(ident, name, state, lat, lon, elev))
    out += ["};", "", "const RadarSite kDwdSites[] = {"]
    for ident, name, state, lat, lon, elev in DWD:
        out.append(row(ident, name, state, lat, lon, elev))
    out += ["};", "", "std::span<const RadarSite> nexrad_sites() { return kNexradSites; }",
            "std::span<const RadarSite> tdwr_sites() { return kTdwrSites; }",
            "std::span<const RadarSite> dwd_sites() { return kDwdSites; }", "", "}  // namespace dezova", ""]
    dest = os.path.join(ROOT, "dezova", "features", "radar_sites_table.cpp")
    with open(dest, "w", encoding="utf-8") as f:
        f.write("\n".join(out))
    print(f"wrote {dest}: {len(NEXRAD_ORDER)} WSR-88D, {len(TDWR)} TDWR, {len(DWD)} DWD rows")


if __name__ == "__main__":
    main()
