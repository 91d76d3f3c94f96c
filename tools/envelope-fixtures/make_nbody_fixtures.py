#!/usr/bin/python3
"""Reference values for the site's envelope with the pull of the Sun, the
planets and the Moon.

Writes tests/orbit_envelope/nbody_fixture.inc: an orbits.all text with six
variants per object, the objects 0.002 to 2 AU from the Earth at the target
instant and their epochs 10 days before to 10 days after it; the lines of the
MPC list for the codes used; and each object's row (rates, percentiles,
median, position-angle arc) from sites north and south, east and west. Kept
in the test program itself, so the test reads no files beside it.

Computed independently of the program, with Debian's python3-scipy and
python3-erfa: each variant a massless particle, its initial state the
heliocentric position and velocity on its ellipse at the epoch's TDB, turned
to the equator and moved by the Sun's barycentric state (epv00); Newtonian
point masses with the GM values of DE440 for the Sun, Mercury, Venus, the
Earth, the Moon and the Mars to Neptune system barycentres, their positions
evaluated by ERFA at every force evaluation (epv00; moon98 added to the
Earth; plan94 turned to ICRS axes by the frame bias of bp00) - no JPL
ephemeris file is packaged for Debian in a form this script can read, so the
bodies are ERFA's as in the program; the particle in barycentric Cartesian
coordinates (Cowell), integrated by DOP853 with rtol 1e-13 and atol 1e-16;
light time iterated barycentrically on the dense output to 1e-14 day; the
observer as in make_topocentric_fixtures.py (the Earth's barycentric place
from epv00 plus the site). Run from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_nbody_fixtures.py
"""
import math
import os
import sys

import erfa
import numpy as np
from scipy.integrate import solve_ivp

sys.path.insert(0, os.path.dirname(__file__))
import make_topocentric_fixtures as topo  # noqa: E402

ROOT = topo.ROOT
OUT = os.path.join(ROOT, "tests", "orbit_envelope", "nbody_fixture.inc")

TARGET = (2026, 12, 16, 9, 0, 0.0)
CADENCE = 60.0
# Epochs 0 h TT of the date: about -10.4, -4.4, -0.4, +1.6 and +9.6 days.
EPOCHS = [("K26C6", 2461380.5), ("K26CC", 2461386.5), ("K26CG", 2461390.5), ("K26CI", 2461392.5),
          ("K26CQ", 2461400.5)]
DISTANCES = [0.002, 0.005, 0.01, 0.02, 0.05, 0.2, 0.7, 2.0]
SITES = ["568", "E12", "G96", "500", "-70.7366,-30.2407,2715", "13.7,47.9,900"]
VARIANTS = 6

AU_KM = 149597870.7
GM_KM3S2 = [132712440041.279419, 22031.868551, 324858.592, 398600.435507, 4902.800118, 42828.375816,
            126712764.1, 37940584.8418, 5794556.4, 6836527.10058]
GM = np.array([g * 86400.0 ** 2 / AU_KM ** 3 for g in GM_KM3S2])
EARTH_RADIUS = 6378.137 / AU_KM
J2000 = 2451545.0
PLANETS = [1, 2, None, None, 4, 5, 6, 7, 8]  # plan94 numbers after the Sun


def bodies(tdb):
    """Barycentric ICRS positions of the ten bodies, rows in the program's order."""
    d2 = tdb - J2000
    pvh, pvb = erfa.epv00(J2000, d2)
    earth = np.array(pvb["p"])
    sun = earth - np.array(pvh["p"])
    moon = earth + np.array(erfa.moon98(J2000, d2)["p"])
    rb, _, _ = erfa.bp00(J2000, d2)
    out = [sun]
    for number in (1, 2):
        out.append(sun + erfa.trxp(rb, np.array(erfa.plan94(J2000, d2, number)["p"])))
    out += [earth, moon]
    for number in (4, 5, 6, 7, 8):
        out.append(sun + erfa.trxp(rb, np.array(erfa.plan94(J2000, d2, number)["p"])))
    return np.array(out)


def sun_state(tdb):
    pvh, pvb = erfa.epv00(J2000, tdb - J2000)
    return np.array(pvb["p"]) - np.array(pvh["p"]), np.array(pvb["v"]) - np.array(pvh["v"])


def rhs(t, y):
    n = len(y) // 6
    x = y[: 3 * n].reshape(n, 3)
    v = y[3 * n:]
    b = bodies(t)
    acc = np.zeros((n, 3))
    for gm, p in zip(GM, b):
        d = p - x
        r = np.linalg.norm(d, axis=1)
        acc += gm * d / r[:, None] ** 3
    return np.concatenate([v, acc.ravel()])


def integrate(y0, t_from, t_to):
    return solve_ivp(rhs, (t_from, t_to), y0, method="DOP853", rtol=1e-13, atol=1e-16, dense_output=True)


def tt_to_tdb(tt):
    return tt + erfa.dtdb(J2000, tt - J2000, 0.0, 0.0, 0.0, 0.0) / erfa.DAYSEC


def kepler_state(el, epoch_jd):
    """Heliocentric ecliptic position and velocity at the epoch."""
    a, e, inc, node, peri, m, n = el
    M = math.radians(m % 360)
    E = M if e < 0.9 else math.pi
    for _ in range(60):
        d = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= d
        if abs(d) < 1e-15:
            break
    b = a * math.sqrt(1 - e * e)
    edot = math.radians(n) / (1 - e * math.cos(E))
    w, o, i = math.radians(peri), math.radians(node), math.radians(inc)
    P = np.array([math.cos(o) * math.cos(w) - math.sin(o) * math.sin(w) * math.cos(i),
                  math.sin(o) * math.cos(w) + math.cos(o) * math.sin(w) * math.cos(i), math.sin(w) * math.sin(i)])
    Q = np.array([-math.cos(o) * math.sin(w) - math.sin(o) * math.cos(w) * math.cos(i),
                  -math.sin(o) * math.sin(w) + math.cos(o) * math.cos(w) * math.cos(i), math.cos(w) * math.sin(i)])
    r = P * a * (math.cos(E) - e) + Q * b * math.sin(E)
    v = (-P * a * math.sin(E) + Q * b * math.cos(E)) * edot
    return r, v


def observer(site_vec, u1, u2):
    """TDB and barycentric equatorial position of the observer."""
    tai1, tai2 = erfa.utctai(u1, u2)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    tdb2 = tt2 + erfa.dtdb(tt1, tt2, 0.0, 0.0, 0.0, 0.0) / erfa.DAYSEC
    _, pvb = erfa.epv00(tt1, tdb2)
    era = erfa.era00(u1, u2)
    rot = erfa.rz(-era, np.identity(3))
    c2i = erfa.c2i06a(tt1, tt2)
    gcrs = erfa.trxp(c2i, erfa.rxp(rot, site_vec))
    return tt1 + tdb2, np.array(pvb["p"]) + gcrs


def place(sol, k, tdb, obs):
    tau = 0.0
    for _ in range(30):
        d = sol.sol(tdb - tau)[3 * k: 3 * k + 3] - obs
        new = np.linalg.norm(d) / topo.C_AU_DAY
        if abs(new - tau) < 1e-14:
            tau = new
            break
        tau = new
    d = sol.sol(tdb - tau)[3 * k: 3 * k + 3] - obs
    return math.atan2(d[1], d[0]) % (2 * math.pi), math.atan2(d[2], math.hypot(d[0], d[1]))


def percentile(sorted_values, p):
    at = (len(sorted_values) - 1) * p
    below = int(math.floor(at))
    if below + 1 >= len(sorted_values):
        return sorted_values[-1]
    return sorted_values[below] + (sorted_values[below + 1] - sorted_values[below]) * (at - below)


def arc(angles):
    a = sorted(x % 360 for x in angles)
    n = len(a)
    gaps = [(a[k + 1] - a[k]) if k + 1 < n else a[0] + 360 - a[-1] for k in range(n)]
    largest = max(range(n), key=lambda k: (gaps[k], -k))
    return a[(largest + 1) % n], a[largest]


def make_objects(rng, tdb_now):
    """Variants placed around a state at the instant, carried back to their epoch by the same model."""
    lines = []
    for k, dist in enumerate(DISTANCES):
        for j, (packed, epoch_tt) in enumerate(EPOCHS):
            epoch = tt_to_tdb(epoch_tt)
            b = bodies(tdb_now)
            earth = b[3]
            pvh, pvb = erfa.epv00(J2000, tdb_now - J2000)
            earth_v = np.array(pvb["v"])
            while True:
                u = rng.normal(size=3)
                u /= np.linalg.norm(u)
                rel = rng.normal(size=3)
                rel *= rng.uniform(3, 20) / np.linalg.norm(rel) / AU_KM * 86400
                states = []
                for _ in range(VARIANTS):
                    x = earth + dist * (u + 0.01 * rng.normal(size=3))
                    v = earth_v + rel * (1 + 0.02 * rng.normal()) + 0.02 * np.linalg.norm(rel) * rng.normal(size=3)
                    states.append((x, v))
                y0 = np.concatenate([np.concatenate([s[0] for s in states]), np.concatenate([s[1] for s in states])])
                sol = integrate(y0, tdb_now, epoch)
                # Never through the Earth on the way, and an ellipse at the epoch.
                ts = np.linspace(min(tdb_now, epoch), max(tdb_now, epoch), 4000)
                ok = True
                for t in ts[::20]:
                    e_now = bodies(t)[3]
                    xs = sol.sol(t)[: 3 * VARIANTS].reshape(VARIANTS, 3)
                    if np.min(np.linalg.norm(xs - e_now, axis=1)) < 3 * EARTH_RADIUS:
                        ok = False
                yE = sol.y[:, -1]
                sun_p, sun_v = sun_state(epoch)
                els = []
                for m in range(VARIANTS):
                    r = topo.to_ecliptic(yE[3 * m: 3 * m + 3] - sun_p)
                    v = topo.to_ecliptic(yE[3 * VARIANTS + 3 * m: 3 * VARIANTS + 3 * m + 3] - sun_v)
                    el = topo.elements_from_state(r, v)
                    if el is None:
                        ok = False
                        break
                    els.append(el)
                if ok:
                    break
            name = f"N{k}{j}{int(dist * 1000):04d}"
            for a, e, inc, node, peri, m in els:
                n = math.degrees(topo.K / a ** 1.5)
                lines.append(f"{name} 20.0 0.15 {packed} {m:.15g} {peri:.15g} {node:.15g} {inc:.15g} {e:.15g} "
                             f"{n:.15g} {a:.15g}")
    return lines


def main():
    rng = np.random.default_rng(21)
    codes, code_lines = topo.read_obscodes()
    u1, u2 = topo.utc_jd(*TARGET)
    v1, v2 = u1, u2 + CADENCE / erfa.DAYSEC
    tdb_now, _ = observer(np.zeros(3), u1, u2)
    lines = make_objects(rng, tdb_now)
    orbits = ["Object H G Epoch M Peri Node Incl e n a"] + lines

    # The expected values come from the elements as written.
    groups = {}
    for line in lines:
        f = line.split()
        m, peri, node, inc, e, n, a = (float(x) for x in f[4:11])
        epoch_tt = dict(EPOCHS)[f[3]]
        groups.setdefault(f[0], (epoch_tt, []))[1].append((a, e, inc, node, peri, m, n))
    observers = {}
    for site in SITES:
        vec = topo.site_itrs_au(site, codes)
        observers[site] = (observer(vec, u1, u2), observer(vec, v1, v2))
    expected = []
    for name, (epoch_tt, els) in groups.items():
        epoch = tt_to_tdb(epoch_tt)
        sun_p, sun_v = sun_state(epoch)
        xs, vs = [], []
        for el in els:
            r, v = kepler_state(el, epoch_tt)
            xs.append(topo.to_equator(r) + sun_p)
            vs.append(topo.to_equator(v) + sun_v)
        y0 = np.concatenate([np.concatenate(xs), np.concatenate(vs)])
        t_end = observers[SITES[0]][1][0] + 0.01
        t_start = min(epoch, tdb_now - 0.02)
        if epoch > tdb_now:
            sol = integrate(y0, epoch, t_start)
        else:
            sol = integrate(y0, epoch, t_end)
        for site in SITES:
            (t0, o0), (t1, o1) = observers[site]
            rates, pas = [], []
            for k in range(len(els)):
                d0, d1 = place(sol, k, t0, o0), place(sol, k, t1, o1)
                rate, pa = topo.motion(d0, d1)
                rates.append(rate)
                pas.append(pa)
            s = sorted(rates)
            start, end = arc(pas)
            dist = float(np.linalg.norm(sol.sol(t0)[:3] - o0))
            expected.append(f'    {{"{site}", "{name}", {len(s)}, {s[0]!r}, {s[-1]!r}, {percentile(s, 0.5)!r}, '
                            f'{percentile(s, 0.05)!r}, {percentile(s, 0.95)!r}, {start!r}, {end!r}, {dist!r}}},')
        print(name, "done", file=sys.stderr)
    used = [code_lines[s] for s in SITES if "," not in s]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("// Generated by tools/envelope-fixtures/make_nbody_fixtures.py (scipy DOP853, pyerfa); do not edit.\n")
        f.write("// Target 2026-12-16T09:00:00Z, cadence 60 s.\n")
        f.write('constexpr const char* NBODY_ORBITS = R"(' + "\n".join(orbits) + '\n)";\n')
        f.write('constexpr const char* NBODY_OBSCODES = R"(<pre>\nCode  Long.   cos      sin    Name\n' +
                "\n".join(used) + '\n</pre>\n)";\n')
        f.write("struct NBodyExpected {\n    const char* site;\n    const char* designation;\n    int variants;\n"
                "    double rate_min, rate_max, rate_median, rate_p05, rate_p95;  // arcsec/min\n"
                "    double pa_start, pa_end;  // degrees\n    double distance_au;\n};\n")
        f.write("constexpr NBodyExpected NBODY_EXPECTED[] = {\n" + "\n".join(expected) + "\n};\n")


if __name__ == "__main__":
    main()
