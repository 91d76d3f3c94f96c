#pragma once
// Variants as massless particles under the pull of the Sun, the planets and
// the Moon, moved from their epochs to the instants they are seen at.
//
// Units: AU, days (TDB), radians. Frame: ICRS axes, origin at the solar-system
// barycentre.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "orbit_envelope/physics/propagation.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

// The pulling bodies, in this order.
enum Body : int { SUN, MERCURY, VENUS, EARTH, MOON, MARS, JUPITER, SATURN, URANUS, NEPTUNE, BODY_COUNT };

// GM of each body (DE440, Park et al. 2021; km^3/s^2), in AU^3/day^2.
extern const std::array<double, BODY_COUNT> BODY_GM;
inline constexpr double EARTH_RADIUS_AU = 6378.137 / 149597870.7;
inline constexpr double MOON_RADIUS_AU = 1737.4 / 149597870.7;

// The bodies at one instant.
//   Given:    tdb_jd  JD(TDB)
//   Returned: barycentric positions (AU) and velocities (AU/day), ICRS axes
//   Notes:    the Earth and the Sun from eraEpv00 (the Sun as the Earth's
//             barycentric less its heliocentric state), the Moon as the
//             Earth plus eraMoon98 (GCRS), Mercury, Venus and the Mars to
//             Neptune system barycentres from eraPlan94 (heliocentric, mean
//             equator and equinox of J2000) turned to ICRS axes by the frame
//             bias (eraBp00) and added to the Sun. eraMoon98 is handed TDB
//             for TT (2 ms at most: 2 m of the Moon's path).
struct BodyStates {
    std::array<Vec3, BODY_COUNT> p, v;
};
BodyStates body_states(double tdb_jd);

// JD(TDB) of a JD(TT), by eraDtdb at the geocentre.
double tt_to_tdb(double tt_jd);

// Perturbed motion of variants.
//
//   Given:    orbits     variants sharing one epoch (PreparedOrbit, epoch as
//                        JD(TT), 0 h of the packed date)
//             at0, at1   the observer at the two instants of a rate
//   Returned: for each variant the astrometric place at both instants, the
//             vector from the observer to the object (AU, ICRS axes, light
//             time barycentric and iterated, no aberration); NaN components
//             for a variant without finite motion, one that passes closer
//             to the Earth's centre than EARTH_RADIUS_AU or to the Moon's
//             than MOON_RADIUS_AU on its way, or one that needs more than
//             50,000 steps (it circles a body)
//   Notes:
//   1) Initial state at the epoch's TDB: the heliocentric position on the
//      variant's ellipse and, as its time derivative with the variant's own
//      mean motion, the velocity; turned from the ecliptic to the equator by
//      OBLIQUITY_DEG and moved by the Sun's barycentric state (eraEpv00).
//   2) Forces: Newtonian point masses BODY_GM at body_states(t), which is
//      tabulated on a grid of 1/8 day and interpolated by cubic Hermite
//      polynomials from positions and velocities: the Moon's geocentric
//      place is good to about 1 m that way, far below ERFA's own error. A
//      node is computed once, when first read; the table is kept in chunks
//      of 16 days, each while an integration's step reaches into it and for
//      a while after (at most 32 such), so its memory stays a few MB however
//      long the arcs.
//   3) Integration: Encke's method about the variant's own Kepler ellipse
//      (carried by the Sun's uniform motion from the epoch), so that a
//      variant far from every planet moves in a few long steps. The
//      deviation is integrated by Gragg-Bulirsch-Stoer extrapolation (the
//      modified midpoint rule, 2, 4, 6, ... 16 substeps, polynomial
//      extrapolation in h^2), all variants of a call in the same steps. Each
//      step's estimated error in position, and in velocity times one day, is
//      held below STEP_TOLERANCE times the variant's distance from the Earth
//      (not below 1e-4 AU) — the error in its direction and in its rate
//      (radians per day) is of that order per step. When the shared steps
//      pass 200, the variants that set them (the fewest whose error was the
//      largest in nine of ten attempts) leave and are integrated alone, and
//      the others start again: a variant's result never depends on a mate
//      that needs far more steps, and ordinary calls (a few steps over
//      weeks, tens over years) never split.
//   4) The state at an emission time is a second-order Taylor step from the
//      integrated state at the instant, with the full acceleration there; its
//      error (jerk x light time^3 / 6) is below 1e-12 AU. The second instant
//      is reached the same way from the first when the estimated error of
//      that step (jerk x cadence^3 / 6, the jerk bounded by 3 |a| v / r) is
//      below STEP_TOLERANCE of the distance, else by integrating on.
//   5) Error bound, measured against an independent integration of the same
//      model (scipy DOP853, rtol 1e-13, ERFA's bodies at every evaluation;
//      tools/envelope-fixtures/make_nbody_fixtures.py): objects 0.002 to 2 AU
//      from the Earth, epochs 10 days before to 10 days after the instant,
//      six sites: rates, percentiles and medians within 0.001 arcsec/min
//      (largest 0.0007, at 0.002 AU; 1e-5 beyond 0.2 AU) and position angles
//      within 0.001 degree (largest 0.0003). Over longer arcs the error grows
//      with the arc and with close approaches: 99942 Apophis from 2021 to its
//      2029 encounter lands 5 km from the same scipy integration.
//   6) No general relativity, no asteroid masses, no non-gravitational
//      forces; ERFA's bodies differ from a JPL ephemeris by up to about
//      0.005 arcsec/min in the rows.
class NBodyModel {
public:
    // `later`: a third instant places() may be asked for (the plan's next day).
    NBodyModel(const ObserverInstant& at0, const ObserverInstant& at1,
               const std::optional<ObserverInstant>& later = std::nullopt);
    ~NBodyModel();
    NBodyModel(const NBodyModel&) = delete;
    NBodyModel& operator=(const NBodyModel&) = delete;

    // Safe to call from several threads at once.
    // With `place_later` (and a later instant made with), each variant's
    // place there too, integrated on from the instant with a thousand times
    // the error per step (a spread of arcminutes a day on needs no more);
    // NaN for a variant lost on the way, which keeps its places at the
    // instant.
    void places(const PreparedOrbit* orbits, std::size_t count, Vec3* place0, Vec3* place1,
                Vec3* place_later = nullptr) const;

    // One variant's barycentric states at further instants, from the same
    // table of the bodies (the plan's visibility walk).
    //   Given:    orbit      as for places
    //             tdb_times  JD(TDB), ascending
    //   Returned: the barycentric ICRS state (AU, AU/day) at each time;
    //             NaN after an impact or for a variant past its steps (as
    //             for places)
    //   Notes:    safe to call from several threads at once.
    std::vector<State> states_at(const PreparedOrbit& orbit, const std::vector<double>& tdb_times) const;
    // The same for several variants of one epoch at once, in shared steps
    // as in places (note 3): the states of orbit k are out[k].
    std::vector<std::vector<State>> states_at(const PreparedOrbit* orbits, std::size_t count,
                                              const std::vector<double>& tdb_times) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A free-standing propagation for tools and checks.
//   Given:    orbit (epoch as JD(TT)) and ascending JD(TDB) times after the
//             epoch
//   Returned: the barycentric ICRS state at each time; NaN after an impact
std::vector<State> propagate_nbody(const PreparedOrbit& orbit, const std::vector<double>& tdb_times);

inline constexpr double STEP_TOLERANCE = 1e-10;

}  // namespace larkspan::orbit_envelope
