#include "orbit_envelope/envelope/geocentric_motion.hpp"

#include <cmath>
#include <numbers>

#include "orbit_envelope/envelope/append_values.hpp"
#include "orbit_envelope/envelope/parallel.hpp"
#include "orbit_envelope/physics/orbit.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;


}  // namespace

Motion motion_between(const RaDec& d0, const RaDec& d1, double minutes) {
    const double dra = std::atan2(std::sin(d1.ra - d0.ra), std::cos(d1.ra - d0.ra)) * std::cos((d0.dec + d1.dec) / 2);
    const double ddec = d1.dec - d0.dec;
    return {std::sqrt(dra * dra + ddec * ddec) * ARCSEC_PER_RADIAN / minutes,
            reduce(std::atan2(dra, ddec) * RAD_TO_DEG, 360.0)};
}

void finite_pairs(const std::vector<double>& rate, const std::vector<double>& angle, const std::uint32_t* first,
                  const std::uint32_t* last, std::vector<double>& rates, std::vector<double>& angles) {
    rates.clear();
    angles.clear();
    for (auto it = first; it != last; ++it) {
        if (std::isfinite(rate[*it]) && std::isfinite(angle[*it])) {
            rates.push_back(rate[*it]);
            angles.push_back(angle[*it]);
        }
    }
}

GeocentricMotion::GeocentricMotion(double when_jd, double cadence_seconds)
    : t0_(when_jd),
      t1_(when_jd + cadence_seconds / DAY_SECONDS),
      minutes_(cadence_seconds / 60),
      earth0_(earth_heliocentric_ecliptic(t0_)),
      earth1_(earth_heliocentric_ecliptic(t1_)) {}

GeocentricMotion GeocentricMotion::part() const {
    GeocentricMotion p = *this;
    p.rate_ = {};
    p.angle_ = {};
    return p;
}

void GeocentricMotion::reserve(std::size_t samples) {
    rate_.reserve(samples);
    angle_.reserve(samples);
}

void GeocentricMotion::add(const PreparedOrbit& orbit) {
    const RaDec d0 = geocentric_direction(position_at(orbit, t0_), earth0_);
    const RaDec d1 = geocentric_direction(position_at(orbit, t1_), earth1_);
    const Motion m = motion_between(d0, d1, minutes_);
    rate_.push_back(m.rate);
    angle_.push_back(m.angle);
}

void GeocentricMotion::append(GeocentricMotion&& part) {
    append_values(rate_, part.rate_);
    append_values(angle_, part.angle_);
}

std::vector<EnvelopeRow> GeocentricMotion::rows(const ObjectGroups& groups) const {
    const ObjectGroups::Ordered& g = groups.ordered();
    std::vector<EnvelopeRow> rows(g.order.size());
    for_each_index(rows.size(), [&] {
        return [&, rates = std::vector<double>(), angles = std::vector<double>()](std::size_t i) mutable {
            finite_pairs(rate_, angle_, g.begin(i), g.end(i), rates, angles);
            const std::string& name = groups.name(g.order[i]);
            rows[i] = rates.empty() ? envelope_row_without_motion(name, g.end(i) - g.begin(i))
                                    : envelope_row(name, g.end(i) - g.begin(i), rates, angles);
        };
    });
    return rows;
}

}  // namespace larkspan::orbit_envelope
