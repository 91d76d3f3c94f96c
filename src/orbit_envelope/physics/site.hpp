#pragma once
// The observer's site: the parallax constants of an MPC observatory code,
// or east longitude, geodetic latitude (WGS84) and altitude.
#include <optional>
#include <string>

namespace larkspan::orbit_envelope {

// The Earth's equatorial radius the parallax constants refer to (km).
inline constexpr double EARTH_EQUATORIAL_RADIUS_KM = 6378.137;

struct Site {
    // Code form: the MPC code and name, the parallax constants in Earth radii.
    std::optional<std::string> code;
    std::string name;
    double longitude_deg = 0;  // east
    double rho_cos_phi = 0;
    double rho_sin_phi = 0;
    // LON,LAT,ALT form (code absent): geodetic latitude and height.
    double latitude_deg = 0;
    double altitude_m = 0;

    bool operator==(const Site&) const = default;
};

// The site's place on the Earth.
//   Given:    site
//   Returned: its position in the Earth-fixed frame (ITRS with polar motion
//             zero), AU
//   Notes:    from the parallax constants with the equatorial radius above,
//             or from WGS84 geodetic coordinates (eraGd2gc).
struct SiteVector {
    double x = 0, y = 0, z = 0;
};
SiteVector site_itrs_au(const Site& site);

}  // namespace larkspan::orbit_envelope
