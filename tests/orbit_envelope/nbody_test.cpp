#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/physics/nbody.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "orbit_envelope/physics/topocentric.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

#include "nbody_fixture.inc"

constexpr double AU_KM = 149597870.7;
constexpr double DEG = 3.14159265358979323846 / 180;

double distance(const Vec3& a, const Vec3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double angle_apart(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Every figure of the site's rows against an independent integration of the
// same model (scipy DOP853 with ERFA's bodies, tools/envelope-fixtures):
// objects 0.002 to 2 AU from the Earth, epochs 10 days before to 10 days
// after the instant, sites north and south, east and west.
TEST(NBody, AgreesWithAnIndependentIntegration) {
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, NBODY_OBSCODES);
    const auto samples = parse_samples(NBODY_ORBITS);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    std::map<std::string, std::map<std::string, SiteRow>> seen;
    for (const NBodyExpected& e : NBODY_EXPECTED) {
        if (seen.count(e.site)) continue;
        MotionCollector motions(when, 60.0, parse_site(e.site, list));
        for (const auto& s : samples) motions.add(s);
        for (SiteRow& row : motions.site_rows()) seen[e.site][row.designation] = row;
    }
    // The largest differences by distance from the Earth.
    std::map<double, std::pair<double, double>> worst;
    for (const NBodyExpected& e : NBODY_EXPECTED) {
        SCOPED_TRACE(std::string(e.site) + " " + e.designation);
        const SiteRow& row = seen.at(e.site).at(e.designation);
        ASSERT_EQ(row.variants, e.variants);
        const double rates[][2] = {{row.rate_min, e.rate_min},
                                   {row.rate_max, e.rate_max},
                                   {row.rate_median, e.rate_median},
                                   {row.rate_p05, e.rate_p05},
                                   {row.rate_p95, e.rate_p95}};
        auto& [rate_off, pa_off] = worst[std::round(e.distance_au * 1000) / 1000];
        for (const auto& r : rates) {
            EXPECT_NEAR(r[0], r[1], 0.01);
            rate_off = std::max(rate_off, std::fabs(r[0] - r[1]));
        }
        EXPECT_LE(angle_apart(row.pa_start, e.pa_start), 0.05);
        EXPECT_LE(angle_apart(row.pa_end, e.pa_end), 0.05);
        pa_off = std::max({pa_off, angle_apart(row.pa_start, e.pa_start), angle_apart(row.pa_end, e.pa_end)});
    }
    for (const auto& [distance, off] : worst)
        std::printf("%.3f AU: rate %.1e arcsec/min, PA %.1e deg\n", distance, off.first, off.second);
}

// 99942 Apophis, orbit solution JPL#218 (JPL Horizons): published closest
// approach about 38,000 km from the Earth's centre near 21:46 on 2029 April 13
// (with relativity and asteroid masses, which this model leaves out). The same
// model in scipy (tools/envelope-fixtures/check_long_arcs.py): 37,729 km at
// 21:46.0 TDB.
TEST(NBody, ApophisPassesTheEarthAsPublished) {
    SampleOrbit apophis;
    apophis.designation = "99942";
    apophis.eccentricity = 0.1915216892529348;
    apophis.semi_major_axis = 0.9225071817339578;
    apophis.inclination = 3.336751319526047;
    apophis.node = 204.0389271089114;
    apophis.arg_peri = 126.6520518833791;
    apophis.mean_anomaly = 127.3225632500591;
    // The epoch is 2021-01-01.0 TDB; read as TT it moves by 1.6 ms.
    const PreparedOrbit orbit = prepare_orbit(apophis, 2459215.5);
    // Every 30 s from 21:00 to 22:30 TDB.
    const double start = 2462240.375;
    std::vector<double> times;
    for (int k = 0; k <= 180; ++k) times.push_back(start + k * 30.0 / 86400);
    const auto states = propagate_nbody(orbit, times);
    std::size_t best = 0;
    std::vector<double> d;
    for (std::size_t k = 0; k < times.size(); ++k) {
        d.push_back(distance(states[k].p, body_states(times[k]).p[EARTH]) * AU_KM);
        if (d[k] < d[best]) best = k;
    }
    ASSERT_GT(best, 0U);
    ASSERT_LT(best + 1, times.size());
    // The parabola through the smallest sample and its neighbours.
    const double a = d[best - 1], b = d[best], c = d[best + 1];
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    const double closest = b - 0.25 * (a - c) * shift;
    const double when_tdb = times[best] + shift * 30.0 / 86400;
    const double utc_minutes = (when_tdb - 2462240.375) * 1440 + 21 * 60 - 69.184 / 60;
    std::printf("Apophis: closest %.0f km from the Earth's centre at %02d:%05.2f UTC 2029-04-13\n", closest,
                static_cast<int>(utc_minutes / 60), std::fmod(utc_minutes, 60.0));
    EXPECT_NEAR(closest, 38000, 300);
    EXPECT_NEAR(utc_minutes, 21 * 60 + 46, 4);
}

// Elements of a heliocentric ecliptic state (GM of the Gaussian constant).
SampleOrbit elements_of(const Vec3& r, const Vec3& v, const std::string& name, const std::string& epoch) {
    const double mu = 0.01720209895 * 0.01720209895;
    const double rr = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), v2 = v.x * v.x + v.y * v.y + v.z * v.z;
    const double rv = r.x * v.x + r.y * v.y + r.z * v.z;
    const Vec3 h{r.y * v.z - r.z * v.y, r.z * v.x - r.x * v.z, r.x * v.y - r.y * v.x};
    const double hh = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    const Vec3 e{((v2 - mu / rr) * r.x - rv * v.x) / mu, ((v2 - mu / rr) * r.y - rv * v.y) / mu,
                 ((v2 - mu / rr) * r.z - rv * v.z) / mu};
    SampleOrbit s;
    s.designation = name;
    s.epoch = epoch;
    s.semi_major_axis = 1 / (2 / rr - v2 / mu);
    s.eccentricity = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const double i = std::acos(h.z / hh), node = std::atan2(h.x, -h.y);
    s.inclination = i / DEG;
    s.node = std::fmod(node / DEG + 360, 360);
    s.arg_peri = std::fmod(std::atan2(e.z / std::sin(i), e.x * std::cos(node) + e.y * std::sin(node)) / DEG + 360, 360);
    const double E = std::atan2(rv / std::sqrt(mu * s.semi_major_axis), 1 - rr / s.semi_major_axis);
    s.mean_anomaly = std::fmod((E - s.eccentricity * std::sin(E)) / DEG + 360, 360);
    s.daily_motion = 0.9856076686 / std::pow(s.semi_major_axis, 1.5);
    return s;
}

Vec3 to_ecliptic(const Vec3& q) {
    const double c = std::cos(OBLIQUITY_DEG * DEG), s = std::sin(OBLIQUITY_DEG * DEG);
    return {q.x, q.y * c + q.z * s, -q.y * s + q.z * c};
}

// A variant aimed at a body from 0.001 AU: at its centre it is gone,
// missing the Earth by 0.001 AU it is a variant like any other.
TEST(NBody, AVariantThatStrikesTheEarthOrTheMoonIsSkipped) {
    const double epoch = packed_epoch_to_jd("K26CF");  // 2026-12-15, TT
    const BodyStates b = body_states(tt_to_tdb(epoch));
    const Vec3 sun = b.p[SUN], sunv = b.v[SUN];
    const auto aimed = [&](Body body, const std::string& name, double miss) {
        const Vec3 p = to_ecliptic({b.p[body].x - sun.x, b.p[body].y - sun.y, b.p[body].z - sun.z});
        const Vec3 v = to_ecliptic({b.v[body].x - sunv.x, b.v[body].y - sunv.y, b.v[body].z - sunv.z});
        // 0.001 AU sunward-out and 0.01 AU/day straight back at the body,
        // so that the body is reached about 0.1 day later.
        const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const Vec3 u{p.x / r, p.y / r, p.z / r};
        const Vec3 start{p.x + 0.001 * u.x, p.y + 0.001 * u.y, p.z + 0.001 * u.z + miss};
        return elements_of(start, {v.x - 0.01 * u.x, v.y - 0.01 * u.y, v.z - 0.01 * u.z}, name, "K26CF");
    };
    const std::vector<SampleOrbit> samples = {aimed(EARTH, "E", 0), aimed(EARTH, "E", 0.001), aimed(MOON, "M", 0),
                                              aimed(MOON, "M", 0.001)};
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, "<pre>\nCode  Long.   cos      sin    Name\n500   0.0000 0.00000  0.00000 Geocentric\n</pre>\n");
    const double when = epoch + 3;
    MotionCollector motions(when, 60.0, parse_site("500", list));
    for (const auto& s : samples) motions.add(s);
    const auto rows = motions.site_rows();
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].variants, 1);
    EXPECT_EQ(rows[1].variants, 1);
    // Without the miss, no variant of the object is left: it stands without values.
    MotionCollector direct(when, 60.0, parse_site("500", list));
    direct.add(samples[0]);
    const auto struck = direct.site_rows();
    ASSERT_EQ(struck.size(), 1U);
    EXPECT_EQ(struck[0].variants, 0);
    EXPECT_TRUE(std::isnan(struck[0].rate_min));
}

// A variant circling the Earth at three Earth radii from its epoch: with a
// step error held to a few millimetres it takes thousands of steps a day.
SampleOrbit earth_circler(const std::string& epoch) {
    const BodyStates b = body_states(tt_to_tdb(packed_epoch_to_jd(epoch)));
    const Vec3 p = to_ecliptic({b.p[EARTH].x - b.p[SUN].x, b.p[EARTH].y - b.p[SUN].y, b.p[EARTH].z - b.p[SUN].z});
    const Vec3 v = to_ecliptic({b.v[EARTH].x - b.v[SUN].x, b.v[EARTH].y - b.v[SUN].y, b.v[EARTH].z - b.v[SUN].z});
    const double r = 3 * EARTH_RADIUS_AU, d = std::sqrt(p.x * p.x + p.y * p.y);
    const Vec3 out{p.x / d, p.y / d, 0}, along{-p.y / d, p.x / d, 0};
    const double speed = std::sqrt(BODY_GM[EARTH] / r);
    return elements_of({p.x + r * out.x, p.y + r * out.y, p.z}, {v.x + speed * along.x, v.y + speed * along.y, v.z},
                       "C", epoch);
}

bool same_bits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A variant that needs thousands of steps beside 15 that need a few: the 15
// get the very bits they get alone, for the rate's two places and for the
// walk's states, and so does the circling variant itself. Over nine hours
// it stays a variant; over 15 days it is past its own steps and skipped,
// and still its mates are as they are alone.
TEST(NBody, AVariantThatNeedsFarMoreStepsHoldsNoMateBack) {
    test::TempDir dir;
    const auto list = dir / "ObsCodes.html";
    test::write_file(list, NBODY_OBSCODES);
    const Site site = parse_site("568", list);
    const double when = iso_to_jd("2026-12-16T09:00:00Z");
    const NBodyModel model(observer_at(site, when), observer_at(site, when + 60.0 / 86400));
    const std::vector<double> walk = {tt_to_tdb(when + 0.001), tt_to_tdb(when + 0.1), tt_to_tdb(when + 0.2)};
    const struct {
        const char* epoch;
        bool circler_kept;
    } cases[] = {{"K26CG", true}, {"K26C1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epoch);
        std::vector<PreparedOrbit> mates;
        for (SampleOrbit s : parse_samples(NBODY_ORBITS)) {
            s.epoch = c.epoch;
            if (mates.size() < 15) mates.push_back(prepare_orbit(s, packed_epoch_to_jd(c.epoch)));
        }
        const PreparedOrbit circler = prepare_orbit(earth_circler(c.epoch), packed_epoch_to_jd(c.epoch));
        std::vector<PreparedOrbit> run = mates;
        run.insert(run.begin() + 7, circler);
        const auto at = [](std::size_t k) { return k < 7 ? k : k + 1; };

        std::vector<Vec3> alone0(15), alone1(15), run0(16), run1(16), one0(1), one1(1);
        model.places(mates.data(), 15, alone0.data(), alone1.data());
        model.places(run.data(), 16, run0.data(), run1.data());
        for (std::size_t k = 0; k < 15; ++k) {
            ASSERT_TRUE(std::isfinite(alone0[k].x));
            EXPECT_TRUE(same_bits(run0[at(k)], alone0[k]) && same_bits(run1[at(k)], alone1[k])) << k;
        }
        EXPECT_EQ(std::isfinite(run0[7].x), c.circler_kept);
        // The walk leaves its mates the same way (past its steps it costs a
        // second each time: once is enough).
        if (!c.circler_kept) continue;
        model.places(&circler, 1, one0.data(), one1.data());
        EXPECT_TRUE(same_bits(run0[7], one0[0]) && same_bits(run1[7], one1[0])) << "circling variant";
        const auto walked_alone = model.states_at(mates.data(), 15, walk);
        const auto walked = model.states_at(run.data(), 16, walk);
        const auto walked_one = model.states_at(circler, walk);
        for (std::size_t j = 0; j < walk.size(); ++j) {
            for (std::size_t k = 0; k < 15; ++k)
                EXPECT_TRUE(same_bits(walked[at(k)][j].p, walked_alone[k][j].p) &&
                            same_bits(walked[at(k)][j].v, walked_alone[k][j].v))
                    << k << " at " << j;
            EXPECT_TRUE(same_bits(walked[7][j].p, walked_one[j].p)) << "circling variant at " << j;
        }
    }
}

}  // namespace
}  // namespace larkspan::orbit_envelope
