#!/usr/bin/python3
"""Reference values for the envelope seen from an observer's site.

Writes tests/orbit_envelope/topocentric_fixture.inc: an orbits.all text with
one variant orbit per object, placed 0.003 to 2 AU from the Earth at the
target instant; the lines of the MPC list for the codes used; and each
object's rate in arcsec/min and position angle in degrees from sites north
and south, east and west. Kept in the test program itself, so the test reads
no files beside it (it runs under Wine too).

Computed independently of the program, with pyerfa (Debian: python3-erfa),
by way of fixture_common.py beside this script: UTC -> TAI -> TT -> TDB, the
Earth from epv00, the site turned by the Earth rotation angle (UT1 = UTC, no
polar motion) and c2i06a, two-body positions from the elements by Kepler's
equation, light time iterated with full propagation to 1e-13 day,
astrometric directions (no aberration) in the J2000 equator. Run from the
repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_topocentric_fixtures.py
"""
import math
import os
import sys

import erfa
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402

OUT = os.path.join(fc.ROOT, "tests", "orbit_envelope", "topocentric_fixture.inc")

EPOCH = "K26C1"  # 2026-12-01, read as TT
EPOCH_JD = 2461375.5

# Sites: code form and LON,LAT,ALT form, north and south, east and west.
SITES = ["568", "E12", "G96", "500", "-70.7366,-30.2407,2715", "13.7,47.9,900", "151.2,-33.9,50"]

DISTANCES = [0.003, 0.008, 0.02, 0.05, 0.15, 0.5, 1.2, 2.0]


def equatorial(el):
    """The two-body heliocentric equatorial position as a function of TDB."""
    return lambda t: fc.to_equator(fc.kepler_position(el, t - EPOCH_JD))


def make_objects():
    """One elliptic orbit per distance and direction, fixed by a seeded generator."""
    rng = np.random.default_rng(15)
    at = fc.observer(np.zeros(3), *fc.utc_jd(*fc.TARGET))
    earth, earth_v = fc.to_ecliptic(at["helio"]), fc.to_ecliptic(at["earth_helio_v"])
    lines = []
    for k, dist in enumerate(DISTANCES):
        for side in range(2):
            while True:
                u, rel = fc.draw_motion(rng)
                el = fc.elements_from_state(earth + dist * u, earth_v + rel)
                if el:
                    a, e, inc, node, peri, m_now = el
                    break
            n = math.degrees(fc.K / a ** 1.5)
            m_epoch = (m_now - n * (at["tdb"] - EPOCH_JD)) % 360
            lines.append(fc.orbit_line(f"T{k}{side}{int(dist * 1000):04d}", "20.0", "0.15", EPOCH,
                                       (a, e, inc, node, peri, m_epoch)))
    return lines


def main():
    codes, code_lines = fc.read_obscodes()
    lines = make_objects()
    # The expected values come from the elements as written, not as computed.
    objects = fc.read_orbits(lines)
    u1, u2 = fc.utc_jd(*fc.TARGET)
    expected = []
    for site in SITES:
        vec = fc.site_itrs_au(site, codes)
        now, later = fc.observer(vec, u1, u2), fc.observer(vec, u1, u2 + fc.CADENCE / erfa.DAYSEC)
        for name, (_, _, _, (el,)) in objects.items():
            position = equatorial(el)
            d0 = fc.light_time(position, now["tdb"], now["helio"], tol=1e-13, tries=20)
            d1 = fc.light_time(position, later["tdb"], later["helio"], tol=1e-13, tries=20)
            rate, pa = fc.motion(fc.radec(d0), fc.radec(d1))
            dist = float(np.linalg.norm(position(now["tdb"]) - now["helio"]))
            expected.append(fc.cpp_row(site, name, rate, pa, dist))
    fc.write_inc(OUT, __file__, "pyerfa", "TOPO", lines, SITES, code_lines, [
        ("TopoExpected", "    const char* site;\n    const char* designation;\n    double rate;  // arcsec/min\n"
         "    double pa;    // degrees\n    double distance_au;\n", "TOPO_EXPECTED", expected)])


if __name__ == "__main__":
    main()
