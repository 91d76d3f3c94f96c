#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orbit_envelope/physics/propagation.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double PI = 3.141592653589793;

// Newton from E = M with at most 14 steps: what every ordinary orbit must
// still give bit for bit.
double newton_from_mean_anomaly(double M, double e) {
    double E = M;
    for (int i = 0; i < 14; ++i) {
        const double d = (E - e * std::sin(E) - M) / (1 - e * std::cos(E));
        E = E - d;
        if (std::fabs(d) < 1e-12) break;
    }
    return E;
}

TEST(SolveKepler, WorkedValues) {
    EXPECT_NEAR(solve_kepler(1.0, 0.5), 1.4987011335178, 5e-14);
    for (double M : {0.0, 0.3, 2.0, 6.2}) EXPECT_EQ(solve_kepler(M, 0.0), M);
}

TEST(SolveKepler, ConvergesUpToNearlyParabolicOrbits) {
    const std::vector<double> eccentricities = {0.0, 0.1, 0.5, 0.7, 0.85, 0.89999, 0.9,
                                                0.95, 0.98, 0.99, 0.999, 0.9999, 0.99999};
    std::vector<double> anomalies = {0.0, 1e-12, 1e-8, 1e-5, 1e-3, 0.01, 0.05, 0.1, 0.3, PI - 1e-9, PI,
                                     PI + 1e-9, 2 * PI - 1e-3, 2 * PI - 1e-9};
    for (int k = 1; k < 64; ++k) anomalies.push_back(2 * PI * k / 64);
    for (double e : eccentricities) {
        for (double M : anomalies) {
            const double E = solve_kepler(M, e);
            EXPECT_LT(std::fabs(E - e * std::sin(E) - M), 1e-12) << "e=" << e << " M=" << M;
            EXPECT_TRUE(E >= -1e-12 && E <= 2 * PI + 1e-12) << "e=" << e << " M=" << M;
        }
    }
    // The case 14 steps from E = M leave unsolved.
    const double E = solve_kepler(0.01, 0.999);
    EXPECT_LT(std::fabs(E - 0.999 * std::sin(E) - 0.01), 1e-15);
    EXPECT_GT(std::fabs(newton_from_mean_anomaly(0.01, 0.999) - E), 1e-3);
}

TEST(SolveKepler, OrdinaryOrbitsKeepTheirResultBitForBit) {
    for (double e = 0.0; e < 0.9; e += 0.0371) {
        for (double M = -1.0; M < 7.5; M += 0.0173) {
            ASSERT_EQ(solve_kepler(M, e), newton_from_mean_anomaly(M, e)) << "e=" << e << " M=" << M;
        }
    }
}

TEST(Earth, AtJ2000) {
    const Vec3 p = earth_heliocentric_ecliptic(2451545.0);
    EXPECT_NEAR(p.x, -0.177171249, 5e-10);
    EXPECT_NEAR(p.y, 0.967214485, 5e-10);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_NEAR(std::hypot(p.x, p.y), 0.983307, 5e-7);
}

double longitude_deg(const Vec3& p) {
    const double l = std::atan2(p.y, p.x) * 180 / PI;
    return l < 0 ? l + 360 : l;
}

TEST(SamplePosition, MotionFromTheSemiMajorAxisWhenTheSourceRoundedItToZero) {
    // A circular orbit in the ecliptic, perihelion at the equinox: the
    // longitude is the mean anomaly.
    const SampleOrbit one_au{"X", "K2481", 0, 0, 0, 0, 0, 0, 1.0};
    const double epoch = packed_epoch_to_jd("K2481");
    EXPECT_NEAR(longitude_deg(heliocentric_ecliptic(one_au, epoch + 1)), 0.9856076686, 1e-12);
    // Before the epoch the mean anomaly still lies in [0, 360).
    EXPECT_NEAR(longitude_deg(heliocentric_ecliptic(one_au, epoch - 1)), 360 - 0.9856076686, 1e-12);
    SampleOrbit four_au = one_au;
    four_au.semi_major_axis = 4.0;
    EXPECT_NEAR(longitude_deg(heliocentric_ecliptic(four_au, epoch + 1)), 0.9856076686 / 8, 1e-12);
    const Vec3 r = heliocentric_ecliptic(four_au, epoch + 1);
    EXPECT_NEAR(std::hypot(r.x, r.y), 4.0, 1e-12);
    // A published daily motion wins over the semi-major axis.
    SampleOrbit given = four_au;
    given.daily_motion = 2.0;
    EXPECT_NEAR(longitude_deg(heliocentric_ecliptic(given, epoch + 1)), 2.0, 1e-12);
}

TEST(SamplePosition, RotatesTheOrbitalPlaneIntoTheEcliptic) {
    // Perihelion on the node line: at M = 0 the object sits at the node.
    const SampleOrbit s{"X", "K2481", 0, 0, 40, 30, 0.5, 0.5, 2.0};
    const Vec3 p = heliocentric_ecliptic(s, packed_epoch_to_jd("K2481"));
    EXPECT_NEAR(longitude_deg(p), 40, 1e-12);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);  // a (1 - e)
    EXPECT_NEAR(p.z, 0, 1e-15);
    // A quarter turn of the argument of perihelion lifts it by the inclination.
    const SampleOrbit q{"X", "K2481", 0, 90, 40, 30, 0.5, 0.5, 2.0};
    const Vec3 r = heliocentric_ecliptic(q, packed_epoch_to_jd("K2481"));
    EXPECT_NEAR(r.z, std::sin(30 * PI / 180), 1e-12);
}

TEST(Directions, RightAscensionIsNeverNegative) {
    const Vec3 earth{0.3, -0.9, 0.0};
    const RaDec along_x = geocentric_direction({1.3, -0.9, 0.0}, earth);
    EXPECT_EQ(along_x.ra, 0.0);
    EXPECT_EQ(along_x.dec, 0.0);
    const RaDec below = geocentric_direction({1.3, -0.9001, 0.0}, earth);
    EXPECT_GT(below.ra, 6.28);
    EXPECT_LT(below.ra, 2 * PI);
    // The ecliptic pole lies 23.44 degrees from the celestial pole, at RA 270.
    const RaDec pole = geocentric_direction({0.3, -0.9, 1.0}, earth);
    EXPECT_NEAR(pole.ra, 1.5 * PI, 1e-12);
    EXPECT_NEAR(pole.dec, (90 - OBLIQUITY_DEG) * PI / 180, 1e-12);
}

TEST(Directions, OneListEntryPerSampleInOrder) {
    const std::vector<SampleOrbit> samples = {{"A", "K2481", 10, 20, 30, 5, 0.2, 0, 1.3},
                                              {"B", "K24AB", 200, 20, 30, 5, 0.7, 0.3, 2.2},
                                              {"C", "K2481", NAN, 20, 30, 5, 0.2, 0, 1.3}};
    const double when = 2460600.25;
    const Directions d = geocentric_radec(samples, when);
    ASSERT_EQ(d.ra.size(), 3u);
    ASSERT_EQ(d.dec.size(), 3u);
    const Vec3 earth = earth_heliocentric_ecliptic(when);
    for (std::size_t k = 0; k < 2; ++k) {
        const RaDec expected = geocentric_direction(heliocentric_ecliptic(samples[k], when), earth);
        EXPECT_EQ(d.ra[k], expected.ra);
        EXPECT_EQ(d.dec[k], expected.dec);
        EXPECT_GE(d.ra[k], 0.0);
    }
    EXPECT_TRUE(std::isnan(d.ra[2]));
}

TEST(Reduce, IntoTheHalfOpenRange) {
    EXPECT_EQ(reduce(370.0, 360.0), 10.0);
    EXPECT_EQ(reduce(-10.0, 360.0), 350.0);
    EXPECT_FALSE(std::signbit(reduce(-0.0, 360.0)));
    EXPECT_FALSE(std::signbit(reduce(-720.0, 360.0)));
    EXPECT_EQ(reduce(-1e-20, 360.0), 0.0);  // 360 - 1e-20 is 360, which is 0
    EXPECT_TRUE(std::isnan(reduce(INFINITY, 360.0)));
}

}  // namespace
}  // namespace larkspan::orbit_envelope
