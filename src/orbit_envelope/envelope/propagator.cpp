#include "orbit_envelope/envelope/propagator.hpp"

namespace larkspan::orbit_envelope {

std::unique_ptr<SitePropagator> make_two_body_propagator(const ObserverInstant& at0, const ObserverInstant& at1,
                                                         const std::optional<ObserverInstant>& later);
std::unique_ptr<SitePropagator> make_nbody_propagator(const ObserverInstant& at0, const ObserverInstant& at1,
                                                      const std::optional<ObserverInstant>& later);

const char* propagation_name(Propagation propagation) {
    return propagation == Propagation::n_body ? "n-body" : "two-body";
}

std::optional<Propagation> parse_propagation(std::string_view text) {
    if (text == "n-body") return Propagation::n_body;
    if (text == "two-body") return Propagation::two_body;
    return std::nullopt;
}

std::unique_ptr<SitePropagator> make_site_propagator(Propagation propagation, const ObserverInstant& at0,
                                                     const ObserverInstant& at1,
                                                     const std::optional<ObserverInstant>& later) {
    return propagation == Propagation::n_body ? make_nbody_propagator(at0, at1, later)
                                              : make_two_body_propagator(at0, at1, later);
}

}  // namespace larkspan::orbit_envelope
