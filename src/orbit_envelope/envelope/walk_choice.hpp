#pragma once
// Which variant the plan's visibility walk follows for each object: the
// collector's part that keeps one orbit per stretch of an object's
// consecutive samples and lets the others go.
//
// Once the places of a stretch are known, the orbit of its variant nearest
// the stretch's own centre is kept and the stretch's others are given up. An
// object in one stretch, as files list them, walks exactly its variant
// nearest the centre; one in several walks the nearest of the stretches'
// choices.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "orbit_envelope/envelope/object_groups.hpp"
#include "orbit_envelope/envelope/site_motion.hpp"

namespace larkspan::orbit_envelope {

class WalkChoice {
public:
    struct Candidate {
        std::uint32_t object = 0;
        std::uint32_t sample = 0;
        PreparedOrbit orbit;
    };

    // Sample k was filed (in file order).
    void note(std::size_t k, const ObjectGroups& groups);
    // Samples [first, first + count) of one run have their places.
    void placed(std::size_t first, std::size_t count);
    // Chooses in every stretch before the open one whose places are all
    // known, and gives up the orbits nothing needs any more.
    void reduce(SiteMotion& site, const ObjectGroups& groups);

    // Every stretch's choice, the stretches not reduced yet included,
    // ordered by object and sample.
    //   Given:    site    with every place known (after finish)
    std::vector<Candidate> candidates(const SiteMotion& site, const ObjectGroups& groups) const;

private:
    std::optional<Candidate> nearest_of(std::size_t first, std::size_t last, const SiteMotion& site,
                                        const ObjectGroups& groups) const;
    struct Stretch {
        std::size_t first = 0;   // its first sample
        std::size_t placed = 0;  // samples whose place came back
    };
    std::deque<Stretch> stretches_;  // not yet reduced, in file order; the last one is open
    std::vector<Candidate> chosen_;
};

// The variants' unit vectors' centre: their normalised sum.
Vec3 centre_of(const std::vector<Vec3>& unit);
// The first unit vector nearest a direction (by the chord, which orders them
// as the angle does).
std::size_t nearest_to(const std::vector<Vec3>& unit, const Vec3& centre);
// A place the plan reads: finite and away from the observer.
bool usable_place(const Vec3& p);
Vec3 unit_of(const Vec3& p);

}  // namespace larkspan::orbit_envelope
