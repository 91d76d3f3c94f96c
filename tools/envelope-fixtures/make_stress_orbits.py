#!/usr/bin/python3
"""Crafted orbits.all files that load the site's n-body motion, for runs by hand.

Each case is a folder with one orbits.all, served by
`build/bin/orbfeed-sim --root OUT/CASE --port-file F` and read by
`larkspan --envelope --envelope-time 2025-12-16T00:00:00Z --envelope-site 568`
with LARKSPAN_ORBIT_SERVICE=http://127.0.0.1:PORT/ (time it with
/usr/bin/time -f "%e s %M KB"):

- circler-255, normal-255: one object of 256 variants at an epoch two years
  before the instant, one of them circling the Earth at three Earth radii;
  the same object without it. The circling variant alone takes the steps of
  thousands of orbits; its mates' places must not wait for it.
- circler-15, normal-15: the same with 15 ordinary variants.
- walk-circler, walk-normal: 256 objects of one variant each sharing an
  epoch 5 days before the instant (the plan walks them in one batch), one
  of them circling the Earth; the same without it.
- epoch-1800: one variant with its epoch in 1800 (skipped from the site).
- epoch-10y: one variant with an epoch just under ten years
  before the instant, the longest arc the site's motion takes.
- epoch-1950-8: eight objects at an epoch in 1950 (skipped from the site).
- epoch-9y-8: eight objects at one epoch nine years before the instant: the
  threads need the same days of the bodies' table at once.

The ordinary variants are main-belt-like ellipses drawn around one orbit,
far from every planet on their way. Run from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_stress_orbits.py OUT
"""
import math
import os
import sys

import erfa
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402

INSTANT = (2025, 12, 16, 0, 0, 0.0)  # UTC
EARTH_GM = fc.BODY_GM[3]  # AU^3/day^2


def packed(y, m, d):
    """The packed MPC date of y-m-d (1800 to 2099)."""
    digits = "0123456789ABCDEFGHIJKLMNOPQRSTUV"
    return "IJK"[y // 100 - 18] + f"{y % 100:02d}" + digits[m] + digits[d]


def epoch_days_before(days):
    """(packed date, JD TT of its 0 h) `days` whole days before the instant's date."""
    jd = sum(erfa.cal2jd(*INSTANT[:3])) - days
    y, m, d, _ = erfa.jd2cal(jd, 0.0)
    return packed(y, m, d), jd


def ordinary(rng, count):
    """Elements (a, e, i, node, peri, M at the epoch) of `count` variants of one main-belt-like object."""
    return [(2.4 + rng.normal(0, 0.01), 0.15 + rng.normal(0, 0.002), 8 + rng.normal(0, 0.05),
             120 + rng.normal(0, 0.05), 40 + rng.normal(0, 0.1), 200 + rng.normal(0, 0.2)) for _ in range(count)]


def circler(epoch_tt):
    """Elements of a circle about the Earth's centre of three Earth radii at the epoch (heliocentric)."""
    tdb = fc.tt_to_tdb(epoch_tt)
    pvh, _ = erfa.epv00(fc.J2000, tdb - fc.J2000)
    p, v = fc.to_ecliptic(np.array(pvh["p"])), fc.to_ecliptic(np.array(pvh["v"]))
    r = 3 * fc.EARTH_RADIUS_AU
    # In the ecliptic plane: out from the Sun, moving along the Earth's way.
    u = p / np.linalg.norm(p)
    w = np.cross([0.0, 0.0, 1.0], u)
    el = fc.elements_from_state(p + r * u, v + math.sqrt(EARTH_GM / r) * w)
    assert el is not None
    return el


def write(out, case, lines):
    os.makedirs(os.path.join(out, case), exist_ok=True)
    with open(os.path.join(out, case, "orbits.all"), "w", encoding="utf-8", newline="\n") as f:
        f.write(fc.ORBITS_HEADER + "\n" + "".join(line + "\n" for line in lines))


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(7)
    two_years, two_years_tt = epoch_days_before(730)
    normal = ordinary(rng, 255)
    circle = circler(two_years_tt)
    one = [fc.orbit_line("STRESS1", "18.0", "0.15", two_years, el) for el in normal]
    odd = fc.orbit_line("STRESS1", "18.0", "0.15", two_years, circle)
    write(out, "circler-255", one[:128] + [odd] + one[128:])
    write(out, "normal-255", one)
    write(out, "circler-15", one[:7] + [odd] + one[7:15])
    write(out, "normal-15", one[:15])

    days5, days5_tt = epoch_days_before(5)
    objects = [fc.orbit_line(f"W{k:04d}", "18.0", "0.15", days5, el) for k, el in enumerate(normal)]
    odd = fc.orbit_line("W9999", "18.0", "0.15", days5, circler(days5_tt))
    write(out, "walk-circler", objects[:100] + [odd] + objects[100:])
    write(out, "walk-normal", objects)

    write(out, "epoch-1800", [fc.orbit_line("OLD1800", "18.0", "0.15", packed(1800, 1, 1), normal[0])])
    ten, _ = epoch_days_before(3650)
    write(out, "epoch-10y", [fc.orbit_line("TENYEARS", "18.0", "0.15", ten, el) for el in normal[:1]])
    write(out, "epoch-1950-8",
          [fc.orbit_line(f"OLD{k}", "18.0", "0.15", packed(1950, 6, 1), el) for k, el in enumerate(normal[:8])])
    nine, _ = epoch_days_before(3287)
    write(out, "epoch-9y-8", [fc.orbit_line(f"NINE{k}", "18.0", "0.15", nine, el) for k, el in enumerate(normal[:8])])


if __name__ == "__main__":
    main()
