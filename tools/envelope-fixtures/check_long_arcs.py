#!/usr/bin/python3
"""Long arcs of the n-body model, computed independently of the program.

Integrates, as make_nbody_fixtures.py does (scipy DOP853, ERFA's bodies at
every evaluation, DE440 masses; the model in fixture_common.py beside this
script):

- 99942 Apophis from the JPL#218 orbit (epoch 2021-01-01.0 TDB, JPL Horizons)
  to its 2029 April 13 encounter: the closest distance from the Earth's
  centre and its time, from the elements and from the published ICRF state;
- the variant A9 of the command-line test (epoch 2024-08-01, seen from site
  568 on 2025-12-13 06:00 UTC, 500 days later): its rate and position angle.

The program's own figures are checked against these in
tests/orbit_envelope/nbody_test.cpp and envelope_cli_test.cpp. Run from the
repository root (takes about a minute):

    /usr/bin/python3 tools/envelope-fixtures/check_long_arcs.py
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402


def apophis():
    epoch = 2459215.5
    a = 0.9225071817339578
    el = (a, 0.1915216892529348, 3.336751319526047, 204.0389271089114, 126.6520518833791, 127.3225632500591,
          math.degrees(fc.K / a ** 1.5))
    r, v = fc.kepler_state(el)
    state = (np.array([-4.098530837957945E-01, 9.070198867765817E-01, 3.267919471926086E-01]),
             np.array([-1.507552412223498E-02, -3.713559924880165E-03, -1.761867984500986E-03]))
    start = 2462240.375  # 2029-04-13 21:00 TDB
    for label, (p0, v0) in (("elements", (fc.to_equator(r), fc.to_equator(v))), ("ICRF state", state)):
        sol = fc.integrate(fc.states_y0([(p0, v0)], epoch), epoch, start + 0.07, rtol=1e-12)
        ts = np.linspace(start, start + 0.0625, 3001)
        d = [np.linalg.norm(sol.sol(t)[:3] - fc.earth_state(t)[0]) * fc.AU_KM for t in ts]
        k = int(np.argmin(d))
        print(f"Apophis from the {label}: closest {d[k]:.0f} km at 21:{(ts[k] - start) * 1440:05.2f} TDB")


def a9():
    el = (1.90, 0.12, 3.0, 10.0, 150.0, 200.0, 0.40)
    epoch = fc.tt_to_tdb(2460523.5)
    codes, _ = fc.read_obscodes()
    vec = fc.site_itrs_au("568", codes)
    u1, u2 = fc.utc_jd(2025, 12, 13, 6, 0, 0.0)
    now, later = fc.observer(vec, u1, u2), fc.observer(vec, u1, u2 + 60 / 86400)
    sol = fc.integrate_elements([el], epoch, later["tdb"] + 0.01)
    (_, rate, pa), = fc.motions(sol, 1, now, later)
    print(f"A9 from 568: {rate:.5f} arcsec/min at {pa:.3f} deg")


if __name__ == "__main__":
    a9()
    apophis()
