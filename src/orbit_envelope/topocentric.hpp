#pragma once
// Directions from the observer's site with a precise Earth (ERFA): the UTC
// instant in TT and TDB, the Earth from eraEpv00, the site turned into the
// celestial frame by the Earth rotation angle (UT1 taken as UTC, no polar
// motion) and eraC2i06a, and light time to the object.
//
// Units: AU, days, radians. Frame: ICRS/J2000 equatorial; the samples'
// ecliptic J2000 is turned into it by the obliquity 84381.448 arcsec.
#include "orbit_envelope/propagation.hpp"
#include "orbit_envelope/site.hpp"

namespace larkspan::orbit_envelope {

// One instant as the observer sees it.
struct ObserverInstant {
    double utc_jd = 0;
    double tt_jd = 0;   // JD(TT)
    double tdb_jd = 0;  // JD(TDB); MPC epochs are read as TT, which differs by ~2 ms at most
    Vec3 observer;      // the observer's heliocentric position, equatorial, AU
    Vec3 observer_barycentric;  // the same from the solar-system barycentre
};

// Given a site and a UTC Julian Date, returns the instant in TT and TDB and
// the observer's place. Throws Error for a date ERFA cannot convert.
ObserverInstant observer_at(const Site& site, double utc_jd);

// Given an object's heliocentric ecliptic state at `state_jd` (on its own
// ellipse with GM `gm`) and the observer at an instant whose TDB lies near
// state_jd, returns the astrometric place (light-time corrected, no
// aberration) as a vector from the observer, equatorial, AU. The object is
// moved from state_jd to the emission time by a second-order step along its
// orbit (error below 1e-9 AU for steps of a few hundredths of a day).
Vec3 astrometric_vector(const State& state, double gm, double state_jd, const ObserverInstant& at);
// The same as RA in [0, 2 pi) and Dec.
RaDec astrometric_direction(const State& state, double gm, double state_jd, const ObserverInstant& at);

// Rate (arcsec/min) and position angle (degrees in [0, 360)) between two
// places `minutes` apart, by the geocentric rows' formula: the RA difference
// brought into -pi..pi and scaled by the cosine of the mean declination. The
// RA difference comes straight from the vectors, as atan2 of its sine and
// cosine.
struct SkyMotion {
    double rate, angle;
};
SkyMotion motion_between_places(const Vec3& p0, const Vec3& p1, double minutes);

}  // namespace larkspan::orbit_envelope
