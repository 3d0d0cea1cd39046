#!/usr/bin/python3
"""Writes grib/edition1/table128_rows.inc, ECMWF's GRIB edition 1 local table 128.

Usage: scripts/gen-grib1-table128.py [path/to/2.98.128.table]
(default: the copy of ECMWF's table that Debian's libeccodes-data installs).
The output is committed, so the build never needs the table.

Only the parameter numbers of NUMBERS are written, each with the short name
the list gives; the script stops when ECMWF's table names one differently.
Names are written as ECMWF writes them; units lose their "**" ("m**2 s**-1"
becomes "m2 s-1"), while "(0 - 1)" and "~" stay.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_TABLE = "/usr/share/eccodes/definitions/grib1/2.98.128.table"
OUT = os.path.join(ROOT, "grib", "edition1", "table128_rows.inc")

NUMBERS = """1 strf 2 vp 3 pt 4 eqpt 5 sept 6 ssfr 7 scfr 8 sro 9 ssro 10 ws 11 udvw 12 vdvw 13 urtw
14 vrtw 15 aluvp 16 aluvd 17 alnip 18 alnid 19 uvcs 20 parcs 21 uctp 22 ucln 23 ucdv 26 cl 27 cvl
28 cvh 29 tvl 30 tvh 31 ci 32 asn 33 rsn 34 sst 35 istl1 36 istl2 37 istl3 38 istl4 39 swvl1
40 swvl2 41 swvl3 42 swvl4 43 slt 44 es 45 smlt 46 sdur 47 dsrp 48 magss 49 10fg 50 lspf 51 mx2t24
52 mn2t24 53 mont 54 pres 55 mean2t24 56 mn2d24 57 uvb 58 par 59 cape 60 pv 62 obct 63 stsktd
64 ftsktd 65 sktd 66 lai_lv 67 lai_hv 68 msr_lv 69 msr_hv 70 bc_lv 71 bc_hv 72 issrd 73 istrd
74 sdfor 75 crwc 76 cswc 77 etadot 78 tclw 79 tciw 121 mx2t6 122 mn2t6 123 10fg6 124 emis 125 vite
127 at 128 bv 129 z 130 t 131 u 132 v 133 q 134 sp 135 w 136 tcw 137 tcwv 138 vo 139 stl1 140 swl1
141 sd 142 lsp 143 cp 144 sf 145 bld 146 sshf 147 slhf 148 chnk 149 snr 150 tnr 151 msl 152 lnsp
153 swhr 154 lwhr 155 d 156 gh 157 r 158 tsp 159 blh 160 sdor 161 isor 162 anor 163 slor 164 tcc
165 10u 166 10v 167 2t 168 2d 169 ssrd 170 stl2 171 swl2 172 lsm 173 sr 174 al 175 strd 176 ssr
177 str 178 tsr 179 ttr 180 ewss 181 nsss 182 e 183 stl3 184 swl3 185 ccc 186 lcc 187 mcc 188 hcc
189 sund 190 ewov 191 nsov 192 nwov 193 neov 194 btmp 195 lgws 196 mgws 197 gwd 198 src 199 veg
200 vso 201 mx2t 202 mn2t 203 o3 204 paw 205 ro 206 tco3 207 10si 208 tsrc 209 ttrc 210 ssrc
211 strc 212 tisr 213 vimd 214 dhr 215 dhvd 216 dhcc 217 dhlc 218 vdzw 219 vdmw 220 ewgd 221 nsgd
222 ctzw 223 ctmw 224 vdh 225 htcc 226 htlc 227 crnh 228 tp 229 iews 230 inss 231 ishf 232 ie
233 asq 234 lsrh 235 skt 236 stl4 237 swl4 238 tsn 239 csf 240 lsf 241 acf 242 alw 243 fal 244 fsr
245 flsr 246 clwc 247 ciwc 248 cc 249 aiw"""

LINE = re.compile(r"^(\d+)\s+(\S+)\s+(.*)\s+\((.*)\)\s*$")


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_TABLE
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = LINE.match(line.rstrip("\n"))
            if m:
                rows[int(m.group(1))] = (m.group(2), m.group(3).strip(), m.group(4))
    words = NUMBERS.split()
    wanted = [(int(words[i]), words[i + 1]) for i in range(0, len(words), 2)]
    out = ["// ECMWF's GRIB edition 1 local table 128, written by scripts/gen-grib1-table128.py.",
           "// Included by grib1_parameters.cpp only.",
           "constexpr ParameterRow k_table128[] = {"]
    for number, abbrev in wanted:
        if number not in rows:
            sys.exit(f"{path}: no row {number}")
        got, name, unit = rows[number]
        if got != abbrev:
            sys.exit(f"{path}: row {number} is {got}, expected {abbrev}")
        unit = unit.replace("**", "")
        out.append(f"    {{{number}, {c_string(abbrev)}, {c_string(name)}, {c_string(unit)}}},")
    out.append("};")
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    print(f"{OUT}: {len(wanted)} rows")


if __name__ == "__main__":
    main()
