#pragma once
// Tonight's plan for each object seen from the site: where its variants
// stand and how far they spread, whether it is up and when tonight, how
// bright it is, and how many trial motions and camera fields a search needs.
//
// Units: degrees, arcminutes for spreads and fields, arcsec/min for rates,
// AU for distances. Directions are the site's astrometric places of the
// envelope (light time, no aberration, ICRS axes); altitudes are geometric,
// without refraction.
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orbit_envelope/envelope/rows.hpp"
#include "orbit_envelope/physics/site.hpp"
#include "orbit_envelope/physics/topocentric.hpp"

namespace larkspan::orbit_envelope {

inline constexpr double PLAN_NONE = std::numeric_limits<double>::quiet_NaN();

// The observer's optics and limits.
struct PlanSettings {
    double fwhm_arcsec = 3.0;          // seeing: the stars' FWHM
    double stack_minutes = 30;         // first to last frame of a stack
    double field_width_arcmin = 30;    // along RA
    double field_height_arcmin = 20;   // along Dec
    double min_altitude_deg = 20;      // lowest useful altitude
    double sun_limit_deg = -12;        // the Sun at or below this altitude
    double limiting_magnitude = 20.5;  // V that a stack reaches

    bool operator==(const PlanSettings&) const = default;
};

// The ranges a plan takes. Beyond them a value is a slip (a FWHM of a
// nanoarcsecond, a stack of days) whose grid or tiling means nothing, and
// whose counts would only test the arithmetic.
inline constexpr double MIN_FWHM_ARCSEC = 0.1, MAX_FWHM_ARCSEC = 60;
inline constexpr double MIN_STACK_MINUTES = 0.5, MAX_STACK_MINUTES = 600;
inline constexpr double MIN_FIELD_ARCMIN = 0.1, MAX_FIELD_ARCMIN = 600;  // width and height each
inline constexpr double MIN_ALTITUDE_LIMIT_DEG = -90, MAX_ALTITUDE_LIMIT_DEG = 90;  // both limits
inline constexpr double MIN_LIMITING_MAGNITUDE = 5, MAX_LIMITING_MAGNITUDE = 30;

// Throws Error with a German message for a value that is not finite or lies
// outside its range above (the ends included).
void check_plan_settings(const PlanSettings& settings);

// The visibility walk: every 5 minutes from the instant, 24 hours on.
inline constexpr double WALK_STEP_MINUTES = 5;
inline constexpr int WALK_STEPS = 288;  // steps after the instant: 289 instants
// The slope parameter where the file gives none.
inline constexpr double DEFAULT_SLOPE_G = 0.15;

// The Sun and the Moon at the instant, seen from the site.
struct PlanSky {
    double sun_altitude_deg = PLAN_NONE;   // none at the geocentre
    double moon_altitude_deg = PLAN_NONE;  // none at the geocentre
    double moon_illumination = PLAN_NONE;  // (1 + cos psi) / 2, psi the phase angle at the Moon
    double moon_azimuth_deg = PLAN_NONE;   // from north through east; none at the geocentre
};

// The instant a plan is made for, and the day after it: tomorrow's spread
// tells how fast an object's cloud grows, so how soon it is lost.
inline constexpr double TOMORROW_DAYS = 1;
// A variant whose perihelion lies at most this far from the Sun is a
// near-Earth object's orbit, AU.
inline constexpr double NEO_PERIHELION_AU = 1.3;
// A variant at most this far from the site is a close one, AU.
inline constexpr double CLOSE_DISTANCE_AU = 0.05;

// What an object's sky picture draws: its variants on the tangent plane at
// the centre, the 95 % circle and the camera fields that cover it.
struct SkyPicture {
    std::vector<float> east, north;  // arcmin from the centre; finite variants only
    double radius_p95 = PLAN_NONE;   // arcmin
    // The box the fields tile (arcmin), and how many fields across and up:
    // each at most MAX_PLAN_COUNT + 1; none for a cloud too wide to tile.
    double east_min = 0, east_max = 0, north_min = 0, north_max = 0;
    std::int64_t columns = 0, rows = 0;
};

// A count of trial motions or camera fields beyond this is no plan a search
// can follow: the row says "too many" instead of a number.
inline constexpr std::int64_t MAX_PLAN_COUNT = 1'000'000'000;
// Camera fields tile the tangent plane at the centre, which stretches a place
// 60 degrees away twofold and cannot show one 90 degrees away at all: a
// cloud with a variant farther out (within its 95 % spread) is not tiled.
inline constexpr double MAX_TILED_DEG = 60;

// Why a count of a plan row has no number.
enum class CountNote {
    none,
    too_many,  // above MAX_PLAN_COUNT
    too_wide,  // the fields: a variant within the 95 % spread lies beyond MAX_TILED_DEG
};

// The three parts a priority is made of, each in [0, 1] (priority.hpp).
struct PriorityParts {
    double neo = 0;          // how likely a near-Earth object, and how close
    double urgency = 0;      // how long unseen, how soon lost
    double feasibility = 0;  // how bright against the limit, how many fields, how long up

    bool operator==(const PriorityParts&) const = default;
};

// One step of an object's track across the sky over its visible stretch.
struct TrackPoint {
    float altitude = 0;  // degrees
    float azimuth = 0;   // degrees from north through east
};

// One object's plan; PLAN_NONE (JSON null) where there is no value.
struct PlanRow {
    std::string designation;
    double ra_deg = PLAN_NONE;  // the centre: the normalised sum of the unit vectors
    double dec_deg = PLAN_NONE;
    double spread_p95_arcmin = PLAN_NONE;  // the variants' distances from the centre
    double spread_max_arcmin = PLAN_NONE;
    double altitude_deg = PLAN_NONE;  // of the centre; none at the geocentre
    double azimuth_deg = PLAN_NONE;   // from north through east, [0, 360)
    double moon_separation_deg = PLAN_NONE;
    double v_mag = PLAN_NONE;  // median of the variants' V; none when H is not a number
    std::optional<bool> observable;  // none at the geocentre
    std::string visible_from_utc;    // ISO 8601 UTC; empty: none
    std::string visible_until_utc;
    double grid_rate_step = PLAN_NONE;  // arcsec/min
    double grid_pa_step = PLAN_NONE;    // degrees, at most 360
    std::optional<std::int64_t> grid_trials;
    std::optional<std::int64_t> pointings;
    // Why a count is missing where the grid or the box is known.
    CountNote grid_trials_note = CountNote::none;
    CountNote pointings_note = CountNote::none;
    SkyPicture picture;

    // How likely a near-Earth object: the share of the variants whose
    // perihelion distance a (1 - e) is at most NEO_PERIHELION_AU.
    double neo_share = PLAN_NONE;
    double distance_au = PLAN_NONE;  // median of the variants' distances from the site
    double close_share = PLAN_NONE;  // share of variants at most CLOSE_DISTANCE_AU from the site
    // The last observation the file names for the object ("2026-12-16";
    // empty: none) and the days from its 00:00 UTC to the instant (0 when
    // the date lies after it).
    std::string last_observed_utc;
    double days_unseen = PLAN_NONE;
    // The spread and the fields a day after the instant, with the same
    // propagation; the note says why the count is missing.
    double spread_p95_tomorrow_arcmin = PLAN_NONE;
    std::optional<std::int64_t> pointings_tomorrow;
    CountNote pointings_tomorrow_note = CountNote::none;
    double hours_left = PLAN_NONE;    // of the first visible stretch; 0 without one, none at the geocentre
    std::optional<bool> detectable;   // V at most the limiting magnitude; none without V
    std::optional<int> priority;      // 0-100 (priority.hpp); none at the geocentre
    std::optional<PriorityParts> priority_parts;
    // The walk's steps of the first visible stretch, for the all-sky chart.
    std::vector<TrackPoint> track;
};

// The whole plan of a report.
struct Plan {
    PlanSky sky;
    std::vector<PlanRow> rows;  // in the envelope's row order
    // Objects observable at the instant.
    std::size_t observable() const;
};

// One object's variants as the plan reads them.
struct PlanVariants {
    std::vector<Vec3> places;  // from the observer at the instant, AU, ICRS axes; non-finite ones are left out
    std::vector<float> h, g;   // H and G as read; NaN where the file gives no number
    // The variants the walk may follow, ascending; empty: every one.
    std::vector<std::size_t> walkable;
    // Whether the row keeps its sky picture's points (a page draws only its
    // first objects).
    bool keep_points = true;
    std::vector<double> q = {};  // perihelion distances a (1 - e), AU
    // Their places a day after the instant (TOMORROW_DAYS), one per place;
    // empty: no such figures. Non-finite ones count as lost.
    std::vector<Vec3> tomorrow = {};
    // The last-observation date the file gives (YYYYMMDD), 0 for none.
    std::int32_t last_observed = 0;
};
// A chosen variant's places at the walk's instants (PlanMaker::walk), as
// vectors from the observer; the index is the variant's in PlanVariants.
using WalkPlaces = std::function<std::vector<Vec3>(std::size_t variant)>;

// The apparent V magnitude in the H, G system.
//   Given:    h, g   absolute magnitude and slope
//             r      distance from the Sun, AU
//             delta  distance from the observer, AU
//             alpha  phase angle at the object, radians
//   Returned: V = H + 5 log10(r delta) - 2.5 log10((1 - G) Phi1 + G Phi2),
//             Phi1 = exp(-3.33 tan(alpha/2)^0.63),
//             Phi2 = exp(-1.87 tan(alpha/2)^1.22); not finite near alpha = pi
double hg_magnitude(double h, double g, double r, double delta, double alpha);

// Everything of the plan that one site and instant share: the Sun and Moon,
// the horizon at each step of the walk, and the rules of a row.
//   Given:    site      the observer's site
//             at        the observer at the instant (observer_at)
//             settings  optics and limits, checked
//   Notes:    the horizon: a direction turned by eraC2i06a and the Earth
//             rotation angle (UT1 = UTC, no polar motion) into the Earth-fixed
//             frame, then into the site's horizon by its geodetic longitude
//             and latitude (an MPC code's from its parallax constants by
//             eraGc2gd, WGS84). A site at the Earth's centre has none. The
//             Sun is seen geometrically at its heliocentric origin, the Moon
//             from eraMoon98 less the site.
class PlanMaker {
public:
    PlanMaker(const Site& site, const ObserverInstant& at, const PlanSettings& settings);

    const PlanSky& sky() const { return sky_; }
    bool has_horizon() const { return horizon_; }
    // The instants of the visibility walk (k = 0..WALK_STEPS); empty without a horizon.
    const std::vector<ObserverInstant>& walk() const { return walk_; }

    // One object's row.
    //   Given:    site_row  its envelope row from the site (rate_p05,
    //                       rate_p95, pa_width: arcsec/min and degrees)
    //             variants  its places from the observer at the instant (AU,
    //                       ICRS axes) and magnitudes
    //             places    the walk of its chosen variant: the walkable one
    //                       nearest the centre, the first in file order on ties
    //   Returned: the row: centre (degrees), spread (arcmin), altitude and
    //             azimuth of the centre (degrees, geometric), Moon separation
    //             (degrees), median V, the observable flag at the instant,
    //             the first visible stretch within the walk (ISO 8601 UTC),
    //             the search grid (arcsec/min, degrees, a count) and the
    //             pointings with the sky picture's box (arcmin)
    //   Notes:    PLAN_NONE (and empty texts, absent flags and counts) where
    //             a value does not exist: no place, no H, no horizon.
    PlanRow row(const SiteRow& site_row, const PlanVariants& variants, const WalkPlaces& places) const;
    // The same in two steps, so that the walks of many objects can be made
    // together: the row without its visible stretch, and in `walk_variant`
    // the index (in `variants`) of the variant to walk, NO_WALK without a
    // horizon or a place ...
    static constexpr std::size_t NO_WALK = static_cast<std::size_t>(-1);
    PlanRow row(const SiteRow& site_row, const PlanVariants& variants, std::size_t& walk_variant) const;
    // ... then the stretch from that variant's places.
    //   Given:    row     the row so far
    //             walked  the variant's place from the observer at each
    //                     instant of walk() (AU, ICRS axes; NaN after an
    //                     impact)
    //   Returned: in row, visible_from_utc and visible_until_utc: the first
    //             and last instant of the first unbroken run of instants at
    //             which the Sun is at most the Sun limit and the variant at
    //             least the minimum altitude; both empty when there is
    //             none; hours_left: the hours from its first to its last
    //             instant; track: its altitude and azimuth at each step
    //   Notes:    judged at the walk's 5-minute steps, so a stretch is good
    //             to a step.
    void add_visible_stretch(PlanRow& row, const std::vector<Vec3>& walked) const;
    // ... and last, once the stretch is known (or known to be none):
    // detectable, priority and its parts (priority.hpp).
    void rank(PlanRow& row) const;

    // A direction in the site's horizon.
    //   Given:    direction  a vector from the observer, ICRS axes, any
    //                        length
    //             k          the walk's step (0: the instant), < walk().size()
    //   Returned: altitude (degrees, geometric, no refraction) and azimuth
    //             (degrees in [0, 360) from north through east)
    //   Notes:    needs a horizon (has_horizon()).
    std::pair<double, double> horizon_of(const Vec3& direction, std::size_t k) const;

private:
    double altitude_of(const Vec3& direction, std::size_t k) const;
    struct Frame {
        double m[3][3];  // celestial (ICRS axes) -> east, north, up
    };
    PlanSettings settings_;
    ObserverInstant at_;
    bool horizon_ = false;
    std::vector<ObserverInstant> walk_;
    std::vector<Frame> frames_;       // one per walk instant
    std::vector<double> sun_alt_;     // degrees, one per walk instant
    Vec3 moon_;                       // from the site at the instant, AU
    PlanSky sky_;
};

// An instant as the plan's visible stretch writes it.
//   Given:    utc_jd  JD (UTC)
//   Returned: "2026-12-16T09:05:00+00:00", rounded to the nearest second
std::string plan_time_text(double utc_jd);

}  // namespace larkspan::orbit_envelope
