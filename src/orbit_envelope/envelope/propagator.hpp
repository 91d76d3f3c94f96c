#pragma once
// How the variants move for the site's figures: one interface, two ways. The
// choice is made once, where a collector is set up; everything after it asks
// the propagator, never which one it is.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "orbit_envelope/physics/propagation.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

// Under the pull of the Sun, the planets and the Moon (nbody.hpp), or each
// variant on its Kepler ellipse (propagation.hpp).
enum class Propagation { n_body, two_body };
// "n-body" or "two-body", as the command line and the JSON report spell it.
const char* propagation_name(Propagation propagation);
// The inverse; absent for any other text.
std::optional<Propagation> parse_propagation(std::string_view text);

class SitePropagator {
public:
    virtual ~SitePropagator() = default;

    // The places of variants at the two instants of a rate.
    //   Given:    orbits   `count` variants of one epoch (PreparedOrbit, epoch
    //                      as JD(TT)), count at most RUN_LENGTH
    //   Returned: place0, place1: for each variant its astrometric place from
    //             the observer at the instant and one cadence later, the
    //             vector from the observer to the object (AU, ICRS axes,
    //             light time iterated, no aberration); NaN components where
    //             the variant has no finite motion
    //             later    with a propagator made with a later instant:
    //                      each variant's place there (NaN when lost on
    //                      the way); nullptr: not asked for
    //   Notes:    safe to call from several threads at once.
    virtual void places(const PreparedOrbit* orbits, std::size_t count, Vec3* place0, Vec3* place1,
                        Vec3* later = nullptr) const = 0;

    // The places of variants at each instant of a walk.
    //   Given:    orbits  `count` variants of one epoch, count at most
    //                     walk_batch()
    //             walk    the observer at ascending instants (the plan's
    //                     5-minute steps)
    //   Returned: out[k][j]: variant k's place from the observer at walk[j]
    //             (AU, ICRS axes, light time iterated); NaN components after
    //             an impact
    //   Notes:    safe to call from several threads at once.
    virtual std::vector<std::vector<Vec3>> walk(const PreparedOrbit* orbits, std::size_t count,
                                                const std::vector<ObserverInstant>& walk) const = 0;

    // How many variants of one epoch one walk should take: those that share
    // their steps are cheaper together.
    virtual std::size_t walk_batch() const = 0;
};

// The propagator of a collector.
//   Given:    propagation  the way
//             at0, at1     the observer at the instant and one cadence later
//             later        a third instant places() may be asked for
//   Returned: the two-body or the n-body propagator
std::unique_ptr<SitePropagator> make_site_propagator(Propagation propagation, const ObserverInstant& at0,
                                                     const ObserverInstant& at1,
                                                     const std::optional<ObserverInstant>& later = std::nullopt);

// Variants that move together: one object and epoch, at most this many.
inline constexpr std::size_t RUN_LENGTH = 256;

}  // namespace larkspan::orbit_envelope
