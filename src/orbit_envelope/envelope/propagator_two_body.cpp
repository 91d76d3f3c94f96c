// Each variant on its Kepler ellipse, seen from the site with light time.
#include "orbit_envelope/envelope/propagator.hpp"
#include "orbit_envelope/envelope/walk.hpp"

namespace larkspan::orbit_envelope {
namespace {

class TwoBodyPropagator final : public SitePropagator {
public:
    TwoBodyPropagator(const ObserverInstant& at0, const ObserverInstant& at1,
                      const std::optional<ObserverInstant>& later)
        : at0_(at0), at1_(at1), later_(later) {}

    void places(const PreparedOrbit* orbits, std::size_t count, Vec3* place0, Vec3* place1,
                Vec3* later) const override {
        // The state at the UTC instant is stepped on to the light-time
        // corrected emission time along the orbit (astrometric_vector).
        for (std::size_t k = 0; k < count; ++k) {
            const PreparedOrbit& orbit = orbits[k];
            const double gm = orbit_gm(orbit);
            place0[k] = astrometric_vector(state_at(orbit, at0_.utc_jd), gm, at0_.utc_jd, at0_);
            place1[k] = astrometric_vector(state_at(orbit, at1_.utc_jd), gm, at1_.utc_jd, at1_);
            if (later && later_) later[k] = astrometric_vector(state_at(orbit, later_->utc_jd), gm, later_->utc_jd, *later_);
        }
    }

    std::vector<std::vector<Vec3>> walk(const PreparedOrbit* orbits, std::size_t count,
                                        const std::vector<ObserverInstant>& walk) const override {
        std::vector<std::vector<Vec3>> out(count);
        if (walk.empty()) return out;
        // The orbit's clock is read as TDB, as the rows step the UTC
        // instant's state on to TDB.
        const std::vector<double> times = walk_nodes(walk);
        std::vector<State> states;
        for (std::size_t k = 0; k < count; ++k) {
            states.clear();
            for (const double t : times) {
                const State s = state_at(orbits[k], t);
                states.push_back({ecliptic_to_equator(s.p), ecliptic_to_equator(s.v)});
            }
            out[k] = walk_places(times, states, walk, false);
        }
        return out;
    }

    // Nothing is shared between variants: each is its own batch, so the
    // work spreads over every core.
    std::size_t walk_batch() const override { return 1; }

private:
    ObserverInstant at0_, at1_;
    std::optional<ObserverInstant> later_;
};

}  // namespace

std::unique_ptr<SitePropagator> make_two_body_propagator(const ObserverInstant& at0, const ObserverInstant& at1,
                                                         const std::optional<ObserverInstant>& later) {
    return std::make_unique<TwoBodyPropagator>(at0, at1, later);
}

}  // namespace larkspan::orbit_envelope
