#include "orbit_envelope/physics/site.hpp"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace larkspan::orbit_envelope {

SiteVector site_itrs_au(const Site& site) {
    const double lon = site.longitude_deg * ERFA_DD2R;
    if (site.code) {
        const double r = EARTH_EQUATORIAL_RADIUS_KM * 1000.0 / ERFA_DAU;
        return {r * site.rho_cos_phi * std::cos(lon), r * site.rho_cos_phi * std::sin(lon), r * site.rho_sin_phi};
    }
    double xyz[3] = {0, 0, 0};
    eraGd2gc(ERFA_WGS84, lon, site.latitude_deg * ERFA_DD2R, site.altitude_m, xyz);
    return {xyz[0] / ERFA_DAU, xyz[1] / ERFA_DAU, xyz[2] / ERFA_DAU};
}

}  // namespace larkspan::orbit_envelope
