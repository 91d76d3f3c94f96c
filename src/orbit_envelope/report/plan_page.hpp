#pragma once
// Tonight's plan on the report's page and in its JSON document: the table
// "Beobachtungsplan" with its line on the Sun, the Moon and the optics, each
// object's sky picture, and the report-wide members.
#include <string>

#include "orbit_envelope/envelope/plan.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {

// The plan's part of the page.
//   Given:    page      the page so far; the plan is appended
//             plan      its rows in the envelope's order
//             settings  the optics and limits it used
//   Notes:    the table lists observable objects first, then by V (brightest
//             first, objects without V last), then by designation.
void append_plan(std::string& page, const Plan& plan, const PlanSettings& settings);


// The JSON members "sky" and "plan" of the "topocentric" member.
text::Json plan_sky_json(const PlanSky& sky);
text::Json plan_settings_json(const PlanSettings& settings);

}  // namespace larkspan::orbit_envelope
