#pragma once
// Each variant's motion from the Earth's centre, as the geocentric rows have
// always measured it: two-body places, the Earth of earth_heliocentric_ecliptic,
// and the chord between the instant and one cadence later. The collector's
// part for the geocentric table.
#include <cstddef>
#include <vector>

#include "orbit_envelope/envelope/object_groups.hpp"
#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/physics/propagation.hpp"

namespace larkspan::orbit_envelope {

// The motion between two directions, as the geocentric rows measure it.
//   Given:    d0, d1   RA and Dec, radians, `minutes` apart (> 0)
//   Returned: rate, arcsec/min, and position angle, degrees in [0, 360)
//             from north through east
//   Notes:    dRA = (ra1 - ra0 brought into -pi..pi) cos((dec0 + dec1) / 2),
//             dDec = dec1 - dec0, rate = |(dRA, dDec)| ARCSEC_PER_RADIAN /
//             minutes, PA = atan2(dRA, dDec). A chord over the cadence, not
//             an instantaneous derivative; the flat-sky formula departs from
//             the great circle close to a pole.
struct Motion {
    double rate, angle;
};
Motion motion_between(const RaDec& d0, const RaDec& d1, double minutes);

class GeocentricMotion {
public:
    //   Given:    when_jd          the instant, JD, taken as TT (the UTC
    //                              instant as it is, TT - UTC left out)
    //             cadence_seconds  the difference step, s, > 0
    GeocentricMotion(double when_jd, double cadence_seconds);
    // An empty one with the same instants.
    GeocentricMotion part() const;
    void reserve(std::size_t samples);
    // The next sample's motion: rate (arcsec/min) and PA (degrees).
    void add(const PreparedOrbit& orbit);
    // Appends the samples of `part` in their order.
    void append(GeocentricMotion&& part);

    // One row per object in the order of `groups`.
    //   Returned: envelope_row of each object's finite rates and angles;
    //             envelope_row_without_motion for an object that has none
    std::vector<EnvelopeRow> rows(const ObjectGroups& groups) const;
    const std::vector<double>& rates() const { return rate_; }
    const std::vector<double>& angles() const { return angle_; }

private:
    double t0_, t1_, minutes_;
    Vec3 earth0_, earth1_;
    std::vector<double> rate_, angle_;  // one per sample
};

// The finite pairs of some samples.
//   Given:    rate, angle   one value per sample
//             first, last   the samples' indices
//   Returned: in `rates` and `angles` (cleared first), the pairs whose rate
//             and angle are both finite, in the samples' order
void finite_pairs(const std::vector<double>& rate, const std::vector<double>& angle, const std::uint32_t* first,
                  const std::uint32_t* last, std::vector<double>& rates, std::vector<double>& angles);

}  // namespace larkspan::orbit_envelope
