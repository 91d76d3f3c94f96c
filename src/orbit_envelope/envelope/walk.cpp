#include "orbit_envelope/envelope/walk.hpp"

#include <erfam.h>

#include <algorithm>
#include <cmath>

namespace larkspan::orbit_envelope {
namespace {

constexpr double C_AU_PER_DAY = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;

Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// Positions between states one node apart (cubic Hermite).
Vec3 between(const State& a, const State& b, double s, double h) {
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * h;
    const double h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * h;
    return {h00 * a.p.x + h10 * a.v.x + h01 * b.p.x + h11 * b.v.x,
            h00 * a.p.y + h10 * a.v.y + h01 * b.p.y + h11 * b.v.y,
            h00 * a.p.z + h10 * a.v.z + h01 * b.p.z + h11 * b.v.z};
}

}  // namespace

std::vector<double> walk_nodes(const std::vector<ObserverInstant>& walk) {
    const double start = walk.front().tdb_jd - WALK_NODE_DAYS / 2;
    const auto count = static_cast<std::size_t>(std::ceil((walk.back().tdb_jd - start) / WALK_NODE_DAYS)) + 2;
    std::vector<double> times(count);
    for (std::size_t j = 0; j < count; ++j) times[j] = start + static_cast<double>(j) * WALK_NODE_DAYS;
    return times;
}

std::vector<Vec3> walk_places(const std::vector<double>& times, const std::vector<State>& states,
                              const std::vector<ObserverInstant>& walk, bool barycentric) {
    std::vector<Vec3> out;
    out.reserve(walk.size());
    const double start = times.front();
    const std::size_t last = times.size() - 2;
    const auto position = [&](double t) {
        const double at = (t - start) / WALK_NODE_DAYS;
        const auto j = std::min(static_cast<std::size_t>(std::max(0.0, std::floor(at))), last);
        return between(states[j], states[j + 1], at - static_cast<double>(j), WALK_NODE_DAYS);
    };
    // The light time changes little from one instant to the next: from the
    // last one, two passes settle it as closely as three from nothing.
    double tau = 0;
    for (const ObserverInstant& at : walk) {
        const Vec3& observer = barycentric ? at.observer_barycentric : at.observer;
        Vec3 d;
        for (int pass = &at == &walk.front() ? 0 : 1; pass < 3; ++pass) {
            d = minus(position(at.tdb_jd - tau), observer);
            tau = length(d) / C_AU_PER_DAY;
        }
        out.push_back(d);
    }
    return out;
}

}  // namespace larkspan::orbit_envelope
