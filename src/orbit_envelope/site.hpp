#pragma once
// The observer's site for the topocentric envelope: an MPC observatory code
// looked up in the Minor Planet Center's list of observatory codes, or east
// longitude, geodetic latitude (WGS84) and altitude.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::orbit_envelope {

// The MPC's list of observatory codes, read from the program's resources.
inline constexpr const char* OBSERVATORY_LIST_NAME = "ObsCodes.html";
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

// The site a text names.
//   Given:    text              "568" / "G96" or "LON,LAT,ALT" (east
//                               longitude and geodetic latitude in degrees,
//                               altitude in metres)
//             observatory_list  the MPC's list the code is looked up in
//   Returned: the site
//   Notes:    throws Error with a German message for a text of neither
//             form, an unknown code, a code without fixed coordinates (space
//             telescopes, roving observers), a latitude beyond +-90 degrees
//             or an unreadable list.
Site parse_site(std::string_view text, const std::filesystem::path& observatory_list);
// The same checks without reading the list: a code is only taken as one, so
// the window can check what was typed and leave the reading to its worker.
void check_site_text(std::string_view text);

// The site as the summary line and the page name it.
//   Given:    site
//   Returned: the code, or the three numbers as entered
std::string site_label(const Site& site);
// A coordinate as the user wrote it: the shortest decimal that reads back
// to the same number, never in exponent form (100000, not 1e+05).
std::string coordinate_text(double value);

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
