// The collector's plan: each object's row at the instant from its variants'
// places and magnitudes, then the visibility walks of the chosen variants,
// those of one epoch moved together as the propagator likes them.
#include <algorithm>

#include "orbit_envelope/envelope/collector.hpp"
#include "orbit_envelope/envelope/parallel.hpp"

namespace larkspan::orbit_envelope {

Plan MotionCollector::plan(const std::vector<SiteRow>& site_rows, const PlanSettings& settings,
                           std::size_t sky_points) {
    Plan out;
    if (!site_) return out;
    const PlanMaker maker(site_->site, site_->at0, settings);
    out.sky = maker.sky();
    SiteMotion& motion = site_->motion;
    motion.finish();
    const ObjectGroups::Ordered& g = groups_.ordered();
    const std::vector<WalkChoice::Candidate> candidates = site_->walk.candidates(motion, groups_);

    const std::size_t count = std::min(g.order.size(), site_rows.size());
    out.rows.resize(count);
    // Each row at the instant, and the candidate its walk follows.
    std::vector<const WalkChoice::Candidate*> walker(count, nullptr);
    const std::vector<Vec3>& places = motion.places();
    const std::vector<Vec3>& tomorrow = motion.places_tomorrow();
    for_each_index(count, [&] {
        return [&, variants = PlanVariants(), index = std::vector<std::uint32_t>()](std::size_t i) mutable {
            const auto k = g.order[i];
            variants.places.clear();
            variants.h.clear();
            variants.g.clear();
            variants.walkable.clear();
            variants.q.clear();
            variants.tomorrow.clear();
            variants.keep_points = i < sky_points;
            // The date ends the object's first line in the file.
            variants.last_observed = g.begin(i) != g.end(i) ? motion.last_observed(*g.begin(i)) : 0;
            index.clear();
            for (const std::uint32_t* m = g.begin(i); m != g.end(i); ++m) {
                const Vec3& p = places[*m];
                if (!usable_place(p)) continue;
                variants.places.push_back(p);
                variants.h.push_back(motion.h(*m));
                variants.g.push_back(motion.g(*m));
                variants.q.push_back(motion.q(*m));
                variants.tomorrow.push_back(tomorrow[*m]);
                index.push_back(*m);
            }
            const auto from = std::partition_point(candidates.begin(), candidates.end(),
                                                   [&](const WalkChoice::Candidate& c) { return c.object < k; });
            const auto to = std::partition_point(from, candidates.end(),
                                                 [&](const WalkChoice::Candidate& c) { return c.object == k; });
            for (auto c = from; c != to; ++c) {
                const auto at = std::lower_bound(index.begin(), index.end(), c->sample);
                variants.walkable.push_back(static_cast<std::size_t>(at - index.begin()));
            }
            std::size_t walk_variant = PlanMaker::NO_WALK;
            out.rows[i] = maker.row(site_rows[i], variants, walk_variant);
            if (walk_variant == PlanMaker::NO_WALK) return;
            for (auto c = from; c != to; ++c)
                if (c->sample == index[walk_variant]) walker[i] = &*c;
        };
    });

    // The walks, a batch of one epoch at a time.
    std::vector<std::size_t> walking;
    for (std::size_t i = 0; i < count; ++i)
        if (walker[i]) walking.push_back(i);
    std::stable_sort(walking.begin(), walking.end(), [&](std::size_t a, std::size_t b) {
        return walker[a]->orbit.epoch_jd < walker[b]->orbit.epoch_jd;
    });
    const SitePropagator& propagator = motion.propagator();
    std::vector<std::pair<std::size_t, std::size_t>> batches;  // [first, last) in `walking`
    for (std::size_t b = 0; b < walking.size();) {
        std::size_t e = b + 1;
        while (e < walking.size() && e - b < propagator.walk_batch() &&
               walker[walking[e]]->orbit.epoch_jd == walker[walking[b]]->orbit.epoch_jd)
            ++e;
        batches.emplace_back(b, e);
        b = e;
    }
    for_each_index(batches.size(), [&] {
        return [&, orbits = std::vector<PreparedOrbit>()](std::size_t b) mutable {
            const auto [first, last] = batches[b];
            orbits.clear();
            for (std::size_t j = first; j < last; ++j) orbits.push_back(walker[walking[j]]->orbit);
            const auto walked = propagator.walk(orbits.data(), orbits.size(), maker.walk());
            for (std::size_t j = first; j < last; ++j)
                maker.add_visible_stretch(out.rows[walking[j]], walked[j - first]);
        };
    });
    for (PlanRow& row : out.rows) maker.rank(row);
    return out;
}

}  // namespace larkspan::orbit_envelope
