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

#include "orbit_envelope/physics/orbit.hpp"

namespace larkspan::orbit_envelope {

// Gaussian gravitational constant k = 0.01720209895 rad/day in degrees per
// day: the mean motion of a massless body at a = 1 AU (n = k a^-3/2).
inline constexpr double GAUSS_DEG_PER_DAY = 0.9856076686;
// Mean obliquity of the ecliptic at J2000, IAU 1980 (84381.448 arcsec), the
// angle between the samples' ecliptic frame and the equator of J2000.
inline constexpr double OBLIQUITY_DEG = 23.4392911;
// Arcseconds per radian as the report has always used it (206264.806247...
// exactly; the figure is cut after three decimals, a relative 1.2e-9).
inline constexpr double ARCSEC_PER_RADIAN = 206264.806;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Kepler's equation.
//   Given:    mean_anomaly  M, radians (any value)
//             eccentricity  e, 0 <= e < 1
//   Returned: the eccentric anomaly E, radians, with E - e sin E = M
//   Notes:    Newton's method until a step is below 1e-12 rad, at most 30
//             steps. It starts from E = M below e = 0.9 and from E = pi (in
//             M's own turn) above, where starting from M can fail to
//             converge. E lies in the same turn of the circle as M.
double solve_kepler(double mean_anomaly, double eccentricity);

// A variant orbit's place.
//   Given:    sample   MPC elements: epoch (packed, read as TT), M, peri,
//                      node, i (degrees, ecliptic and equinox J2000), e,
//                      daily motion n (deg/day), a (AU)
//             when_jd  the instant, JD
//   Returned: heliocentric ecliptic J2000 position, AU
//   Notes:    Two-body motion on the fixed ellipse: M advances by n per day
//             from the epoch; without a positive n the motion is
//             k a^-3/2 (GAUSS_DEG_PER_DAY). No perturbations, no
//             light-time. when_jd is taken on the epoch's scale (TT); the
//             geocentric rows hand it the UTC instant as it is, leaving out
//             TT - UTC (69.184 s since 2017).
Vec3 heliocentric_ecliptic(const SampleOrbit& sample, double when_jd);

// The Earth for the geocentric rows.
//   Given:    when_jd  the instant, JD (taken as TT)
//   Returned: the Earth-Moon barycentre's heliocentric position, ecliptic
//             J2000, AU; z is 0
//   Notes:    Keplerian mean elements with linear rates in Julian centuries
//             from J2000 (a, e, mean longitude L, longitude of perihelion),
//             from E. M. Standish, "Keplerian Elements for Approximate
//             Positions of the Major Planets" (JPL), table 1 for
//             1800-2050 AD. The table's inclination (-0.00001531 deg, about
//             0.06 arcsec) and node are left out, hence z = 0. JPL states
//             the errors of this formulation for the barycentre over
//             1800-2050 as 20 arcsec in RA, 8 arcsec in Dec and 6000 km in
//             distance; outside those years it is not valid. The
//             barycentre lies up to about 4700 km from the geocentre, which
//             a near object sees as parallax. topocentric.hpp has the
//             precise Earth (ERFA eraEpv00) for the site's rows.
Vec3 earth_heliocentric_ecliptic(double when_jd);

struct Directions {
    std::vector<double> ra;   // [0, 2 pi)
    std::vector<double> dec;  // [-pi/2, pi/2]
};

// Geometric geocentric directions of many variants at one instant.
//   Given:    samples, when_jd as heliocentric_ecliptic
//   Returned: right ascension [0, 2 pi) and declination [-pi/2, pi/2] of
//             each sample, radians, equator and equinox J2000, in sample
//             order
//   Notes:    seen from earth_heliocentric_ecliptic; no light-time or
//             aberration, so a place can differ from an astrometric one by
//             the object's motion during the light-time (about 8 minutes
//             per AU).
Directions geocentric_radec(const std::vector<SampleOrbit>& samples, double when_jd);

// ---- the same computation split for repeated instants ----

// What a sample's position needs that does not depend on the instant.
// Times are Julian Dates on the epoch's scale: the samples' epochs are read
// as TT, the geocentric rows hand the UTC instant in as it is, and the site's
// propagation and the plan's walk read the orbit's clock as TDB (TDB - TT is
// below 2 ms).
struct PreparedOrbit {
    double epoch_jd = 0;  // 0 h of the packed epoch, JD
    double mean_anomaly_deg = 0;
    double motion_deg_per_day = 0;
    double eccentricity = 0;
    double a = 0;  // semi-major axis
    double b = 0;  // a * sqrt(1 - e*e)
    // Rows of the rotation from the orbital plane (x' toward perihelion).
    double xx = 0, xy = 0, yx = 0, yy = 0, zx = 0, zy = 0;
};

// A sample made ready for many instants.
//   Given:    sample    MPC elements as in heliocentric_ecliptic (degrees,
//                       ecliptic and equinox J2000, deg/day, AU)
//             epoch_jd  its epoch as a JD (packed_epoch_to_jd of sample.epoch)
//   Returned: the elements, the mean motion (the file's, or k a^-3/2 where
//             the file gives none; deg/day), b = a sqrt(1 - e^2), and the
//             rotation from the orbital plane to the ecliptic
//   Notes:    no check: a sample with e >= 1 or a <= 0 gives NaN places (the
//             reader leaves such lines out).
PreparedOrbit prepare_orbit(const SampleOrbit& sample, double epoch_jd);

// A prepared orbit's place.
//   Given:    orbit    from prepare_orbit
//             when_jd  the instant, JD on the epoch's scale
//   Returned: heliocentric ecliptic J2000 position, AU
//   Notes:    the same bits as heliocentric_ecliptic; M advances linearly
//             from the epoch, Kepler's equation by solve_kepler.
Vec3 position_at(const PreparedOrbit& orbit, double when_jd);

// Position and velocity on an orbit.
struct State {
    Vec3 p;  // AU
    Vec3 v;  // AU/day
};
//   Given:    orbit, when_jd  as position_at
//   Returned: position (AU, the same bits as position_at) and velocity
//             (AU/day, the time derivative with the orbit's own mean
//             motion), heliocentric ecliptic J2000
State state_at(const PreparedOrbit& orbit, double when_jd);

// The orbit's own gravitational parameter.
//   Given:    orbit  from prepare_orbit
//   Returned: GM = n^2 a^3, AU^3/day^2, with its mean motion n in rad/day
//   Notes:    not the Sun's GM: a file's rounded n and a disagree slightly,
//             and a short step along the ellipse must agree with the
//             ellipse the places come from.
double orbit_gm(const PreparedOrbit& orbit);

struct RaDec {
    double ra = 0, dec = 0;
};
// Direction from the Earth.
//   Given:    p, earth  heliocentric ecliptic J2000 positions, AU
//   Returned: RA in [0, 2 pi) and Dec, radians, of p - earth after turning
//             the ecliptic frame about x by OBLIQUITY_DEG (no precession:
//             the equator and equinox of J2000)
RaDec geocentric_direction(const Vec3& p, const Vec3& earth);

// A value brought into one turn.
//   Given:    x  any finite value; m  the turn, > 0 (360 or 2 pi)
//   Returned: x mod m in [0, m)
//   Notes:    a remainder with the sign of m; NaN stays NaN.
double reduce(double x, double m);

}  // namespace larkspan::orbit_envelope
