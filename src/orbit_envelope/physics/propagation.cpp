#include "orbit_envelope/physics/propagation.hpp"

#include <cmath>
#include <limits>
#include <numbers>

namespace larkspan::orbit_envelope {
namespace {

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;
constexpr double J2000_JD = 2451545.0;
constexpr double DAYS_PER_CENTURY = 36525.0;
constexpr int KEPLER_MAX_STEPS = 30;
constexpr double KEPLER_TOLERANCE = 1e-12;
// From here on, Newton started at E = M may wander for small M.
constexpr double HIGH_ECCENTRICITY = 0.9;

double radians(double degrees) { return degrees * DEG_TO_RAD; }

struct Obliquity {
    double cos_e = std::cos(radians(OBLIQUITY_DEG));
    double sin_e = std::sin(radians(OBLIQUITY_DEG));
};
const Obliquity& obliquity() {
    static const Obliquity o;
    return o;
}

}  // namespace

double reduce(double x, double m) {
    // fmod is exact, so skipping it where it would return x changes no bit.
    if (x > 0 && x < m) return x;
    double r = x > -m && x < 0 ? x : std::fmod(x, m);
    if (r == 0) return 0.0;  // never -0.0
    if (r < 0) r += m;
    // A tiny negative remainder plus m rounds to m itself, which is 0 mod m.
    return r >= m ? 0.0 : r;
}

namespace {

struct KeplerSolution {
    double E, sin_E, cos_E;
};

KeplerSolution kepler(double M, double e) {
    // From pi (in M's own turn of the circle) Newton converges monotonically
    // for every M, since E - e sin E is convex on [0, pi] and concave beyond.
    double E = e < HIGH_ECCENTRICITY ? M : M - reduce(M, TWO_PI) + std::numbers::pi;
    double at = std::numeric_limits<double>::quiet_NaN(), sin_at = 0, cos_at = 0;
    for (int step = 0; step < KEPLER_MAX_STEPS; ++step) {
        at = E;
        sin_at = std::sin(E);
        cos_at = std::cos(E);
        const double delta = (E - e * sin_at - M) / (1 - e * cos_at);
        E = E - delta;
        if (std::fabs(delta) < KEPLER_TOLERANCE) break;
    }
    // The last step often no longer moves E: its sine and cosine are known.
    if (E == at) return {E, sin_at, cos_at};
    return {E, std::sin(E), std::cos(E)};
}

}  // namespace

double solve_kepler(double mean_anomaly, double eccentricity) { return kepler(mean_anomaly, eccentricity).E; }

PreparedOrbit prepare_orbit(const SampleOrbit& s, double epoch_jd) {
    PreparedOrbit p;
    p.epoch_jd = epoch_jd;
    p.mean_anomaly_deg = s.mean_anomaly;
    p.eccentricity = s.eccentricity;
    p.a = s.semi_major_axis;
    p.motion_deg_per_day =
        s.daily_motion > 0 ? s.daily_motion : GAUSS_DEG_PER_DAY / std::pow(s.semi_major_axis, 1.5);
    p.b = p.a * std::sqrt(1 - p.eccentricity * p.eccentricity);
    const double w = radians(s.arg_peri), o = radians(s.node), i = radians(s.inclination);
    const double cw = std::cos(w), sw = std::sin(w);
    const double co = std::cos(o), so = std::sin(o);
    const double ci = std::cos(i), si = std::sin(i);
    p.xx = co * cw - so * sw * ci;
    p.xy = -co * sw - so * cw * ci;
    p.yx = so * cw + co * sw * ci;
    p.yy = -so * sw + co * cw * ci;
    p.zx = sw * si;
    p.zy = cw * si;
    return p;
}

namespace {
KeplerSolution solve_at(const PreparedOrbit& p, double when_jd) {
    const double dt = when_jd - p.epoch_jd;
    const double M = reduce(radians(p.mean_anomaly_deg + p.motion_deg_per_day * dt), TWO_PI);
    return kepler(M, p.eccentricity);
}
Vec3 in_ecliptic(const PreparedOrbit& p, double xp, double yp) {
    return {p.xx * xp + p.xy * yp, p.yx * xp + p.yy * yp, p.zx * xp + p.zy * yp};
}
}  // namespace

Vec3 position_at(const PreparedOrbit& p, double when_jd) {
    const KeplerSolution k = solve_at(p, when_jd);
    return in_ecliptic(p, p.a * (k.cos_E - p.eccentricity), p.b * k.sin_E);
}

State state_at(const PreparedOrbit& p, double when_jd) {
    const KeplerSolution k = solve_at(p, when_jd);
    // dE/dt = n / (1 - e cos E)
    const double rate = radians(p.motion_deg_per_day) / (1 - p.eccentricity * k.cos_E);
    return {in_ecliptic(p, p.a * (k.cos_E - p.eccentricity), p.b * k.sin_E),
            in_ecliptic(p, -p.a * k.sin_E * rate, p.b * k.cos_E * rate)};
}

double orbit_gm(const PreparedOrbit& p) {
    const double n = radians(p.motion_deg_per_day);
    return n * n * p.a * p.a * p.a;
}

Vec3 heliocentric_ecliptic(const SampleOrbit& sample, double when_jd) {
    return position_at(prepare_orbit(sample, packed_epoch_to_jd(sample.epoch)), when_jd);
}

Vec3 earth_heliocentric_ecliptic(double when_jd) {
    const double T = (when_jd - J2000_JD) / DAYS_PER_CENTURY;
    const double a = 1.00000261 + 0.00000562 * T;
    const double e = 0.01671123 - 0.00004392 * T;
    const double L = radians(reduce(100.46457166 + 35999.37244981 * T, 360.0));
    const double peri = radians(reduce(102.93768193 + 0.32327364 * T, 360.0));
    const double E = solve_kepler(L - peri, e);
    const double xp = a * (std::cos(E) - e);
    const double yp = a * std::sqrt(1 - e * e) * std::sin(E);
    return {xp * std::cos(peri) - yp * std::sin(peri), xp * std::sin(peri) + yp * std::cos(peri), 0.0};
}

RaDec geocentric_direction(const Vec3& p, const Vec3& earth) {
    const Obliquity& ob = obliquity();
    const double x = p.x - earth.x;
    const double y = p.y - earth.y;
    const double z = p.z - earth.z;
    const double y_eq = y * ob.cos_e - z * ob.sin_e;
    const double z_eq = y * ob.sin_e + z * ob.cos_e;
    return {reduce(std::atan2(y_eq, x), TWO_PI), std::atan2(z_eq, std::sqrt(x * x + y_eq * y_eq))};
}

Directions geocentric_radec(const std::vector<SampleOrbit>& samples, double when_jd) {
    const Vec3 earth = earth_heliocentric_ecliptic(when_jd);
    Directions out;
    out.ra.reserve(samples.size());
    out.dec.reserve(samples.size());
    const std::string* last_epoch = nullptr;
    double epoch_jd = 0;
    for (const auto& s : samples) {
        if (!last_epoch || *last_epoch != s.epoch) {
            epoch_jd = packed_epoch_to_jd(s.epoch);
            last_epoch = &s.epoch;
        }
        const RaDec d = geocentric_direction(position_at(prepare_orbit(s, epoch_jd), when_jd), earth);
        out.ra.push_back(d.ra);
        out.dec.push_back(d.dec);
    }
    return out;
}

}  // namespace larkspan::orbit_envelope
