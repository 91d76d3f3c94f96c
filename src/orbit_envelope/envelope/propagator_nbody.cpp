// Every variant under the pull of the Sun, the planets and the Moon.
#include "orbit_envelope/envelope/propagator.hpp"
#include "orbit_envelope/envelope/walk.hpp"
#include "orbit_envelope/physics/nbody.hpp"

namespace larkspan::orbit_envelope {
namespace {

class NBodyPropagator final : public SitePropagator {
public:
    NBodyPropagator(const ObserverInstant& at0, const ObserverInstant& at1,
                    const std::optional<ObserverInstant>& later)
        : model_(at0, at1, later) {}

    void places(const PreparedOrbit* orbits, std::size_t count, Vec3* place0, Vec3* place1,
                Vec3* later) const override {
        model_.places(orbits, count, place0, place1, later);
    }

    std::vector<std::vector<Vec3>> walk(const PreparedOrbit* orbits, std::size_t count,
                                        const std::vector<ObserverInstant>& walk) const override {
        std::vector<std::vector<Vec3>> out(count);
        if (walk.empty()) return out;
        const std::vector<double> times = walk_nodes(walk);
        const auto states = model_.states_at(orbits, count, times);
        for (std::size_t k = 0; k < count; ++k) out[k] = walk_places(times, states[k], walk, true);
        return out;
    }

    // Variants of one epoch share the integration's steps.
    std::size_t walk_batch() const override { return RUN_LENGTH; }

private:
    NBodyModel model_;
};

}  // namespace

std::unique_ptr<SitePropagator> make_nbody_propagator(const ObserverInstant& at0, const ObserverInstant& at1,
                                                      const std::optional<ObserverInstant>& later) {
    return std::make_unique<NBodyPropagator>(at0, at1, later);
}

}  // namespace larkspan::orbit_envelope
