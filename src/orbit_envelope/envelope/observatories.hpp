#pragma once
// The observer's site as the user names it: an MPC observatory code looked
// up in the Minor Planet Center's list of observatory codes, or east
// longitude, geodetic latitude (WGS84) and altitude.
#include <filesystem>
#include <string>
#include <string_view>

#include "orbit_envelope/physics/site.hpp"

namespace larkspan::orbit_envelope {

// The MPC's list of observatory codes, read from the program's resources.
inline constexpr const char* OBSERVATORY_LIST_NAME = "ObsCodes.html";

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

}  // namespace larkspan::orbit_envelope
