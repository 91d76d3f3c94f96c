#!/usr/bin/python3
"""Reference values for tonight's priority figures of the plan.

Writes tests/orbit_envelope/tonight_fixture.inc: an orbits.all text and the
MPC list's line for the site, and for each object the share of its variants
with perihelion q = a (1 - e) at most 1.3 AU, the median distance from the
site and the share within 0.05 AU, the last-observation date of its first
line and the days since, and the 95 % spread and the camera fields a day
after the instant.

The objects are made to sit on the edges of those figures:
- NQ130: perihelia from 1.2 to 1.45 AU, one of them exactly 1.3 (2.6 x 0.5)
  and two a hair to either side;
- NC050: distances from the site on both sides of 0.05 AU;
- NG030: a tight cloud 0.03 AU away whose speeds differ, so that it needs
  more fields tomorrow than today;
- D1..D8: first lines whose date is invalid (month 13, 29 February of a
  common year, year 0), missing, nine digits long, valid, on the day of the
  instant and after it, while later lines carry another date; D3's lines are
  split by D4's, so its first line is not the start of a block;
- F0040: a first line (with the date) whose epoch lies more than 3652.5 days
  from the instant, so that the program gives it no place: it counts in no
  share, though its date is the object's;
- FALL: every variant so far off: no figures but the date.

Computed independently of the program, with pyerfa (Debian: python3-erfa),
by way of fixture_common.py beside this script: two-body positions from the
elements as written (epoch read as TDB, as in make_topocentric_fixtures.py),
the observer at the site from ERFA, light time iterated to 1e-13 day, at the
instant and 24 hours later. Run from the repository root:

    /usr/bin/python3 tools/envelope-fixtures/make_tonight_fixtures.py
"""
import datetime
import math
import os
import re
import sys

import erfa
import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
import fixture_common as fc  # noqa: E402

OUT = os.path.join(fc.ROOT, "tests", "orbit_envelope", "tonight_fixture.inc")

SITE = "568"
EPOCH = ("K26C1", 2461375.5)      # 2026-12-01
FAR_EPOCH = ("K14C1", 2457357.5)  # 2014-12-01: beyond the program's span
MAX_EPOCH_SPAN_DAYS = 3652.5       # the program's documented limit for a place from the site
TOMORROW_DAYS = 1.0
NEO_Q_AU, CLOSE_AU = 1.3, 0.05
FIELD = (30.0, 20.0)               # the default camera field, arcmin
ARCMIN = 180 * 60 / math.pi
LATER_DATE = "20261214"            # what the lines after an object's first carry
# A raw field count this near a whole number, or a distance this near 0.05
# AU, would let the program's own rounding decide: the generator refuses it.
STEP_MARGIN, CLOSE_MARGIN_AU = 0.01, 1e-5


def epoch_jd(packed):
    return {EPOCH[0]: EPOCH[1], FAR_EPOCH[0]: FAR_EPOCH[1]}[packed]


def from_state(r, v, tdb_now, packed):
    """Elements at the epoch from a heliocentric ecliptic state at tdb_now; None unless an ellipse."""
    el = fc.elements_from_state(r, v)
    if el is None:
        return None
    a, e, inc, node, peri, m_now = el
    n = math.degrees(fc.K / a ** 1.5)
    return a, e, inc, node, peri, (m_now - n * (tdb_now - epoch_jd(packed))) % 360


def cloud(rng, at, count, dist, place_spread, speed_spread, dist_spread=0.0):
    """count variants dist AU from the site (each distance scattered by dist_spread relative), their
    directions scattered by place_spread (radians) and their velocities relative to the Earth by
    speed_spread (relative): (r, v) heliocentric ecliptic at the instant."""
    site, earth_v = fc.to_ecliptic(at["helio"]), fc.to_ecliptic(at["earth_helio_v"])
    u, rel = fc.draw_motion(rng)
    u, rel = fc.to_ecliptic(u), fc.to_ecliptic(rel)
    out = []
    for _ in range(count):
        w = u + place_spread * rng.normal(size=3)
        w /= np.linalg.norm(w)
        d = dist * (1 + dist_spread * rng.normal())
        out.append((site + d * w, earth_v + rel + speed_spread * np.linalg.norm(rel) * rng.normal(size=3)))
    return out


def cloud_lines(rng, at, name, count, dist, place_spread, speed_spread, dates, dist_spread=0.0, packed=None):
    """An object's lines, drawn again until every variant is an ellipse; dates[k] ends line k (None: no date)."""
    packed = packed or [EPOCH[0]] * count
    while True:
        els = [from_state(r, v, at["tdb"], p)
               for (r, v), p in zip(cloud(rng, at, count, dist, place_spread, speed_spread, dist_spread), packed)]
        if all(els):
            break
    return [fc.orbit_line(name, "20.5", "0.15", p, el) + (f" {d}" if d else "") for el, p, d in zip(els, packed, dates)]


def perihelion_lines(at):
    """NQ130: one orbit, its a and e varied so that q straddles 1.3 AU; the mean anomaly at the instant kept."""
    inc, node, peri, m_now = 11.0, 62.0, 25.0, 18.0
    pairs = [("2.4", "0.5"), ("2.5", "0.5"), ("2.56", "0.5"), ("2.5999998", "0.5"), ("2.6", "0.5"),
             ("2.6", "0.50000004"), ("2.6", "0.49999996"), ("2.6000002", "0.5"), ("2.62", "0.5"),
             ("2.64", "0.5"), ("2.7", "0.5"), ("2.9", "0.5")]
    lines = []
    for a_text, e_text in pairs:
        a, e = float(a_text), float(e_text)
        n = math.degrees(fc.K / a ** 1.5)
        m = (m_now - n * (at["tdb"] - EPOCH[1])) % 360
        lines.append(f"NQ130 18.0 0.15 {EPOCH[0]} {m:.15g} {peri:.15g} {node:.15g} {inc:.15g} {e_text} {n:.15g} "
                     f"{a_text} {LATER_DATE}")
    assert float("2.6") * (1 - float("0.5")) == NEO_Q_AU  # the variant right on the edge
    return lines


def make_lines(at):
    rng = np.random.default_rng(1216)
    later = [LATER_DATE] * 3
    date_cases = [("D1", "20261332"), ("D2", None), ("D3", "20261210"), ("D4", "20261220"),
                  ("D5", "20260229"), ("D6", "20261216"), ("D7", "00001210"), ("D8", "120261210")]
    objects = {name: cloud_lines(rng, at, f"{name}0200", 4, 0.2, 0.004, 0.01, [first] + later)
               for name, first in date_cases}
    lines = perihelion_lines(at)
    lines += cloud_lines(rng, at, "NC050", 16, 0.05, 0.01, 0.02, [LATER_DATE] * 16, dist_spread=0.15)
    lines += cloud_lines(rng, at, "NG030", 20, 0.03, 0.0015, 0.06, [LATER_DATE] * 20)
    lines += objects["D3"][:1] + objects["D4"] + objects["D3"][1:]
    lines += [line for name, _ in date_cases if name not in ("D3", "D4") for line in objects[name]]
    lines += cloud_lines(rng, at, "F0040", 8, 0.04, 0.005, 0.02, ["20261201"] + [LATER_DATE] * 7,
                         packed=[FAR_EPOCH[0]] + [EPOCH[0]] * 6 + [FAR_EPOCH[0]])
    lines += cloud_lines(rng, at, "FALL", 3, 0.1, 0.005, 0.02, ["20261130"] * 3, packed=[FAR_EPOCH[0]] * 3)
    return lines


def read_lines(lines):
    """{name: [(packed epoch, (a, e, i, node, peri, M, n), last token)...]} in file order, from the text."""
    out = {}
    for line in lines:
        f = line.split()
        m, peri, node, inc, e, n, a = (float(x) for x in f[4:11])
        out.setdefault(f[0], []).append((f[3], (a, e, inc, node, peri, m, n), f[11:]))
    return out


def last_observed(rest, instant):
    """The date that ends a line past its eleven fields: ("YYYY-MM-DD", days before the instant) or (None, None)."""
    if not rest or not re.fullmatch(r"[0-9]{8}", rest[-1]):
        return None, None
    t = rest[-1]
    try:
        day = datetime.datetime(int(t[:4]), int(t[4:6]), int(t[6:]), tzinfo=datetime.timezone.utc)
    except ValueError:
        return None, None
    return day.strftime("%Y-%m-%d"), max(0.0, (instant - day).total_seconds() / 86400)


def place(packed, el, obs):
    """The astrometric vector from the observer (AU, ICRS axes), light time iterated; None beyond the span."""
    t0 = epoch_jd(packed)
    if abs(t0 - obs["tdb"]) > MAX_EPOCH_SPAN_DAYS:
        return None
    position = lambda t: fc.to_equator(fc.kepler_position(el, t - t0))  # noqa: E731
    return fc.light_time(position, obs["tdb"], obs["helio"], tol=1e-13, tries=20)


def count(extent, field):
    raw = extent / field
    if abs(raw - round(raw)) < STEP_MARGIN:
        raise SystemExit(f"a field count of {raw} lies too near a step: change the draw")
    return max(1, math.ceil(raw))


def spread_and_fields(places):
    """The 95 % spread around the normalised sum of the unit vectors (arcmin), and the fields that tile the
    variants within it on the tangent plane at the centre."""
    units = [d / np.linalg.norm(d) for d in places]
    c = sum(units)
    c /= np.linalg.norm(c)
    apart = [math.atan2(np.linalg.norm(np.cross(u, c)), float(np.dot(u, c))) * ARCMIN for u in units]
    p95 = fc.percentile(sorted(apart), 0.95)
    if any(0 < abs(a - p95) < 1e-4 for a in apart):
        raise SystemExit("a variant lies on the 95 % spread: change the draw")
    ra, dec = math.atan2(c[1], c[0]), math.atan2(c[2], math.hypot(c[0], c[1]))
    east = np.array([-math.sin(ra), math.cos(ra), 0])
    north = np.array([-math.sin(dec) * math.cos(ra), -math.sin(dec) * math.sin(ra), math.cos(dec)])
    inside = [u for u, a in zip(units, apart) if a <= p95]
    xi = [float(np.dot(u, east) / np.dot(u, c)) * ARCMIN for u in inside]
    eta = [float(np.dot(u, north) / np.dot(u, c)) * ARCMIN for u in inside]
    return p95, count(max(xi) - min(xi), FIELD[0]) * count(max(eta) - min(eta), FIELD[1])


def main():
    codes, code_lines = fc.read_obscodes()
    vec = fc.site_itrs_au(SITE, codes)
    u1, u2 = fc.utc_jd(*fc.TARGET)
    now, tomorrow = fc.observer(vec, u1, u2), fc.observer(vec, u1, u2 + TOMORROW_DAYS)
    instant = datetime.datetime(*fc.TARGET[:5], tzinfo=datetime.timezone.utc)
    lines = make_lines(now)
    expected = []
    for name, variants in sorted(read_lines(lines).items()):
        date, days = last_observed(variants[0][2], instant)
        placed = [(packed, el) for packed, el, _ in variants if place(packed, el, now) is not None]
        row = [name, None, None, None, date or "", days, None, -1]
        if placed:
            q = [el[0] * (1 - el[1]) for _, el in placed]
            dist = [float(np.linalg.norm(place(p, el, now))) for p, el in placed]
            if any(abs(d - CLOSE_AU) < CLOSE_MARGIN_AU for d in dist):
                raise SystemExit(f"{name}: a distance lies too near {CLOSE_AU} AU: change the draw")
            later = [place(p, el, tomorrow) for p, el in placed]
            spread, fields = spread_and_fields(later)
            row[1:4] = [sum(x <= NEO_Q_AU for x in q) / len(q), sum(d <= CLOSE_AU for d in dist) / len(dist),
                        fc.percentile(sorted(dist), 0.5)]
            row[6:8] = [spread, fields]
            today_spread, today_fields = spread_and_fields([place(p, el, now) for p, el in placed])
            print(f"{name}: {len(placed)}/{len(variants)} placed, q {min(q):.4f}..{max(q):.4f}, "
                  f"distance {min(dist):.4f}..{max(dist):.4f}, spread {today_spread:.2f}' -> {spread:.2f}', "
                  f"fields {today_fields} -> {fields}", file=sys.stderr)
        expected.append(fc.cpp_row(*row))

    fc.write_inc(OUT, __file__, "pyerfa, two-body", "TONIGHT", lines, [SITE], code_lines, [
        ("TonightExpected", "    const char* designation;\n"
         "    double neo_share, close_share, distance_au;  // NONE: no variant with a place\n"
         "    const char* last_observed_utc;  // \"\": none\n"
         "    double days_unseen;\n"
         "    double spread_p95_tomorrow_arcmin;\n"
         "    long long pointings_tomorrow;  // -1: none\n", "TONIGHT_EXPECTED", expected)],
                 note=f"; site {SITE}, two-body, field {FIELD[0]}x{FIELD[1]} arcmin, tomorrow +{TOMORROW_DAYS:g} d")


if __name__ == "__main__":
    main()
