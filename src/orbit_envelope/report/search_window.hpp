#pragma once
// An object's search window as one line of plain text, for pasting into a
// synthetic-tracking search: the range of rates and the arc of position
// angles to try.
#include <string>
#include <vector>

#include "orbit_envelope/envelope/collector.hpp"

namespace larkspan::orbit_envelope {

// One object's search window.
//   Given:    object  its rows; the site's row is used when there is one,
//                     else the geocentric row
//   Returned: "P21Abc  0.8–1.4 ″/min  PA 112–131°": the rates (arcsec/min)
//             rounded outward to a tenth, the arc's start rounded down and
//             its end rounded up to whole degrees (an arc through 0 reads
//             "PA 350–10°"); empty for an object without motion values
//   Notes:    a site row without motion gives no line even when the
//             geocentric row has one: the Earth's centre is not where the
//             search is made.
std::string search_window_line(const ObjectEnvelope& object);

// The lines of several objects, each ended by a line break; objects without
// motion values are left out.
std::string search_window_text(const std::vector<const ObjectEnvelope*>& objects);

}  // namespace larkspan::orbit_envelope
