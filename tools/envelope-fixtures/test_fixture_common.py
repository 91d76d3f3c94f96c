#!/usr/bin/python3
"""Checks of fixture_common.py, the part the fixture generators share. Run
from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/test_fixture_common.py
"""
import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402


def ellipse(a, e, inc, node, peri, m):
    return a, e, inc, node, peri, m, math.degrees(fc.K / a ** 1.5)


ELEMENTS = [ellipse(1.9, 0.12, 3.0, 10.0, 150.0, 200.0), ellipse(0.92, 0.19, 3.3, 204.0, 126.7, 127.3),
            ellipse(2.6, 0.62, 41.0, 300.0, 12.0, 355.0)]


class TwoBody(unittest.TestCase):
    def test_elements_state_and_position_agree(self):
        for el in ELEMENTS:
            r, v = fc.kepler_state(el)
            np.testing.assert_allclose(fc.elements_from_state(r, v), el[:6], rtol=0, atol=1e-9)
            self.assertLess(np.linalg.norm(fc.kepler_position(el, 0.0) - r), 1e-14)
            h = 1e-3
            slope = (fc.kepler_position(el, h) - fc.kepler_position(el, -h)) / (2 * h)
            np.testing.assert_allclose(slope, v, rtol=0, atol=1e-11)
            period = 360 / el[6]
            np.testing.assert_allclose(fc.kepler_position(el, period), r, rtol=0, atol=1e-9)

    def test_perihelion_and_aphelion(self):
        a, e = 2.6, 0.62
        el = ellipse(a, e, 41.0, 300.0, 12.0, 0.0)
        self.assertAlmostEqual(np.linalg.norm(fc.kepler_position(el, 0.0)), a * (1 - e), places=12)
        self.assertAlmostEqual(np.linalg.norm(fc.kepler_position(el, 180 / el[6])), a * (1 + e), places=12)


class Observer(unittest.TestCase):
    def test_sites_and_the_observer(self):
        codes, lines = fc.read_obscodes()
        self.assertTrue(lines["568"].startswith("568"))
        self.assertAlmostEqual(np.linalg.norm(fc.site_itrs_au("0,0,0", codes)) * fc.AU_KM, 6378.137, places=6)
        lon, c, s = codes["568"]
        vec = fc.site_itrs_au("568", codes)
        self.assertAlmostEqual(math.degrees(math.atan2(vec[1], vec[0])) % 360, lon, places=9)
        self.assertAlmostEqual(np.linalg.norm(vec) * fc.AU_KM, 6378.137 * math.hypot(c, s), places=6)
        # The code and the geodetic place of the Maunakea summit name one spot.
        geodetic = fc.site_itrs_au(f"{lon},19.8261,4200", codes)
        self.assertLess(np.linalg.norm(vec - geodetic) * fc.AU_KM, 1.0)

        u1, u2 = fc.utc_jd(*fc.TARGET)
        centre, site = fc.observer(np.zeros(3), u1, u2), fc.observer(vec, u1, u2)
        sun_p, _ = fc.sun_state(centre["tdb"])
        np.testing.assert_allclose(centre["bary"] - centre["helio"], sun_p, rtol=0, atol=1e-15)
        # TDB from UTC: 37 leap seconds, 32.184 s and the periodic part below 2 ms.
        self.assertAlmostEqual((centre["tdb"] - u1 - u2) * 86400, 69.184, delta=0.002)
        # The site turned, not stretched; its declination near its geocentric latitude (precession since J2000).
        self.assertAlmostEqual(np.linalg.norm(site["gcrs"]), np.linalg.norm(vec), places=18)
        self.assertAlmostEqual(site["gcrs"][2], vec[2], delta=np.linalg.norm(vec) * math.radians(0.5))
        np.testing.assert_allclose(site["bary"] - centre["bary"], site["gcrs"], rtol=0, atol=1e-15)
        # Its right ascension the local sidereal time (mean sidereal time of date; precession below 0.5 deg).
        gmst = (18.697374558 + 24.06570982441908 * (u1 + u2 - fc.J2000)) * 15
        offset = (math.degrees(fc.radec(site["gcrs"])[0]) - gmst - lon + 180) % 360 - 180
        self.assertLess(abs(offset), 0.5)


class Place(unittest.TestCase):
    def test_light_time(self):
        obs = np.array([0.3, -0.9, 0.1])
        p0, vel = np.array([1.5, 0.2, -0.4]), np.array([0.004, -0.012, 0.003])
        d = fc.light_time(lambda t: p0 + vel * (t - 1000.0), 1000.0, obs)
        tau = np.linalg.norm(d) / fc.C_AU_DAY
        np.testing.assert_allclose(d, p0 - vel * tau - obs, rtol=0, atol=1e-15)
        self.assertGreater(tau, 0.005)

    def test_motion(self):
        step = math.radians(1 / 3600) * fc.CADENCE / 60  # 1 arcsec/min
        dec = math.radians(60)
        for d0, d1, pa in [((1.0, dec), (1.0, dec + step), 0.0), ((1.0, dec), (1.0 + step / math.cos(dec), dec), 90.0),
                           ((2 * math.pi - step, 0.0), (0.0, 0.0), 90.0), ((1.0, 0.0), (1.0, -step), 180.0)]:
            rate, angle = fc.motion(d0, d1)
            self.assertAlmostEqual(rate, 1.0, places=5)
            self.assertAlmostEqual(angle, pa, places=4)
        np.testing.assert_allclose(fc.radec(np.array([0.0, -1.0, 1.0])), (1.5 * math.pi, math.pi / 4), rtol=1e-15)

    def test_spread_of_the_variants(self):
        self.assertEqual(fc.arc([350.0, 10.0, 0.0, 355.0]), (350.0, 10.0))
        self.assertEqual(fc.arc([100.0, 40.0]), (40.0, 100.0))
        self.assertEqual(fc.percentile([1.0, 2.0, 3.0, 4.0], 0.5), 2.5)
        self.assertEqual(fc.percentile([1.0, 2.0, 3.0, 4.0], 1.0), 4.0)
        self.assertAlmostEqual(fc.percentile([1.0, 2.0, 3.0, 4.0], 0.05), 1.15, places=15)


class Writer(unittest.TestCase):
    def test_orbit_lines_and_rows(self):
        el = ELEMENTS[0]
        line = fc.orbit_line("A1", "20.0", "-", "K26C1", el[:6])
        groups = fc.read_orbits([line, line.replace("A1", "B2"), line])
        self.assertEqual(list(groups), ["A1", "B2"])
        h, g, packed, els = groups["A1"]
        self.assertEqual((h, g, packed, len(els)), ("20.0", "-", "K26C1", 2))
        np.testing.assert_allclose(els[1], el, rtol=1e-14, atol=0)
        self.assertEqual(fc.cpp_row("568", None, True, np.bool_(False), 3, np.int64(4), 0.1, np.float64(1) / 3),
                         '    {"568", NONE, true, false, 3, 4, 0.1, 0.3333333333333333},')


if __name__ == "__main__":
    unittest.main()
