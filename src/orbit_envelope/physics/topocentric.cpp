#include "orbit_envelope/physics/topocentric.hpp"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

#include "text/error.hpp"

namespace larkspan::orbit_envelope {
namespace {

constexpr double MJD_ZERO = 2400000.5;
// Light speed in AU per day.
constexpr double C_AU_PER_DAY = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;

struct Ecliptic {
    double c = std::cos(OBLIQUITY_DEG * ERFA_DD2R);
    double s = std::sin(OBLIQUITY_DEG * ERFA_DD2R);
};
const Ecliptic& ecliptic() {
    static const Ecliptic e;
    return e;
}


}  // namespace

Vec3 ecliptic_to_equator(const Vec3& v) {
    const Ecliptic& e = ecliptic();
    return {v.x, v.y * e.c - v.z * e.s, v.y * e.s + v.z * e.c};
}

ObserverInstant observer_at(const Site& site, double utc_jd) {
    const double utc2 = utc_jd - MJD_ZERO;
    double tai1 = 0, tai2 = 0, tt1 = 0, tt2 = 0;
    // Status 1 (a year outside the leap-second table) still converts.
    if (eraUtctai(MJD_ZERO, utc2, &tai1, &tai2) < 0 || eraTaitt(tai1, tai2, &tt1, &tt2) != 0) {
        throw Error("Der Zeitpunkt lässt sich nicht in Terrestrische Zeit umrechnen.");
    }
    // TDB - TT at the geocentre; the site's share is below 2 microseconds.
    const double tdb2 = tt2 + eraDtdb(tt1, tt2, 0.0, 0.0, 0.0, 0.0) / ERFA_DAYSEC;
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tdb2, pvh, pvb);

    // Site: Earth-fixed -> CIRS by the Earth rotation angle -> GCRS.
    const SiteVector s = site_itrs_au(site);
    const double era = eraEra00(MJD_ZERO, utc2);
    const double ce = std::cos(era), se = std::sin(era);
    double cirs[3] = {ce * s.x - se * s.y, se * s.x + ce * s.y, s.z};
    double c2i[3][3], gcrs[3];
    eraC2i06a(tt1, tt2, c2i);
    eraTrxp(c2i, cirs, gcrs);

    ObserverInstant at;
    at.utc_jd = utc_jd;
    at.tt_jd = tt1 + tt2;
    at.tdb_jd = tt1 + tdb2;
    at.observer = {pvh[0][0] + gcrs[0], pvh[0][1] + gcrs[1], pvh[0][2] + gcrs[2]};
    at.observer_barycentric = {pvb[0][0] + gcrs[0], pvb[0][1] + gcrs[1], pvb[0][2] + gcrs[2]};
    return at;
}

Vec3 astrometric_vector(const State& state, double gm, double state_jd, const ObserverInstant& at) {
    const Vec3 p = ecliptic_to_equator(state.p), v = ecliptic_to_equator(state.v);
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const double k = -gm / (r * r * r);  // acceleration = k p
    const double lead = at.tdb_jd - state_jd;
    Vec3 d;
    const auto seen_after_light_time = [&](double tau) {
        const double h = lead - tau;
        const double q = 1 + 0.5 * h * h * k;
        d = {p.x * q + v.x * h - at.observer.x, p.y * q + v.y * h - at.observer.y,
             p.z * q + v.z * h - at.observer.z};
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / C_AU_PER_DAY;
    };
    // The second pass leaves a light-time error of tau v/c (a few ms): the
    // place moves by 1e-8 AU or less, alike at both instants of a rate.
    seen_after_light_time(seen_after_light_time(0.0));
    return d;
}

RaDec astrometric_direction(const State& state, double gm, double state_jd, const ObserverInstant& at) {
    const Vec3 d = astrometric_vector(state, gm, state_jd, at);
    double ra = std::atan2(d.y, d.x);
    if (ra < 0) ra += 2 * ERFA_DPI;
    if (ra >= 2 * ERFA_DPI) ra = 0;
    return {ra, std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y))};
}

SkyMotion motion_between_places(const Vec3& p0, const Vec3& p1, double minutes) {
    const double h0 = std::sqrt(p0.x * p0.x + p0.y * p0.y), h1 = std::sqrt(p1.x * p1.x + p1.y * p1.y);
    const double dec0 = std::atan2(p0.z, h0), dec1 = std::atan2(p1.z, h1);
    const double dra = std::atan2(p0.x * p1.y - p0.y * p1.x, p0.x * p1.x + p0.y * p1.y) * std::cos((dec0 + dec1) / 2);
    const double ddec = dec1 - dec0;
    double angle = std::atan2(dra, ddec) * (180.0 / ERFA_DPI);
    if (angle < 0) angle += 360.0;
    if (angle >= 360.0) angle = 0.0;
    return {std::sqrt(dra * dra + ddec * ddec) * ARCSEC_PER_RADIAN / minutes, angle + 0.0};
}

}  // namespace larkspan::orbit_envelope
