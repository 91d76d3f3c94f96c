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
python3-erfa, by way of fixture_common.py beside this script: each variant a
massless particle, its initial state the heliocentric position and velocity
on its ellipse at the epoch's TDB, turned to the equator and moved by the
Sun's barycentric state (epv00); Newtonian point masses with the GM values of
DE440 for the Sun, Mercury, Venus, the Earth, the Moon and the Mars to
Neptune system barycentres, their positions evaluated by ERFA at every force
evaluation (epv00; moon98 added to the Earth; plan94 turned to ICRS axes by
the frame bias of bp00) - no JPL ephemeris file is packaged for Debian in a
form this script can read, so the bodies are ERFA's as in the program; the
particle in barycentric Cartesian coordinates (Cowell), integrated by DOP853
with rtol 1e-13 and atol 1e-16; light time iterated barycentrically on the
dense output to 1e-14 day; the observer as in make_topocentric_fixtures.py
(the Earth's barycentric place from epv00 plus the site). Run from the
repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_nbody_fixtures.py
"""
import os
import sys

import erfa
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402

OUT = os.path.join(fc.ROOT, "tests", "orbit_envelope", "nbody_fixture.inc")

# Epochs 0 h TT of the date: about -10.4, -4.4, -0.4, +1.6 and +9.6 days.
EPOCHS = [("K26C6", 2461380.5), ("K26CC", 2461386.5), ("K26CG", 2461390.5), ("K26CI", 2461392.5),
          ("K26CQ", 2461400.5)]
DISTANCES = [0.002, 0.005, 0.01, 0.02, 0.05, 0.2, 0.7, 2.0]
SITES = ["568", "E12", "G96", "500", "-70.7366,-30.2407,2715", "13.7,47.9,900"]
VARIANTS = 6


def make_objects(rng, tdb_now):
    """Variants placed around a state at the instant, carried back to their epoch by the same model."""
    lines = []
    for k, dist in enumerate(DISTANCES):
        for j, (packed, epoch_tt) in enumerate(EPOCHS):
            epoch = fc.tt_to_tdb(epoch_tt)
            # Never through the Earth on the way, and an ellipse at the epoch.
            check = np.linspace(min(tdb_now, epoch), max(tdb_now, epoch), 4000)[::20]
            els = fc.variants_at_epoch(rng, tdb_now, epoch, dist, 0.01, VARIANTS, check)
            lines += [fc.orbit_line(f"N{k}{j}{int(dist * 1000):04d}", "20.0", "0.15", packed, el) for el in els]
    return lines


def main():
    rng = np.random.default_rng(21)
    codes, code_lines = fc.read_obscodes()
    u1, u2 = fc.utc_jd(*fc.TARGET)
    tdb_now = fc.observer(np.zeros(3), u1, u2)["tdb"]
    lines = make_objects(rng, tdb_now)

    # The expected values come from the elements as written.
    observers = {}
    for site in SITES:
        vec = fc.site_itrs_au(site, codes)
        observers[site] = (fc.observer(vec, u1, u2), fc.observer(vec, u1, u2 + fc.CADENCE / erfa.DAYSEC))
    expected = []
    for name, (_, _, packed, els) in fc.read_orbits(lines).items():
        epoch = fc.tt_to_tdb(dict(EPOCHS)[packed])
        # Over the instant and the cadence after it, from whichever side the epoch lies.
        t_to = tdb_now - 0.02 if epoch > tdb_now else observers[SITES[0]][1]["tdb"] + 0.01
        sol = fc.integrate_elements(els, epoch, t_to)
        for site in SITES:
            now, later = observers[site]
            moving = fc.motions(sol, len(els), now, later)
            s = sorted(rate for _, rate, _ in moving)
            start, end = fc.arc([pa for _, _, pa in moving])
            dist = float(np.linalg.norm(sol.sol(now["tdb"])[:3] - now["bary"]))
            expected.append(fc.cpp_row(site, name, len(s), s[0], s[-1], fc.percentile(s, 0.5),
                                       fc.percentile(s, 0.05), fc.percentile(s, 0.95), start, end, dist))
        print(name, "done", file=sys.stderr)
    fc.write_inc(OUT, __file__, "scipy DOP853, pyerfa", "NBODY", lines, SITES, code_lines, [
        ("NBodyExpected", "    const char* site;\n    const char* designation;\n    int variants;\n"
         "    double rate_min, rate_max, rate_median, rate_p05, rate_p95;  // arcsec/min\n"
         "    double pa_start, pa_end;  // degrees\n    double distance_au;\n", "NBODY_EXPECTED", expected)])


if __name__ == "__main__":
    main()
