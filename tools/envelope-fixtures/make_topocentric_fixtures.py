#!/usr/bin/python3
"""Reference values for the envelope seen from an observer's site.

Writes tests/orbit_envelope/topocentric_fixture.inc: an orbits.all text with
one variant orbit per object, placed 0.003 to 2 AU from the Earth at the
target instant; the lines of the MPC list for the codes used; and each
object's rate in arcsec/min and position angle in degrees from sites north
and south, east and west. Kept in the test program itself, so the test reads
no files beside it (it runs under Wine too).

Computed independently of the program, with pyerfa (Debian: python3-erfa):
UTC -> TAI -> TT -> TDB, the Earth from epv00, the site turned by the Earth
rotation angle (UT1 = UTC, no polar motion) and c2i06a, two-body positions
from the elements by Kepler's equation, light time iterated with full
propagation to 1e-13 day, astrometric directions (no aberration) in the
J2000 equator. Run from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_topocentric_fixtures.py
"""
import math
import os

import erfa
import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "tests", "orbit_envelope", "topocentric_fixture.inc")
OBSCODES = os.path.join(ROOT, "resources", "ObsCodes.html")

TARGET = (2026, 12, 16, 9, 0, 0.0)
CADENCE = 60.0
EPOCH = "K26C1"  # 2026-12-01, read as TT
EPOCH_JD = 2461375.5
K = 0.01720209895  # Gaussian gravitational constant
GM = K * K
EPS = 84381.448 / 3600 * math.pi / 180  # J2000 obliquity
C_AU_DAY = erfa.CMPS * erfa.DAYSEC / erfa.DAU
AU_KM = erfa.DAU / 1000
EARTH_RADIUS_KM = 6378.137

# Sites: code form and LON,LAT,ALT form, north and south, east and west.
SITES = ["568", "E12", "G96", "500", "-70.7366,-30.2407,2715", "13.7,47.9,900", "151.2,-33.9,50"]

DISTANCES = [0.003, 0.008, 0.02, 0.05, 0.15, 0.5, 1.2, 2.0]


def utc_jd(y, mo, d, h, mi, s):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, s)
    return u1, u2


def to_equator(v):
    x, y, z = v
    return np.array([x, y * math.cos(EPS) - z * math.sin(EPS), y * math.sin(EPS) + z * math.cos(EPS)])


def to_ecliptic(v):
    x, y, z = v
    return np.array([x, y * math.cos(EPS) + z * math.sin(EPS), -y * math.sin(EPS) + z * math.cos(EPS)])


def elements_from_state(r, v):
    """Heliocentric ecliptic state (AU, AU/day) -> a, e, i, node, peri, M (deg)."""
    h = np.cross(r, v)
    rn = np.linalg.norm(r)
    evec = np.cross(v, h) / GM - r / rn
    e = np.linalg.norm(evec)
    a = 1 / (2 / rn - v.dot(v) / GM)
    if not 0 < e < 0.95 or a <= 0:
        return None
    i = math.acos(h[2] / np.linalg.norm(h))
    node = math.atan2(h[0], -h[1])
    nvec = np.array([math.cos(node), math.sin(node), 0.0])
    peri = math.acos(max(-1, min(1, nvec.dot(evec) / e)))
    if evec[2] < 0:
        peri = 2 * math.pi - peri
    nu = math.acos(max(-1, min(1, evec.dot(r) / (e * rn))))
    if r.dot(v) < 0:
        nu = 2 * math.pi - nu
    E = 2 * math.atan2(math.sqrt(1 - e) * math.sin(nu / 2), math.sqrt(1 + e) * math.cos(nu / 2))
    M = E - e * math.sin(E)
    deg = 180 / math.pi
    return a, e, i * deg, (node * deg) % 360, peri * deg, (M * deg) % 360


def kepler_position(el, tdb_jd):
    a, e, inc, node, peri, m0, n = el  # degrees, n in deg/day
    M = math.radians((m0 + n * (tdb_jd - EPOCH_JD)) % 360)
    E = M if e < 0.9 else math.pi
    for _ in range(60):
        d = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= d
        if abs(d) < 1e-15:
            break
    xp, yp = a * (math.cos(E) - e), a * math.sqrt(1 - e * e) * math.sin(E)
    w, o, i = math.radians(peri), math.radians(node), math.radians(inc)
    x = (math.cos(o) * math.cos(w) - math.sin(o) * math.sin(w) * math.cos(i)) * xp + (
        -math.cos(o) * math.sin(w) - math.sin(o) * math.cos(w) * math.cos(i)) * yp
    y = (math.sin(o) * math.cos(w) + math.cos(o) * math.sin(w) * math.cos(i)) * xp + (
        -math.sin(o) * math.sin(w) + math.cos(o) * math.cos(w) * math.cos(i)) * yp
    z = math.sin(w) * math.sin(i) * xp + math.cos(w) * math.sin(i) * yp
    return np.array([x, y, z])


def read_obscodes():
    codes = {}
    lines = {}
    with open(OBSCODES, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if len(line) < 30 or line.startswith("Code") or line.startswith("<"):
                continue
            try:
                codes[line[0:3]] = (float(line[4:13]), float(line[13:21]), float(line[21:30]))
                lines[line[0:3]] = line
            except ValueError:
                pass
    return codes, lines


def site_itrs_au(site, codes):
    if "," in site:
        lon, lat, alt = (float(x) for x in site.split(","))
        xyz = erfa.gd2gc(1, math.radians(lon), math.radians(lat), alt)
        return np.array(xyz) / erfa.DAU
    lon, c, s = codes[site]
    r = EARTH_RADIUS_KM / AU_KM
    lon = math.radians(lon)
    return np.array([r * c * math.cos(lon), r * c * math.sin(lon), r * s])


def observer(site_vec, u1, u2):
    """TDB (two parts) and heliocentric equatorial position of the observer."""
    tai1, tai2 = erfa.utctai(u1, u2)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    tdb2 = tt2 + erfa.dtdb(tt1, tt2, 0.0, 0.0, 0.0, 0.0) / erfa.DAYSEC
    pvh, _ = erfa.epv00(tt1, tdb2)
    era = erfa.era00(u1, u2)
    rot = erfa.rz(-era, np.identity(3))  # Earth-fixed -> CIRS
    c2i = erfa.c2i06a(tt1, tt2)
    gcrs = erfa.trxp(c2i, erfa.rxp(rot, site_vec))
    return tt1 + tdb2, np.array(pvh["p"]) + gcrs, np.array(pvh["v"])


def direction(el, tdb_jd, obs):
    tau = 0.0
    for _ in range(20):
        d = to_equator(kepler_position(el, tdb_jd - tau)) - obs
        new = np.linalg.norm(d) / C_AU_DAY
        if abs(new - tau) < 1e-13:
            tau = new
            break
        tau = new
    d = to_equator(kepler_position(el, tdb_jd - tau)) - obs
    return math.atan2(d[1], d[0]) % (2 * math.pi), math.atan2(d[2], math.hypot(d[0], d[1]))


def motion(d0, d1):
    dra = math.atan2(math.sin(d1[0] - d0[0]), math.cos(d1[0] - d0[0])) * math.cos((d0[1] + d1[1]) / 2)
    ddec = d1[1] - d0[1]
    rate = math.hypot(dra, ddec) * 206264.806 / (CADENCE / 60)
    return rate, math.degrees(math.atan2(dra, ddec)) % 360


def make_objects():
    """One elliptic orbit per distance and direction, fixed by a seeded generator."""
    rng = np.random.default_rng(15)
    u1, u2 = utc_jd(*TARGET)
    tdb, earth_eq, earth_v_eq = observer(np.zeros(3), u1, u2)
    earth, earth_v = to_ecliptic(earth_eq), to_ecliptic(earth_v_eq)
    objects = []
    for k, dist in enumerate(DISTANCES):
        for side in range(2):
            while True:
                u = rng.normal(size=3)
                u /= np.linalg.norm(u)
                rel = rng.normal(size=3)
                rel *= rng.uniform(3, 20) / np.linalg.norm(rel) / AU_KM * 86400  # 3-20 km/s
                r, v = earth + dist * u, earth_v + rel
                el = elements_from_state(r, v)
                if el:
                    a, e, inc, node, peri, m_now = el
                    break
            n = math.degrees(K / a ** 1.5)
            m_epoch = (m_now - n * (tdb - EPOCH_JD)) % 360
            objects.append((f"T{k}{side}{int(dist * 1000):04d}", (a, e, inc, node, peri, m_epoch, n)))
    return objects


def main():
    codes, code_lines = read_obscodes()
    objects = make_objects()
    orbits = ["Object H G Epoch M Peri Node Incl e n a"]
    for name, (a, e, inc, node, peri, m, n) in objects:
        orbits.append(f"{name} 20.0 0.15 {EPOCH} {m:.15g} {peri:.15g} {node:.15g} {inc:.15g} {e:.15g} {n:.15g} "
                      f"{a:.15g}")
    # The expected values come from the elements as written, not as computed.
    objects = []
    for line in orbits[1:]:
        f = line.split()
        m, peri, node, inc, e, n, a = (float(x) for x in f[4:11])
        objects.append((f[0], (a, e, inc, node, peri, m, n)))
    u1, u2 = utc_jd(*TARGET)
    v1, v2 = u1, u2 + CADENCE / erfa.DAYSEC
    expected = []
    for site in SITES:
        vec = site_itrs_au(site, codes)
        t0, o0, _ = observer(vec, u1, u2)
        t1, o1, _ = observer(vec, v1, v2)
        for name, el in objects:
            d0, d1 = direction(el, t0, o0), direction(el, t1, o1)
            rate, pa = motion(d0, d1)
            dist = float(np.linalg.norm(to_equator(kepler_position(el, t0)) - o0))
            expected.append(f'    {{"{site}", "{name}", {rate!r}, {pa!r}, {dist!r}}},')
    used = [code_lines[s] for s in SITES if "," not in s]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("// Generated by tools/envelope-fixtures/make_topocentric_fixtures.py (pyerfa); do not edit.\n")
        f.write("// Target 2026-12-16T09:00:00Z, cadence 60 s.\n")
        f.write('constexpr const char* TOPO_ORBITS = R"(' + "\n".join(orbits) + '\n)";\n')
        f.write('constexpr const char* TOPO_OBSCODES = R"(<pre>\nCode  Long.   cos      sin    Name\n' +
                "\n".join(used) + '\n</pre>\n)";\n')
        f.write("struct TopoExpected {\n    const char* site;\n    const char* designation;\n"
                "    double rate;  // arcsec/min\n    double pa;    // degrees\n    double distance_au;\n};\n")
        f.write("constexpr TopoExpected TOPO_EXPECTED[] = {\n" + "\n".join(expected) + "\n};\n")


if __name__ == "__main__":
    main()
