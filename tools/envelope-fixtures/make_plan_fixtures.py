#!/usr/bin/python3
"""Reference values for tonight's plan from the envelope.

Writes tests/orbit_envelope/plan_fixture.inc: an orbits.all text with 24
variants per object (objects 0.01 to 0.8 AU from the Earth, spread a few
arcminutes to a few degrees, with and without H and G); the lines of the MPC
list for the codes used; the Sun and the Moon at the instant from each site;
and each object's plan: centre, spread, altitude and azimuth, Moon
separation, V, observable flag, visible stretch, search grid and pointings.

Computed independently of the program, with Debian's python3-erfa and
python3-scipy, by way of fixture_common.py beside this script. The variants
move as in make_nbody_fixtures.py (scipy DOP853 with ERFA's bodies, light
time on the dense output); every variant is integrated over the whole walk,
and the walk takes the dense output at each 5-minute step. The horizon comes
from ERFA's own CIRS-to-observed routine (atio13, no refraction: pressure 0;
it adds the diurnal aberration, below 0.3 arcsec), the site's geodetic
latitude from gc2gd (WGS84) for a code; the Sun is seen at its heliocentric
origin, the Moon from moon98 less the site.
Run from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_plan_fixtures.py
"""
import math
import os
import sys

import erfa
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402

OUT = os.path.join(fc.ROOT, "tests", "orbit_envelope", "plan_fixture.inc")

EPOCH = ("K26CC", 2461386.5)  # 0 h TT, about 3.4 days before the instant
# Night at Maunakea, dusk at Siding Spring, dawn in Chile, day in Austria, and the geocentre.
SITES = ["568", "E12", "-70.7366,-30.2407,2715", "13.7,47.9,900", "500"]
# Distance from the Earth (AU), spread of the places (relative), H and G as written.
OBJECTS = [(0.01, 0.003, "22.1", "0.15"), (0.05, 0.01, "19.4", "-"), (0.2, 0.0005, "17.0", "0.25"),
           (0.8, 0.02, "-", "0.15"), (0.02, 0.03, "24.6", "0.15"), (0.1, 0.006, "20.3", "0.15"),
           (0.3, 0.004, "18.8", "0.15"), (0.04, 0.015, "21.7", "0.15")]
VARIANTS = 24
FWHM, STACK, FIELD, MIN_ALT, SUN_LIMIT = 3.0, 30.0, (30.0, 20.0), 20.0, -12.0
STEPS = 288
STEP_DAYS = 5 / 1440
ARCMIN = 180 * 60 / math.pi


def angle(a, b):
    return math.atan2(np.linalg.norm(np.cross(a, b)), float(np.dot(a, b)))


def make_objects(rng, tdb_now):
    lines = []
    packed, epoch_tt = EPOCH
    epoch = fc.tt_to_tdb(epoch_tt)
    for k, (dist, spread, h, g) in enumerate(OBJECTS):
        els = fc.variants_at_epoch(rng, tdb_now, epoch, dist, spread, VARIANTS, np.linspace(epoch, tdb_now, 200))
        lines += [fc.orbit_line(f"P{k}{int(dist * 1000):04d}", h, g, packed, el) for el in els]
    return lines


class Site:
    def __init__(self, text, codes):
        self.text = text
        self.vec = fc.site_itrs_au(text, codes)
        self.horizon = text != "500"
        if "," in text:
            lon, lat, alt = (float(x) for x in text.split(","))
            self.elong, self.phi, self.hm = math.radians(lon), math.radians(lat), alt
        elif self.horizon:
            self.elong, self.phi, self.hm = erfa.gc2gd(1, self.vec * erfa.DAU)

    def altaz(self, d, at):
        """Geometric altitude and azimuth, degrees, by ERFA's CIRS-to-observed transformation."""
        cirs = at["c2i"] @ (d / np.linalg.norm(d))
        ri = math.atan2(cirs[1], cirs[0]) % (2 * math.pi)
        di = math.atan2(cirs[2], math.hypot(cirs[0], cirs[1]))
        aob, zob, _, _, _ = erfa.atio13(ri, di, at["u"][0], at["u"][1], 0.0, self.elong, self.phi, self.hm,
                                        0.0, 0.0, 0.0, 0.0, 0.0, 0.0)
        return 90 - math.degrees(zob), math.degrees(aob) % 360


def hg(h, g, r, delta, alpha):
    t = math.tan(alpha / 2)
    phi1, phi2 = math.exp(-3.33 * t ** 0.63), math.exp(-1.87 * t ** 1.22)
    return h + 5 * math.log10(r * delta) - 2.5 * math.log10((1 - g) * phi1 + g * phi2)


def count(raw):
    """A ceiling, and whether the value lies so near a whole number that the envelope's own error may flip it."""
    return math.ceil(raw), abs(raw - round(raw)) < 0.01


def main():
    rng = np.random.default_rng(22)
    codes, code_lines = fc.read_obscodes()
    u1, u2 = fc.utc_jd(*fc.TARGET)
    tdb_now = fc.observer(np.zeros(3), u1, u2)["tdb"]
    lines = make_objects(rng, tdb_now)
    groups = fc.read_orbits(lines)

    sites = [Site(s, codes) for s in SITES]
    walk = {s.text: [fc.observer(s.vec, u1, u2 + k * STEP_DAYS) for k in range(STEPS + 1)] for s in sites}
    later = {s.text: fc.observer(s.vec, u1, u2 + fc.CADENCE / erfa.DAYSEC) for s in sites}
    sky, expected = [], []
    for s in sites:
        at = walk[s.text][0]
        moon = np.array(erfa.moon98(*at["tt"])["p"]) - at["gcrs"]
        moon_helio = at["helio"] + moon
        illum = (1 + math.cos(angle(moon_helio, moon))) / 2
        sun_alt = [s.altaz(-w["helio"], w)[0] for w in walk[s.text]] if s.horizon else None
        moon_alt = s.altaz(moon, at)[0] if s.horizon else None
        sky.append(fc.cpp_row(s.text, sun_alt[0] if sun_alt else None, moon_alt, illum))
        s.moon, s.sun_alt = moon, sun_alt

    epoch = fc.tt_to_tdb(EPOCH[1])
    t_end = max(w[-1]["tdb"] for w in walk.values()) + 0.01
    for name, (h_text, g_text, _, els) in groups.items():
        sol = fc.integrate_elements(els, epoch, t_end)
        for s in sites:
            at = walk[s.text][0]
            moving = fc.motions(sol, len(els), at, later[s.text])
            places = [d for d, _, _ in moving]
            r_sorted = sorted(rate for _, rate, _ in moving)
            p05, p95 = fc.percentile(r_sorted, 0.05), fc.percentile(r_sorted, 0.95)
            start, end = fc.arc([pa for _, _, pa in moving])
            width = (end - start) % 360

            units = [d / np.linalg.norm(d) for d in places]
            c = sum(units)
            c /= np.linalg.norm(c)
            ra = math.degrees(math.atan2(c[1], c[0])) % 360
            dec = math.degrees(math.atan2(c[2], math.hypot(c[0], c[1])))
            apart = [angle(u, c) * ARCMIN for u in units]
            spread95, spread_max = fc.percentile(sorted(apart), 0.95), max(apart)
            moon_sep = math.degrees(angle(c, s.moon))
            v = None
            if h_text != "-":
                g = float(g_text) if g_text != "-" else 0.15
                mags = []
                for d in places:
                    obj = at["helio"] + d
                    mags.append(hg(float(h_text), g, np.linalg.norm(obj), np.linalg.norm(d), angle(obj, d)))
                v = float(np.median(mags))

            alt = az = None
            observable, first, last = -1, -1, -1
            if s.horizon:
                alt, az = s.altaz(c, at)
                observable = int(alt >= MIN_ALT and s.sun_alt[0] <= SUN_LIMIT)
                chosen = int(np.argmin(apart))
                for k, w in enumerate(walk[s.text]):
                    d = fc.light_time(fc.path(sol, chosen), w["tdb"], w["bary"])
                    up = s.altaz(d, w)[0] >= MIN_ALT and s.sun_alt[k] <= SUN_LIMIT
                    if up:
                        first = k if first < 0 else first
                        last = k
                    elif first >= 0:
                        break

            rate_step = FWHM / STACK
            pa_step = min(360.0, math.degrees(rate_step / p95)) if p95 > 0 else 360.0
            n_rate, near_rate = count((p95 - p05) / rate_step)
            n_pa, near_pa = count(width / pa_step)
            trials = (n_rate + 1) * (n_pa + 1)

            ra_r, dec_r = math.radians(ra), math.radians(dec)
            east = np.array([-math.sin(ra_r), math.cos(ra_r), 0])
            north = np.array([-math.sin(dec_r) * math.cos(ra_r), -math.sin(dec_r) * math.sin(ra_r), math.cos(dec_r)])
            xi, eta = [], []
            for u, a in zip(units, apart):
                if a <= spread95:
                    xi.append(float(np.dot(u, east) / np.dot(u, c)) * ARCMIN)
                    eta.append(float(np.dot(u, north) / np.dot(u, c)) * ARCMIN)
            n_e, near_e = count((max(xi) - min(xi)) / FIELD[0])
            n_n, near_n = count((max(eta) - min(eta)) / FIELD[1])
            pointings = max(1, n_e) * max(1, n_n)
            expected.append(fc.cpp_row(s.text, name, ra, dec, spread95, spread_max, alt, az, moon_sep, v, observable,
                                       first, last, rate_step, pa_step, trials, near_rate or near_pa, pointings,
                                       near_e or near_n))
        print(name, "done", file=sys.stderr)

    fc.write_inc(OUT, __file__, "scipy DOP853, pyerfa", "PLAN", lines, SITES, code_lines, [
        ("PlanSkyExpected", "    const char* site;\n"
         "    double sun_altitude_deg, moon_altitude_deg, moon_illumination;\n", "PLAN_SKY", sky),
        ("PlanExpected", "    const char* site;\n    const char* designation;\n"
         "    double ra_deg, dec_deg, spread_p95_arcmin, spread_max_arcmin;\n"
         "    double altitude_deg, azimuth_deg, moon_separation_deg, v_mag;\n"
         "    int observable;             // -1: none\n"
         "    int visible_from, visible_until;  // walk steps; -1: none\n"
         "    double grid_rate_step, grid_pa_step;\n"
         "    long long grid_trials;\n    bool trials_near_a_step;  // a count within 0.01 of a whole number\n"
         "    long long pointings;\n    bool pointings_near_a_step;\n", "PLAN_EXPECTED", expected)],
                 note=f"; FWHM {FWHM} arcsec, stack {STACK} min, field {FIELD[0]}x{FIELD[1]} arcmin, "
                      f"altitude >= {MIN_ALT} deg, Sun <= {SUN_LIMIT} deg")


if __name__ == "__main__":
    main()
