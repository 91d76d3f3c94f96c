#pragma once
// Directions from the observer's site with a precise Earth (ERFA): the UTC
// instant in TT and TDB, the Earth from eraEpv00, the site turned into the
// celestial frame by the Earth rotation angle (UT1 taken as UTC, no polar
// motion) and eraC2i06a, and light time to the object.
//
// Units: AU, days, radians. Frame: ICRS/J2000 equatorial; the samples'
// ecliptic J2000 is turned into it by the obliquity 84381.448 arcsec.
#include "orbit_envelope/physics/propagation.hpp"
#include "orbit_envelope/physics/site.hpp"

namespace larkspan::orbit_envelope {

// The samples' ecliptic turned into the equator.
//   Given:    v  a vector in ecliptic J2000 axes
//   Returned: the same vector in equatorial J2000 axes
//   Notes:    turned about x by OBLIQUITY_DEG (propagation.hpp).
Vec3 ecliptic_to_equator(const Vec3& v);

// One instant as the observer sees it.
struct ObserverInstant {
    double utc_jd = 0;
    double tt_jd = 0;   // JD(TT)
    double tdb_jd = 0;  // JD(TDB); MPC epochs are read as TT, which differs by ~2 ms at most
    Vec3 observer;      // the observer's heliocentric position, equatorial, AU
    Vec3 observer_barycentric;  // the same from the solar-system barycentre
};

// The observer at one instant.
//   Given:    site    the observer's site
//             utc_jd  the instant, JD (UTC)
//   Returned: the instant in TT and TDB, and the observer's heliocentric
//             place, equatorial J2000, AU
//   Notes:    leap seconds from ERFA; UT1 taken as UTC. Throws Error for a
//             date ERFA cannot convert.
ObserverInstant observer_at(const Site& site, double utc_jd);

// An object's astrometric place seen by the observer.
//   Given:    state     the object's heliocentric ecliptic state, AU and
//                       AU/day, at state_jd
//             gm        the GM of its ellipse, AU^3/day^2
//             state_jd  JD (TDB) near the instant's TDB
//             at        the observer at the instant
//   Returned: the place as a vector from the observer, equatorial J2000, AU
//             (astrometric_direction: RA in [0, 2 pi) and Dec, radians)
//   Notes:    light time corrected, no aberration. The object is moved from
//             state_jd to the emission time by a second-order step along
//             its orbit (error below 1e-9 AU for steps of a few hundredths
//             of a day).
Vec3 astrometric_vector(const State& state, double gm, double state_jd, const ObserverInstant& at);
RaDec astrometric_direction(const State& state, double gm, double state_jd, const ObserverInstant& at);

// The motion between two places.
//   Given:    p0, p1   the places, equatorial vectors (any length)
//             minutes  the time between them, > 0
//   Returned: rate, arcsec/min, and position angle, degrees in [0, 360)
//             from north through east
//   Notes:    the geocentric rows' formula: the RA difference brought into
//             -pi..pi and scaled by the cosine of the mean declination. The
//             RA difference comes straight from the vectors, as atan2 of its
//             sine and cosine.
struct SkyMotion {
    double rate, angle;
};
SkyMotion motion_between_places(const Vec3& p0, const Vec3& p1, double minutes);

}  // namespace larkspan::orbit_envelope
