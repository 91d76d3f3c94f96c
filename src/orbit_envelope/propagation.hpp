#pragma once
// Two-body propagation of variant orbits and their geometric geocentric
// directions. No light-time, aberration, precession, nutation, topocentric
// parallax or planetary perturbation enters.
//
// Units: lengths in AU, times in days (Julian Dates), angles in radians unless
// a name says degrees. Frames: heliocentric ecliptic J2000 (x toward the
// equinox, z toward the ecliptic pole) and geocentric equatorial (the ecliptic
// frame turned about x by the obliquity).
#include <vector>

#include "orbit_envelope/samples.hpp"

namespace larkspan::orbit_envelope {

inline constexpr double GAUSS_DEG_PER_DAY = 0.9856076686;
inline constexpr double OBLIQUITY_DEG = 23.4392911;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Given the mean anomaly M (radians) and eccentricity e (0 <= e < 1), returns
// the eccentric anomaly E (radians) with E - e sin E = M, by Newton's method
// to |step| < 1e-12. Starts from E = M below e = 0.9 and from E = pi above,
// where starting from M can fail to converge; at most 30 steps.
double solve_kepler(double mean_anomaly, double eccentricity);

// Given a sample and a JD, returns its heliocentric ecliptic position (AU).
Vec3 heliocentric_ecliptic(const SampleOrbit& sample, double when_jd);

// Given a JD, returns the Earth-Moon barycentre's heliocentric ecliptic
// position (AU) from mean elements; z is 0.
Vec3 earth_heliocentric_ecliptic(double when_jd);

struct Directions {
    std::vector<double> ra;   // [0, 2 pi)
    std::vector<double> dec;  // [-pi/2, pi/2]
};

// Given samples and a JD, returns the geocentric right ascension and
// declination of each sample (radians), in sample order.
Directions geocentric_radec(const std::vector<SampleOrbit>& samples, double when_jd);

// ---- the same computation split for repeated instants ----

// What a sample's position needs that does not depend on the instant.
struct PreparedOrbit {
    double epoch_jd = 0;
    double mean_anomaly_deg = 0;
    double motion_deg_per_day = 0;
    double eccentricity = 0;
    double a = 0;  // semi-major axis
    double b = 0;  // a * sqrt(1 - e*e)
    // Rows of the rotation from the orbital plane (x' toward perihelion).
    double xx = 0, xy = 0, yx = 0, yy = 0, zx = 0, zy = 0;
};

PreparedOrbit prepare_orbit(const SampleOrbit& sample, double epoch_jd);
Vec3 position_at(const PreparedOrbit& orbit, double when_jd);

// Position (AU, the same bits as position_at) and velocity (AU/day) on the
// orbit's ellipse, heliocentric ecliptic.
struct State {
    Vec3 p, v;
};
State state_at(const PreparedOrbit& orbit, double when_jd);
// The orbit's own GM (AU^3/day^2): n^2 a^3 with its mean motion n, so that a
// short step along the ellipse agrees with the ellipse.
double orbit_gm(const PreparedOrbit& orbit);

struct RaDec {
    double ra = 0, dec = 0;
};
// Direction of heliocentric position `p` seen from the Earth at `earth`.
RaDec geocentric_direction(const Vec3& p, const Vec3& earth);

// x mod m in [0, m), as a remainder with the sign of m.
double reduce(double x, double m);

}  // namespace larkspan::orbit_envelope
