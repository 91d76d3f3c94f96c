#include "orbit_envelope/envelope/plan.hpp"

#include <erfa.h>
#include <erfam.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <tuple>

#include "orbit_envelope/envelope/walk_choice.hpp"
#include "orbit_envelope/envelope/priority.hpp"
#include "orbit_envelope/envelope/parallel.hpp"
#include "orbit_envelope/envelope/samples.hpp"
#include "platform/clock.hpp"
#include "platform/utc_time.hpp"
#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double MJD_ZERO = 2400000.5;
constexpr double RAD_TO_ARCMIN = 180.0 * 60.0 / ERFA_DPI;
// A count within this of a whole step is that step: rounding noise in a
// width that is a whole number of steps must not ask for one more.
constexpr double STEP_TOLERANCE_COUNT = 1e-9;
// Closer to the Earth's centre than this, a site has no horizon.
constexpr double GEOCENTRE_M = 1000.0;

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
Vec3 scaled(const Vec3& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 plus(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 minus(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
bool finite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

// The angle between two directions, radians; good near 0 and pi alike.
double angle_between(const Vec3& a, const Vec3& b) {
    const Vec3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(length(c), dot(a, b));
}




std::string number_text(double value) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

// Whole steps that cover an extent, as a double: a tiny step or a huge
// extent gives a count no integer holds. Not a number gives none.
double steps_to_cover(double extent, double step) {
    const double n = std::ceil(extent / step - STEP_TOLERANCE_COUNT);
    return n > 0 ? n : 0;
}

// A count as a row holds it: a number up to MAX_PLAN_COUNT, else none and why.
void set_count(std::optional<std::int64_t>& count, CountNote& note, double value) {
    if (value <= static_cast<double>(MAX_PLAN_COUNT)) {
        count = static_cast<std::int64_t>(value);
    } else {
        count.reset();
        note = CountNote::too_many;
    }
}

// Fields across or up, for the picture: one past the largest count is as
// good as any larger one, and their product still fits.
std::int64_t capped_fields(double n) {
    return static_cast<std::int64_t>(std::min(n, static_cast<double>(MAX_PLAN_COUNT) + 1));
}

struct Geodetic {
    double longitude, latitude;  // radians
};

std::optional<Geodetic> geodetic_of(const Site& site) {
    if (!site.code) return Geodetic{site.longitude_deg * ERFA_DD2R, site.latitude_deg * ERFA_DD2R};
    const SiteVector s = site_itrs_au(site);
    double xyz[3] = {s.x * ERFA_DAU, s.y * ERFA_DAU, s.z * ERFA_DAU};
    if (std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1] + xyz[2] * xyz[2]) < GEOCENTRE_M) return std::nullopt;
    double elong = 0, phi = 0, height = 0;
    if (eraGc2gd(ERFA_WGS84, xyz, &elong, &phi, &height) != 0) return std::nullopt;
    return Geodetic{elong, phi};
}

// The Earth rotation angle and the celestial-to-intermediate matrix of an instant.
struct EarthTurn {
    double era;
    double c2i[3][3];
};
EarthTurn earth_turn(const ObserverInstant& at) {
    EarthTurn t{};
    t.era = eraEra00(MJD_ZERO, at.utc_jd - MJD_ZERO);
    eraC2i06a(MJD_ZERO, at.tt_jd - MJD_ZERO, t.c2i);
    return t;
}

// The site in the celestial frame, AU (as observer_at places it).
Vec3 site_celestial(const Site& site, EarthTurn turn) {
    const SiteVector s = site_itrs_au(site);
    const double ce = std::cos(turn.era), se = std::sin(turn.era);
    double cirs[3] = {ce * s.x - se * s.y, se * s.x + ce * s.y, s.z};
    double gcrs[3];
    eraTrxp(turn.c2i, cirs, gcrs);
    return {gcrs[0], gcrs[1], gcrs[2]};
}


// A cloud of directions: its centre and each one's distance from it.
struct Cloud {
    Vec3 centre;
    double ra_deg = PLAN_NONE, dec_deg = PLAN_NONE;  // RA in [0, 360)
    double p95 = PLAN_NONE, max = PLAN_NONE;  // arcmin
};
Cloud cloud_of(const std::vector<Vec3>& unit, std::vector<double>& apart, std::vector<double>& ordered) {
    Cloud c;
    c.centre = centre_of(unit);
    const Vec3& m = c.centre;
    double ra = std::atan2(m.y, m.x) * ERFA_DR2D;
    if (ra < 0) ra += 360;
    if (ra >= 360) ra = 0;
    c.ra_deg = ra + 0.0;
    c.dec_deg = std::atan2(m.z, std::sqrt(m.x * m.x + m.y * m.y)) * ERFA_DR2D;
    apart.resize(unit.size());
    for (std::size_t i = 0; i < unit.size(); ++i) apart[i] = angle_between(unit[i], c.centre) * RAD_TO_ARCMIN;
    ordered.assign(apart.begin(), apart.end());
    c.p95 = percentile(ordered, 0.95);
    c.max = *std::max_element(apart.begin(), apart.end());
    return c;
}

// The camera fields that cover a cloud's variants within its 95 % spread,
// on the tangent plane at its centre; the picture's points when it keeps them.
void tile(const std::vector<Vec3>& unit, const std::vector<double>& apart, const Cloud& cloud,
          const PlanSettings& settings, bool keep_points, SkyPicture& pic, std::optional<std::int64_t>& count,
          CountNote& note) {
    const Vec3& c = cloud.centre;
    // The tangent plane at the centre: east along growing RA, north along Dec.
    const double sa = std::sin(cloud.ra_deg * ERFA_DD2R), ca = std::cos(cloud.ra_deg * ERFA_DD2R);
    const double sd = std::sin(cloud.dec_deg * ERFA_DD2R), cd = std::cos(cloud.dec_deg * ERFA_DD2R);
    const Vec3 east{-sa, ca, 0}, north{-sd * ca, -sd * sa, cd};
    const std::size_t n = unit.size();
    pic.radius_p95 = cloud.p95;
    if (keep_points) {
        pic.east.reserve(n);
        pic.north.reserve(n);
    }
    constexpr double MAX_TILED_ARCMIN = MAX_TILED_DEG * 60;
    bool too_wide = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (apart[i] <= cloud.p95 && apart[i] > MAX_TILED_ARCMIN) too_wide = true;
    }
    bool boxed = false;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = dot(unit[i], c);
        const double xi = dot(unit[i], east) / w * RAD_TO_ARCMIN, eta = dot(unit[i], north) / w * RAD_TO_ARCMIN;
        if (keep_points) {
            pic.east.push_back(static_cast<float>(xi));
            pic.north.push_back(static_cast<float>(eta));
        }
        if (too_wide || apart[i] > cloud.p95) continue;
        if (!boxed) {
            pic.east_min = pic.east_max = xi;
            pic.north_min = pic.north_max = eta;
            boxed = true;
        }
        pic.east_min = std::min(pic.east_min, xi);
        pic.east_max = std::max(pic.east_max, xi);
        pic.north_min = std::min(pic.north_min, eta);
        pic.north_max = std::max(pic.north_max, eta);
    }
    if (too_wide) {
        note = CountNote::too_wide;
        return;
    }
    const double columns = std::max(1.0, steps_to_cover(pic.east_max - pic.east_min, settings.field_width_arcmin));
    const double rows = std::max(1.0, steps_to_cover(pic.north_max - pic.north_min, settings.field_height_arcmin));
    pic.columns = capped_fields(columns);
    pic.rows = capped_fields(rows);
    set_count(count, note, columns * rows);
}

// A last-observation date (YYYYMMDD) as the Unix second of its 00:00 UTC;
// none for anything that is no date.
std::optional<std::int64_t> date_seconds(std::int32_t yyyymmdd) {
    const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
    if (yyyymmdd <= 0 || year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return std::nullopt;
    return platform::unix_from_utc(platform::CivilTime{year, month, day, 0, 0, 0});
}

}  // namespace

void check_plan_settings(const PlanSettings& s) {
    const auto within = [](double value, double low, double high) { return value >= low && value <= high; };
    const auto range = [](double low, double high, const char* unit) {
        return "zwischen " + number_text(low) + " und " + number_text(high) + " " + unit + " liegen: ";
    };
    if (!within(s.fwhm_arcsec, MIN_FWHM_ARCSEC, MAX_FWHM_ARCSEC)) {
        throw Error("Die Sternbreite (FWHM) muss " + range(MIN_FWHM_ARCSEC, MAX_FWHM_ARCSEC, "Bogensekunden") +
                    number_text(s.fwhm_arcsec) + ".");
    }
    if (!within(s.stack_minutes, MIN_STACK_MINUTES, MAX_STACK_MINUTES)) {
        throw Error("Die Stapeldauer muss " + range(MIN_STACK_MINUTES, MAX_STACK_MINUTES, "Minuten") +
                    number_text(s.stack_minutes) + ".");
    }
    if (!within(s.field_width_arcmin, MIN_FIELD_ARCMIN, MAX_FIELD_ARCMIN) ||
        !within(s.field_height_arcmin, MIN_FIELD_ARCMIN, MAX_FIELD_ARCMIN)) {
        throw Error("Breite und Höhe des Kamerafelds müssen je " +
                    range(MIN_FIELD_ARCMIN, MAX_FIELD_ARCMIN, "Bogenminuten") + number_text(s.field_width_arcmin) +
                    "," + number_text(s.field_height_arcmin) + ".");
    }
    if (!within(s.min_altitude_deg, MIN_ALTITUDE_LIMIT_DEG, MAX_ALTITUDE_LIMIT_DEG)) {
        throw Error("Die Mindesthöhe muss " + range(MIN_ALTITUDE_LIMIT_DEG, MAX_ALTITUDE_LIMIT_DEG, "Grad") +
                    number_text(s.min_altitude_deg) + ".");
    }
    if (!within(s.limiting_magnitude, MIN_LIMITING_MAGNITUDE, MAX_LIMITING_MAGNITUDE)) {
        throw Error("Die Grenzgröße muss " + range(MIN_LIMITING_MAGNITUDE, MAX_LIMITING_MAGNITUDE, "mag") +
                    number_text(s.limiting_magnitude) + ".");
    }
    if (!within(s.sun_limit_deg, MIN_ALTITUDE_LIMIT_DEG, MAX_ALTITUDE_LIMIT_DEG)) {
        throw Error("Die Sonnenhöhengrenze muss " + range(MIN_ALTITUDE_LIMIT_DEG, MAX_ALTITUDE_LIMIT_DEG, "Grad") +
                    number_text(s.sun_limit_deg) + ".");
    }
}

namespace {
// The same from r delta and tan(alpha / 2), with one logarithm of each: the
// plan takes it for every variant.
double hg_from_half_tangent(double h, double g, double r_delta, double t) {
    const double log_t = std::log(t);  // -inf at opposition: both powers 0
    const double phi1 = std::exp(-3.33 * std::exp(0.63 * log_t));
    const double phi2 = std::exp(-1.87 * std::exp(1.22 * log_t));
    return h + 2.5 * std::log10(r_delta * r_delta / ((1 - g) * phi1 + g * phi2));
}
}  // namespace

double hg_magnitude(double h, double g, double r, double delta, double alpha) {
    return hg_from_half_tangent(h, g, r * delta, std::tan(alpha / 2));
}

std::size_t Plan::observable() const {
    return static_cast<std::size_t>(
        std::count_if(rows.begin(), rows.end(), [](const PlanRow& r) { return r.observable.value_or(false); }));
}

std::string plan_time_text(double utc_jd) {
    const double seconds = std::nearbyint((utc_jd - UNIX_EPOCH_JD) * DAY_SECONDS);
    const auto t = platform::utc_from_unix(static_cast<std::int64_t>(seconds));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

PlanMaker::PlanMaker(const Site& site, const ObserverInstant& at, const PlanSettings& settings)
    : settings_(settings), at_(at) {
    const auto where = geodetic_of(site);
    horizon_ = where.has_value();
    const EarthTurn turn0 = earth_turn(at);
    if (horizon_) {
        const double sl = std::sin(where->longitude), cl = std::cos(where->longitude);
        const double sp = std::sin(where->latitude), cp = std::cos(where->latitude);
        // Earth-fixed -> east, north, up at the site.
        double hor[3][3] = {{-sl, cl, 0}, {-sp * cl, -sp * sl, cp}, {cp * cl, cp * sl, sp}};
        walk_.resize(WALK_STEPS + 1);
        frames_.resize(WALK_STEPS + 1);
        // Each instant's precession-nutation takes a while: all cores share them.
        for_each_index(walk_.size(), [&] {
            return [&](std::size_t k) {
                const ObserverInstant step =
                    k == 0 ? at
                           : observer_at(site, at.utc_jd + static_cast<double>(k) * WALK_STEP_MINUTES / (24.0 * 60.0));
                EarthTurn turn = k == 0 ? turn0 : earth_turn(step);
                // Celestial -> intermediate -> Earth-fixed (the Earth rotation angle) -> horizon.
                const double ce = std::cos(turn.era), se = std::sin(turn.era);
                double r3[3][3] = {{ce, se, 0}, {-se, ce, 0}, {0, 0, 1}};
                double fixed[3][3], m[3][3];
                eraRxr(r3, turn.c2i, fixed);
                eraRxr(hor, fixed, m);
                eraCr(m, frames_[k].m);
                walk_[k] = step;
            };
        });
        for (std::size_t k = 0; k < walk_.size(); ++k) {
            sun_alt_.push_back(horizon_of(scaled(walk_[k].observer, -1), k).first);
        }
    }
    double moon[2][3];
    eraMoon98(MJD_ZERO, at.tt_jd - MJD_ZERO, moon);
    moon_ = minus(Vec3{moon[0][0], moon[0][1], moon[0][2]}, site_celestial(site, turn0));
    const Vec3 moon_from_sun = plus(at.observer, moon_);
    const double cos_psi = dot(moon_from_sun, moon_) / (length(moon_from_sun) * length(moon_));
    sky_.moon_illumination = (1 + cos_psi) / 2;
    if (horizon_) {
        sky_.sun_altitude_deg = sun_alt_[0];
        std::tie(sky_.moon_altitude_deg, sky_.moon_azimuth_deg) = horizon_of(moon_, 0);
    }
}

std::pair<double, double> PlanMaker::horizon_of(const Vec3& d, std::size_t k) const {
    const auto& m = frames_[k].m;
    const double e = m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z;
    const double n = m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z;
    double az = std::atan2(e, n) * ERFA_DR2D;
    if (az < 0) az += 360;
    if (az >= 360) az = 0;
    return {altitude_of(d, k), az + 0.0};
}

double PlanMaker::altitude_of(const Vec3& d, std::size_t k) const {
    const auto& m = frames_[k].m;
    const double e = m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z;
    const double n = m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z;
    const double u = m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z;
    return std::atan2(u, std::sqrt(e * e + n * n)) * ERFA_DR2D;
}

PlanRow PlanMaker::row(const SiteRow& site_row, const PlanVariants& variants, const WalkPlaces& places) const {
    std::size_t walk_variant = NO_WALK;
    PlanRow r = row(site_row, variants, walk_variant);
    if (walk_variant != NO_WALK) add_visible_stretch(r, places(walk_variant));
    rank(r);
    return r;
}

PlanRow PlanMaker::row(const SiteRow& site_row, const PlanVariants& variants, std::size_t& walk_variant) const {
    walk_variant = NO_WALK;
    PlanRow row;
    row.designation = site_row.designation;
    // The grid: a motion wrong by a step smears a source by one FWHM over the stack.
    row.grid_rate_step = settings_.fwhm_arcsec / settings_.stack_minutes;
    if (site_row.variants > 0 && std::isfinite(site_row.rate_p95)) {
        row.grid_pa_step = site_row.rate_p95 > 0
                               ? std::min(360.0, row.grid_rate_step / site_row.rate_p95 * ERFA_DR2D)
                               : 360.0;
        set_count(row.grid_trials, row.grid_trials_note,
                  (steps_to_cover(site_row.rate_p95 - site_row.rate_p05, row.grid_rate_step) + 1) *
                      (steps_to_cover(site_row.pa_width, row.grid_pa_step) + 1));
    }
    if (horizon_) row.hours_left = 0;
    if (variants.last_observed > 0) {
        if (const auto seconds = date_seconds(variants.last_observed)) {
            const double date_jd = static_cast<double>(*seconds) / DAY_SECONDS + UNIX_EPOCH_JD;
            const auto day = platform::utc_from_unix(*seconds);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", day.year, day.month, day.day);
            row.last_observed_utc = buf;
            row.days_unseen = std::max(0.0, at_.utc_jd - date_jd);
        }
    }
    const std::size_t n = variants.places.size();
    if (n == 0) return row;

    // Room reused from object to object on each thread.
    thread_local std::vector<Vec3> unit;
    thread_local std::vector<double> apart, ordered, v;
    unit.resize(n);
    for (std::size_t i = 0; i < n; ++i) unit[i] = unit_of(variants.places[i]);
    const Cloud cloud = cloud_of(unit, apart, ordered);
    const Vec3& c = cloud.centre;
    row.ra_deg = cloud.ra_deg;
    row.dec_deg = cloud.dec_deg;
    row.spread_p95_arcmin = cloud.p95;
    row.spread_max_arcmin = cloud.max;
    row.moon_separation_deg = angle_between(c, moon_) * ERFA_DR2D;

    v.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const double h = variants.h[i];
        if (!std::isfinite(h)) continue;
        const double g = std::isfinite(variants.g[i]) ? variants.g[i] : DEFAULT_SLOPE_G;
        const Vec3& p = variants.places[i];
        const Vec3 from_sun = plus(at_.observer, p);
        const double r_delta = length(from_sun) * length(p);
        // The phase angle lies between the Sun and the observer seen from the
        // object: tan(alpha / 2) = |a x b| / (|a| |b| + a . b).
        const Vec3 cross{from_sun.y * p.z - from_sun.z * p.y, from_sun.z * p.x - from_sun.x * p.z,
                         from_sun.x * p.y - from_sun.y * p.x};
        const double mag = hg_from_half_tangent(h, g, r_delta, length(cross) / (r_delta + dot(from_sun, p)));
        if (std::isfinite(mag)) v.push_back(mag);
    }
    if (!v.empty()) row.v_mag = percentile(v, 0.5);

    // How near: the variants' distances, and how many are near-Earth orbits.
    v.clear();
    std::size_t close = 0;
    for (std::size_t i = 0; i < n; ++i) {
        v.push_back(length(variants.places[i]));
        if (v.back() <= CLOSE_DISTANCE_AU) ++close;
    }
    row.distance_au = percentile(v, 0.5);
    row.close_share = static_cast<double>(close) / static_cast<double>(n);
    if (variants.q.size() == n) {
        const auto neo = std::count_if(variants.q.begin(), variants.q.end(),
                                       [](double q) { return q <= NEO_PERIHELION_AU; });
        row.neo_share = static_cast<double>(neo) / static_cast<double>(n);
    }

    if (horizon_) {
        const auto [alt, az] = horizon_of(c, 0);
        row.altitude_deg = alt;
        row.azimuth_deg = az;
        row.observable = alt >= settings_.min_altitude_deg && sun_alt_[0] <= settings_.sun_limit_deg;
        if (variants.walkable.empty()) {
            walk_variant = nearest_to(unit, c);
        } else {
            std::vector<Vec3> choice;
            for (const std::size_t i : variants.walkable) choice.push_back(unit[i]);
            walk_variant = variants.walkable[nearest_to(choice, c)];
        }
    }

    tile(unit, apart, cloud, settings_, variants.keep_points, row.picture, row.pointings, row.pointings_note);

    // A day on: the variants still there, their spread and fields.
    if (variants.tomorrow.size() == n) {
        unit.clear();
        for (const Vec3& p : variants.tomorrow)
            if (usable_place(p)) unit.push_back(unit_of(p));
        if (!unit.empty()) {
            const Cloud later = cloud_of(unit, apart, ordered);
            row.spread_p95_tomorrow_arcmin = later.p95;
            SkyPicture unused;
            tile(unit, apart, later, settings_, false, unused, row.pointings_tomorrow, row.pointings_tomorrow_note);
        }
    }
    return row;
}

void PlanMaker::add_visible_stretch(PlanRow& row, const std::vector<Vec3>& walked) const {
    int first = -1, last = -1;
    for (std::size_t k = 0; k < walked.size() && k < walk_.size(); ++k) {
        const bool up = sun_alt_[k] <= settings_.sun_limit_deg && finite(walked[k]) &&
                        altitude_of(walked[k], k) >= settings_.min_altitude_deg;
        if (up) {
            if (first < 0) first = static_cast<int>(k);
            last = static_cast<int>(k);
        } else if (first >= 0) {
            break;
        }
    }
    row.track.clear();
    if (first >= 0) {
        const auto from = static_cast<std::size_t>(first), until = static_cast<std::size_t>(last);
        row.visible_from_utc = plan_time_text(walk_[from].utc_jd);
        row.visible_until_utc = plan_time_text(walk_[until].utc_jd);
        row.hours_left = static_cast<double>(until - from) * WALK_STEP_MINUTES / 60;
        for (std::size_t k = from; k <= until; ++k) {
            const auto [alt, az] = horizon_of(walked[k], k);
            row.track.push_back({static_cast<float>(alt), static_cast<float>(az)});
        }
    }
}

void PlanMaker::rank(PlanRow& row) const {
    if (std::isfinite(row.v_mag)) row.detectable = row.v_mag <= settings_.limiting_magnitude;
    if (!horizon_) return;
    const Priority p = priority_of(priority_inputs(row), settings_);
    row.priority = p.value;
    row.priority_parts = p.parts;
}

}  // namespace larkspan::orbit_envelope
