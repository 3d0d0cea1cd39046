#!/usr/bin/python3
"""Reference parcel figures for the sounding-index tests, from the standard
formulas and written apart from the code they check: Bolton's (1980)
condensation temperature from temperature and dew point (his eq. 15), his
equivalent potential temperature (eq. 43) held constant along the
pseudo-adiabat and solved for the temperature at each pressure, and the
areas integrated on a 0.25 hPa grid with the environment linear in log
pressure between its levels. Heights are hypsometric, without a humidity
correction (the definition the indices use).

Two profiles, each written as OUT/NAME.txt:
  weisman-klemp   the analytic convective sounding (theta 300 K at the
                  ground to 343 K at a 12 km tropopause, relative humidity
                  1 - 0.75 (z / 12 km)^1.25, mixing ratio capped at 14 g/kg)
  capped-moist    a moist boundary layer under an 850 hPa inversion
Lines: "level P T TD" per level (hPa, degC), then "ref NAME VALUE" lines.

Usage: sounding-reference.py OUT_DIR
"""
import os
import sys

import numpy as np

RD, CP, G = 287.04, 1005.7, 9.80665
KAPPA = RD / CP
EPS = 0.622


def es_hpa(t_c):
    return 6.112 * np.exp(17.67 * t_c / (t_c + 243.5))


def dewpoint_c(e_hpa):
    x = np.log(e_hpa / 6.112)
    return 243.5 * x / (17.67 - x)


def theta_e(t_k, p_hpa, r_gkg, t_lcl_k):
    """Bolton (1980) eq. 43."""
    return (t_k * (1000.0 / p_hpa) ** (0.2854 * (1 - 0.28e-3 * r_gkg))
            * np.exp((3.376 / t_lcl_k - 0.00254) * r_gkg * (1 + 0.81e-3 * r_gkg)))


def saturated_theta_e(t_k, p_hpa):
    e = es_hpa(t_k - 273.15)
    r = 1000.0 * EPS * e / (p_hpa - e)
    return theta_e(t_k, p_hpa, r, t_k)


def pseudo_adiabat(thetae, p_hpa):
    """Temperatures (K) on the pseudo-adiabat of `thetae` at each pressure, by bisection."""
    lo = np.full_like(p_hpa, 150.0)
    hi = np.full_like(p_hpa, 350.0)
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        warm = saturated_theta_e(mid, p_hpa) > thetae
        hi = np.where(warm, mid, hi)
        lo = np.where(warm, lo, mid)
    return 0.5 * (lo + hi)


def crossings(z, b):
    """Heights where buoyancy b turns positive (up) and where it turns negative (down)."""
    ups, downs = [], []
    for k in range(len(b) - 1):
        if b[k] <= 0 < b[k + 1]:
            ups.append(z[k] + (-b[k]) / (b[k + 1] - b[k]) * (z[k + 1] - z[k]))
        elif b[k] > 0 >= b[k + 1]:
            downs.append(z[k] + b[k] / (b[k] - b[k + 1]) * (z[k + 1] - z[k]))
    return ups, downs


def reference(p_lv, t_lv, td_lv):
    p_lv, t_lv, td_lv = map(np.asarray, (p_lv, t_lv, td_lv))
    p0, t0, td0 = p_lv[0], t_lv[0] + 273.15, td_lv[0] + 273.15
    t_lcl = 1.0 / (1.0 / (td0 - 56.0) + np.log(t0 / td0) / 800.0) + 56.0  # Bolton eq. 15
    p_lcl = p0 * (t_lcl / t0) ** (1.0 / KAPPA)
    e0 = es_hpa(td_lv[0])
    r0 = 1000.0 * EPS * e0 / (p0 - e0)
    thetae = theta_e(t0, p0, r0, t_lcl)

    p = np.arange(p0, p_lv[-1] - 1e-9, -0.25)
    lnp = np.log(p)
    t_env = np.interp(-lnp, -np.log(p_lv), t_lv) + 273.15
    parcel = np.where(p >= p_lcl, t0 * (p / p0) ** KAPPA, pseudo_adiabat(thetae, p))
    b = parcel - t_env
    # Heights: hypsometric steps with each step's mean temperature.
    dz = RD / G * 0.5 * (t_env[1:] + t_env[:-1]) * (lnp[:-1] - lnp[1:])
    z = np.concatenate([[0.0], np.cumsum(dz)])
    dlnp = lnp[:-1] - lnp[1:]
    ups, downs = crossings(z, b)
    out = {"lcl_m": RD / G * 0.5 * (t0 + t_lcl) * np.log(p0 / p_lcl)}
    if ups:
        lfc = ups[0]
        el = downs[-1] if downs and downs[-1] > lfc else None
        seg = 0.5 * (b[1:] + b[:-1])
        mid_z = 0.5 * (z[1:] + z[:-1])
        pos = (mid_z >= lfc) & ((mid_z <= el) if el is not None else True)
        out["cape_jkg"] = RD * np.sum(np.maximum(seg, 0.0)[pos] * dlnp[pos])
        below = mid_z < lfc
        out["cin_jkg"] = RD * np.sum(np.minimum(seg, 0.0)[below] * dlnp[below])
        out["lfc_m"] = lfc
        if el is not None:
            out["el_m"] = el
    zl = np.interp(-np.log(p_lv), -lnp, z)
    for low in (850.0, 700.0):
        i, j = int(np.argmin(abs(p_lv - low))), int(np.argmin(abs(p_lv - 500.0)))
        out["lapse_%d_500_kkm" % low] = (t_lv[i] - t_lv[j]) / ((zl[j] - zl[i]) / 1000.0)
    return out


def weisman_klemp(levels):
    """The analytic sounding on a 5 m height grid, sampled at the given pressures."""
    z = np.arange(0.0, 20000.0, 5.0)
    ztr, th0, thtr, ttr = 12000.0, 300.0, 343.0, 213.0
    theta = np.where(z <= ztr, th0 + (thtr - th0) * (z / ztr) ** 1.25,
                     thtr * np.exp(G / (CP * ttr) * (z - ztr)))
    rh = np.where(z <= ztr, 1.0 - 0.75 * (z / ztr) ** 1.25, 0.25)
    # Exner function from the hydrostatic balance of the dry column.
    inv = 1.0 / theta
    pi = 1.0 - G / CP * np.concatenate([[0.0], np.cumsum(0.5 * (inv[1:] + inv[:-1]) * np.diff(z))])
    p = 1000.0 * pi ** (1.0 / KAPPA)
    t = theta * pi - 273.15
    qs = EPS * es_hpa(t) / (p - es_hpa(t))
    q = np.minimum(rh * qs, 0.014)
    td = dewpoint_c(q * p / (EPS + q))
    t_lv = np.interp(-np.log(levels), -np.log(p), t)
    td_lv = np.interp(-np.log(levels), -np.log(p), td)
    return t_lv, td_lv


def capped_moist(levels):
    """Linear in log pressure between these points: 1000 hPa 28 over 20 degC,
    well mixed to 925, an inversion from 925 to 875 over dry air, steep
    mid-level lapse rates above."""
    kp = np.array([1000, 925, 875, 850, 700, 500, 300, 200, 150, 100], float)
    kt = np.array([28.0, 21.8, 23.5, 21.5, 7.0, -12.0, -40.0, -55.0, -60.0, -62.0])
    ktd = np.array([20.0, 18.0, 6.0, 3.0, -6.0, -24.0, -50.0, -65.0, -75.0, -80.0])
    lv = -np.log(levels)
    return np.interp(lv, -np.log(kp), kt), np.interp(lv, -np.log(kp), ktd)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    levels = np.arange(1000.0, 99.0, -25.0)
    for name, make in (("weisman-klemp", weisman_klemp), ("capped-moist", capped_moist)):
        t, td = make(levels)
        ref = reference(levels, t, td)
        with open(os.path.join(out, name + ".txt"), "w") as f:
            for p, a, b in zip(levels, t, td):
                f.write("level %.2f %.6f %.6f\n" % (p, a, b))
            for key, value in ref.items():
                f.write("ref %s %.6f\n" % (key, value))
    open(os.path.join(out, "complete"), "w").close()


if __name__ == "__main__":
    main()
