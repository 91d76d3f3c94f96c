#include "orbit_envelope/envelope/walk_choice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace larkspan::orbit_envelope {
namespace {

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
bool finite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

}  // namespace

Vec3 centre_of(const std::vector<Vec3>& unit) {
    Vec3 sum;
    for (const Vec3& u : unit) sum = {sum.x + u.x, sum.y + u.y, sum.z + u.z};
    const double k = 1 / length(sum);
    return {sum.x * k, sum.y * k, sum.z * k};
}

std::size_t nearest_to(const std::vector<Vec3>& unit, const Vec3& centre) {
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < unit.size(); ++i) {
        const Vec3 d{unit[i].x - centre.x, unit[i].y - centre.y, unit[i].z - centre.z};
        const double chord2 = dot(d, d);
        if (chord2 < best) best = chord2, nearest = i;
    }
    return nearest;
}

bool usable_place(const Vec3& p) { return finite(p) && length(p) > 0; }

Vec3 unit_of(const Vec3& p) {
    const double k = 1 / length(p);
    return {p.x * k, p.y * k, p.z * k};
}

void WalkChoice::note(std::size_t k, const ObjectGroups& groups) {
    if (groups.starts_stretch(k)) stretches_.push_back({k, 0});
}

void WalkChoice::placed(std::size_t first, std::size_t count) {
    // Runs never cross stretches: a new one starts with each object.
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), first,
                                        [](std::size_t k, const Stretch& s) { return k < s.first; });
    if (after != stretches_.begin()) std::prev(after)->placed += count;
}

std::optional<WalkChoice::Candidate> WalkChoice::nearest_of(std::size_t first, std::size_t last,
                                                            const SiteMotion& site,
                                                            const ObjectGroups& groups) const {
    std::vector<Vec3> unit;
    std::vector<std::size_t> sample;
    unit.reserve(last - first);
    sample.reserve(last - first);
    const std::vector<Vec3>& places = site.places();
    for (std::size_t k = first; k < last; ++k) {
        if (!usable_place(places[k])) continue;
        unit.push_back(unit_of(places[k]));
        sample.push_back(k);
    }
    if (unit.empty()) return std::nullopt;
    const std::size_t m = sample[nearest_to(unit, centre_of(unit))];
    return Candidate{groups.object_of(m), static_cast<std::uint32_t>(m), site.orbit(m)};
}

void WalkChoice::reduce(SiteMotion& site, const ObjectGroups& groups) {
    while (stretches_.size() > 1) {
        const std::size_t first = stretches_[0].first, last = stretches_[1].first;
        if (stretches_[0].placed < last - first) break;
        if (auto c = nearest_of(first, last, site, groups)) chosen_.push_back(*c);
        stretches_.pop_front();
    }
    if (!stretches_.empty()) site.release_before(stretches_.front().first);
}

std::vector<WalkChoice::Candidate> WalkChoice::candidates(const SiteMotion& site, const ObjectGroups& groups) const {
    std::vector<Candidate> out = chosen_;
    for (std::size_t i = 0; i < stretches_.size(); ++i) {
        const std::size_t last = i + 1 < stretches_.size() ? stretches_[i + 1].first : groups.samples();
        if (auto c = nearest_of(stretches_[i].first, last, site, groups)) out.push_back(*c);
    }
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        return a.object != b.object ? a.object < b.object : a.sample < b.sample;
    });
    return out;
}

}  // namespace larkspan::orbit_envelope
