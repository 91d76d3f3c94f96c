#pragma once
// A variant's places along the plan's visibility walk, from its states at
// nodes two hours apart: both propagators give their states, this file makes
// the places seen from each instant.
#include <vector>

#include "orbit_envelope/physics/propagation.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

// Node spacing of a walk, days. An object 0.002 AU from the Earth passing at
// 20 km/s bends its path over about four hours: the cubic's error between
// two nodes, x'''' h^4 / 384, stays near 1e-9 AU, a tenth of an arcsecond
// seen from there.
inline constexpr double WALK_NODE_DAYS = 2.0 / 24;

// The node times of a walk.
//   Given:    walk  the observer at ascending instants, not empty
//   Returned: JD(TDB) from half a node before the first instant to past the
//             last, WALK_NODE_DAYS apart, so that light time never leaves
//             the table
std::vector<double> walk_nodes(const std::vector<ObserverInstant>& walk);

// The places from the observer at each instant of a walk.
//   Given:    times        walk_nodes(walk)
//             states       the object's state at each node, ICRS axes, AU
//                          and AU/day, heliocentric or barycentric
//             walk         the observer at each instant
//             barycentric  whether the states (and so the observer) are
//                          barycentric
//   Returned: the vector from the observer to the object at each instant,
//             AU, light time iterated on a cubic Hermite between nodes
std::vector<Vec3> walk_places(const std::vector<double>& times, const std::vector<State>& states,
                              const std::vector<ObserverInstant>& walk, bool barycentric);

}  // namespace larkspan::orbit_envelope
