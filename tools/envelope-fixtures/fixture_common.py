"""What the fixture generators in this directory share; not run itself.

Imported by make_topocentric_fixtures.py, make_nbody_fixtures.py,
make_plan_fixtures.py and check_long_arcs.py (Debian's python3-erfa and
python3-numpy; python3-scipy for the n-body integration only):

- the instant, the constants, the J2000 ecliptic and equator, the MPC list of
  sites and a site's place on the Earth (ITRS, AU);
- the two-body motion: osculating elements from a state, and the position
  (and velocity) on the ellipse from the elements by Kepler's equation;
- the observer: UTC -> TAI -> TT -> TDB, the Earth from epv00, the site turned
  by the Earth rotation angle (UT1 = UTC, no polar motion) and c2i06a;
- the n-body model: the Sun, the planets and the Moon from ERFA with the GM
  values of DE440, the particles in barycentric coordinates integrated by
  scipy's DOP853; variants drawn around a place at the instant and carried
  back to their epoch, and variants' elements carried from their epoch;
- the place: the astrometric vector from the observer with the light time
  iterated, its right ascension and declination, and the rate and position
  angle between two places;
- the orbits.all lines and the .inc file (C++ raw strings and arrays).
"""
import math
import os

import erfa
import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OBSCODES = os.path.join(ROOT, "resources", "ObsCodes.html")

TARGET = (2026, 12, 16, 9, 0, 0.0)  # UTC
CADENCE = 60.0  # seconds between the two places of the rate

K = 0.01720209895  # Gaussian gravitational constant
GM = K * K
EPS = 84381.448 / 3600 * math.pi / 180  # J2000 obliquity
C_AU_DAY = erfa.CMPS * erfa.DAYSEC / erfa.DAU
AU_KM = erfa.DAU / 1000
EARTH_RADIUS_KM = 6378.137
EARTH_RADIUS_AU = EARTH_RADIUS_KM / AU_KM
J2000 = 2451545.0
# DE440 GM (km^3/s^2) of the Sun, Mercury, Venus, the Earth, the Moon and the Mars to Neptune system barycentres.
BODY_GM_KM3S2 = [132712440041.279419, 22031.868551, 324858.592, 398600.435507, 4902.800118, 42828.375816,
                 126712764.1, 37940584.8418, 5794556.4, 6836527.10058]
BODY_GM = np.array([g * 86400.0 ** 2 / AU_KM ** 3 for g in BODY_GM_KM3S2])

ORBITS_HEADER = "Object H G Epoch M Peri Node Incl e n a"


def utc_jd(y, mo, d, h, mi, s):
    u1, u2 = erfa.dtf2d("UTC", y, mo, d, h, mi, s)
    return u1, u2


def tt_to_tdb(tt):
    return tt + erfa.dtdb(J2000, tt - J2000, 0.0, 0.0, 0.0, 0.0) / erfa.DAYSEC


def to_equator(v):
    x, y, z = v
    return np.array([x, y * math.cos(EPS) - z * math.sin(EPS), y * math.sin(EPS) + z * math.cos(EPS)])


def to_ecliptic(v):
    x, y, z = v
    return np.array([x, y * math.cos(EPS) + z * math.sin(EPS), -y * math.sin(EPS) + z * math.cos(EPS)])


# --- two-body motion; elements (a, e, incl, node, peri, M, n), degrees and deg/day, ecliptic J2000

def elements_from_state(r, v):
    """Heliocentric ecliptic state (AU, AU/day) -> a, e, i, node, peri, M (deg); None unless 0 < e < 0.95."""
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


def _ellipse(el, dt):
    """Eccentric anomaly dt days after the epoch, and the unit vectors P (to the perihelion) and Q."""
    a, e, inc, node, peri, m, n = el
    M = math.radians((m + n * dt) % 360)
    E = M if e < 0.9 else math.pi
    for _ in range(60):
        d = (E - e * math.sin(E) - M) / (1 - e * math.cos(E))
        E -= d
        if abs(d) < 1e-15:
            break
    w, o, i = math.radians(peri), math.radians(node), math.radians(inc)
    P = np.array([math.cos(o) * math.cos(w) - math.sin(o) * math.sin(w) * math.cos(i),
                  math.sin(o) * math.cos(w) + math.cos(o) * math.sin(w) * math.cos(i), math.sin(w) * math.sin(i)])
    Q = np.array([-math.cos(o) * math.sin(w) - math.sin(o) * math.cos(w) * math.cos(i),
                  -math.sin(o) * math.sin(w) + math.cos(o) * math.cos(w) * math.cos(i), math.cos(w) * math.sin(i)])
    return E, P, Q


# The two below round the same position in two orders (the generators' fixtures were written so); either
# one alone would move the last digits of the other's fixture.

def kepler_position(el, dt):
    """Heliocentric ecliptic position dt days after the epoch."""
    a, e = el[0], el[1]
    E, P, Q = _ellipse(el, dt)
    return P * (a * (math.cos(E) - e)) + Q * (a * math.sqrt(1 - e * e) * math.sin(E))


def kepler_state(el):
    """Heliocentric ecliptic position and velocity at the epoch."""
    a, e, n = el[0], el[1], el[6]
    E, P, Q = _ellipse(el, 0.0)
    b = a * math.sqrt(1 - e * e)
    edot = math.radians(n) / (1 - e * math.cos(E))
    r = P * a * (math.cos(E) - e) + Q * b * math.sin(E)
    v = (-P * a * math.sin(E) + Q * b * math.cos(E)) * edot
    return r, v


# --- sites and the observer

def read_obscodes():
    """The MPC list: code -> (longitude, rho cos phi', rho sin phi'), and code -> its line."""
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
    """A site given as an MPC code or as LON,LAT,ALT (degrees, WGS84, metres): its Earth-fixed place in AU."""
    if "," in site:
        lon, lat, alt = (float(x) for x in site.split(","))
        xyz = erfa.gd2gc(1, math.radians(lon), math.radians(lat), alt)
        return np.array(xyz) / erfa.DAU
    lon, c, s = codes[site]
    lon = math.radians(lon)
    return np.array([EARTH_RADIUS_AU * c * math.cos(lon), EARTH_RADIUS_AU * c * math.sin(lon), EARTH_RADIUS_AU * s])


def observer(site_vec, u1, u2):
    """The observer at the site (Earth-fixed, AU) at UTC u1 + u2, as a dict: u and tt (two-part JDs), tdb (JD),
    bary and helio (the observer's ICRS position from the barycentre and from the Sun), earth_helio_v (the
    Earth's heliocentric velocity, AU/day), gcrs (the site from the geocentre) and c2i (GCRS -> CIRS)."""
    tai1, tai2 = erfa.utctai(u1, u2)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    tdb2 = tt2 + erfa.dtdb(tt1, tt2, 0.0, 0.0, 0.0, 0.0) / erfa.DAYSEC
    pvh, pvb = erfa.epv00(tt1, tdb2)
    c2i = erfa.c2i06a(tt1, tt2)
    rot = erfa.rz(-erfa.era00(u1, u2), np.identity(3))  # Earth-fixed -> CIRS
    gcrs = erfa.trxp(c2i, erfa.rxp(rot, site_vec))
    return dict(u=(u1, u2), tt=(tt1, tt2), tdb=tt1 + tdb2, bary=np.array(pvb["p"]) + gcrs,
                helio=np.array(pvh["p"]) + gcrs, earth_helio_v=np.array(pvh["v"]), gcrs=gcrs, c2i=c2i)


# --- the n-body model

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


def earth_state(tdb):
    _, pvb = erfa.epv00(J2000, tdb - J2000)
    return np.array(pvb["p"]), np.array(pvb["v"])


def rhs(t, y):
    n = len(y) // 6
    x = y[: 3 * n].reshape(n, 3)
    v = y[3 * n:]
    b = bodies(t)
    acc = np.zeros((n, 3))
    for gm, p in zip(BODY_GM, b):
        d = p - x
        r = np.linalg.norm(d, axis=1)
        acc += gm * d / r[:, None] ** 3
    return np.concatenate([v, acc.ravel()])


def integrate(y0, t_from, t_to, rtol=1e-13):
    """y0: the particles' positions, then their velocities (barycentric ICRS); dense output."""
    from scipy.integrate import solve_ivp  # here, so that the two-body generator needs no scipy

    return solve_ivp(rhs, (t_from, t_to), y0, method="DOP853", rtol=rtol, atol=1e-16, dense_output=True)


def states_y0(states, epoch):
    """Heliocentric equatorial (position, velocity) pairs at the epoch (TDB) -> y0 for integrate."""
    sun_p, sun_v = sun_state(epoch)
    return np.concatenate([r + sun_p for r, _ in states] + [v + sun_v for _, v in states])


def integrate_elements(els, epoch, t_to, rtol=1e-13):
    """The variants' elements turned to their states at the epoch (TDB) and integrated together to t_to."""
    states = [(to_equator(r), to_equator(v)) for r, v in (kepler_state(el) for el in els)]
    return integrate(states_y0(states, epoch), epoch, t_to, rtol)


def draw_motion(rng):
    """A direction from the Earth and a velocity relative to it of 3 to 20 km/s (AU/day)."""
    u = rng.normal(size=3)
    u /= np.linalg.norm(u)
    rel = rng.normal(size=3)
    rel *= rng.uniform(3, 20) / np.linalg.norm(rel) / AU_KM * 86400
    return u, rel


def variants_at_epoch(rng, tdb_now, epoch, dist, spread, count, check_times):
    """count variants placed dist AU from the Earth at tdb_now (spread relative to the distance), carried to
    the epoch by the n-body model; drawn again until none comes within 3 Earth radii of the Earth's centre
    at check_times and all are ellipses at the epoch. Their elements (a, e, i, node, peri, M) at the epoch."""
    earth, earth_v = earth_state(tdb_now)
    while True:
        u, rel = draw_motion(rng)
        xs, vs = [], []
        for _ in range(count):
            xs.append(earth + dist * (u + spread * rng.normal(size=3)))
            vs.append(earth_v + rel * (1 + 0.02 * rng.normal()) + 0.02 * np.linalg.norm(rel) * rng.normal(size=3))
        sol = integrate(np.concatenate(xs + vs), tdb_now, epoch)
        if any(np.min(np.linalg.norm(sol.sol(t)[: 3 * count].reshape(count, 3) - earth_state(t)[0], axis=1))
               < 3 * EARTH_RADIUS_AU for t in check_times):
            continue
        y = sol.y[:, -1]
        sun_p, sun_v = sun_state(epoch)
        els = []
        for m in range(count):
            el = elements_from_state(to_ecliptic(y[3 * m: 3 * m + 3] - sun_p),
                                     to_ecliptic(y[3 * count + 3 * m: 3 * count + 3 * m + 3] - sun_v))
            if el is None:
                break
            els.append(el)
        else:
            return els


# --- the place and the motion

def path(sol, k):
    """Variant k's barycentric position as a function of TDB, from the dense output."""
    return lambda t: sol.sol(t)[3 * k: 3 * k + 3]


def light_time(position, tdb, obs, tol=1e-14, tries=30):
    """The astrometric vector from obs (position at tdb) to the body whose position(t) is given, the light
    time iterated to tol days."""
    tau = 0.0
    for _ in range(tries):
        new = np.linalg.norm(position(tdb - tau) - obs) / C_AU_DAY
        done = abs(new - tau) < tol
        tau = new
        if done:
            break
    return position(tdb - tau) - obs


def radec(d):
    return math.atan2(d[1], d[0]) % (2 * math.pi), math.atan2(d[2], math.hypot(d[0], d[1]))


def motion(d0, d1):
    """Rate (arcsec/min) and position angle (deg) between two (RA, Dec) places CADENCE seconds apart."""
    dra = math.atan2(math.sin(d1[0] - d0[0]), math.cos(d1[0] - d0[0])) * math.cos((d0[1] + d1[1]) / 2)
    ddec = d1[1] - d0[1]
    rate = math.hypot(dra, ddec) * 206264.806 / (CADENCE / 60)
    return rate, math.degrees(math.atan2(dra, ddec)) % 360


def motions(sol, count, now, later):
    """Each variant's place vector from the observer now, with its rate and position angle to later
    (observer dicts)."""
    out = []
    for k in range(count):
        d0 = light_time(path(sol, k), now["tdb"], now["bary"])
        d1 = light_time(path(sol, k), later["tdb"], later["bary"])
        out.append((d0,) + motion(radec(d0), radec(d1)))
    return out


def percentile(sorted_values, p):
    at = (len(sorted_values) - 1) * p
    below = int(math.floor(at))
    if below + 1 >= len(sorted_values):
        return sorted_values[-1]
    return sorted_values[below] + (sorted_values[below + 1] - sorted_values[below]) * (at - below)


def arc(angles):
    """The smallest arc (start, end; degrees) holding all the angles."""
    a = sorted(x % 360 for x in angles)
    n = len(a)
    gaps = [(a[k + 1] - a[k]) if k + 1 < n else a[0] + 360 - a[-1] for k in range(n)]
    largest = max(range(n), key=lambda k: (gaps[k], -k))
    return a[(largest + 1) % n], a[largest]


# --- orbits.all lines and the .inc file

def orbit_line(name, h, g, packed, el):
    """An orbits.all line from (a, e, i, node, peri, M at the epoch); n from a."""
    a, e, inc, node, peri, m = el
    n = math.degrees(K / a ** 1.5)
    return f"{name} {h} {g} {packed} {m:.15g} {peri:.15g} {node:.15g} {inc:.15g} {e:.15g} {n:.15g} {a:.15g}"


def read_orbits(lines):
    """orbits.all lines -> {name: (H, G, packed epoch, [(a, e, i, node, peri, M, n)...])}, as written."""
    groups = {}
    for line in lines:
        f = line.split()
        m, peri, node, inc, e, n, a = (float(x) for x in f[4:11])
        groups.setdefault(f[0], (f[1], f[2], f[3], []))[3].append((a, e, inc, node, peri, m, n))
    return groups


def cpp_row(*values):
    """One initialiser row: strings quoted, None as NONE, booleans, integers, doubles to the last digit."""
    def literal(v):
        if v is None:
            return "NONE"
        if isinstance(v, str):
            return f'"{v}"'
        if isinstance(v, (bool, np.bool_)):
            return "true" if v else "false"
        if isinstance(v, (int, np.integer)):
            return str(int(v))
        return repr(float(v))
    return "    {" + ", ".join(literal(v) for v in values) + "},"


def write_inc(out, script, tools, prefix, orbit_lines, sites, code_lines, tables, note=""):
    """The fixture: a header naming the generator, PREFIX_ORBITS (orbits.all) and PREFIX_OBSCODES (the MPC
    list's lines for the coded sites) as C++ raw strings, then each table (struct name, its members, array
    name, rows) as a struct and a constexpr array."""
    y, mo, d, h, mi, s = TARGET
    used = [code_lines[site] for site in sites if "," not in site]
    with open(out, "w", encoding="utf-8") as f:
        f.write(f"// Generated by tools/envelope-fixtures/{os.path.basename(script)} ({tools}); do not edit.\n")
        f.write(f"// Target {y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{s:02.0f}Z, cadence {CADENCE:g} s{note}.\n")
        f.write(f'constexpr const char* {prefix}_ORBITS = R"(' + "\n".join([ORBITS_HEADER] + orbit_lines) + '\n)";\n')
        f.write(f'constexpr const char* {prefix}_OBSCODES = R"(<pre>\nCode  Long.   cos      sin    Name\n' +
                "\n".join(used) + '\n</pre>\n)";\n')
        for struct, members, array, rows in tables:
            f.write(f"struct {struct} {{\n{members}}};\n")
            f.write(f"constexpr {struct} {array}[] = {{\n" + "\n".join(rows) + "\n};\n")
