#pragma once
// Tonight's plan on the report's page and in its JSON document: the table
// "Beobachtungsplan" with its line on the Sun, the Moon and the optics, each
// object's sky picture, and the report-wide members.
#include <cstddef>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/plan.hpp"
#include "text/json_text.hpp"

namespace larkspan::orbit_envelope {

// The plan's part of the page.
//   Given:    page      the page so far; the chart of the sky and the plan
//                       are appended
//             rows      the plan's rows in the envelope's order
//             sky       the Sun and the Moon
//             settings  the optics and limits it used
//   Notes:    the table lists the rows in plan_order.
void append_plan(std::string& page, const std::vector<const PlanRow*>& rows, const PlanSky& sky,
                 const PlanSettings& settings);

// The order in which the page and the window list a plan: the highest
// priority first; then observable objects, then by V (brightest first,
// objects without V last), then as given (by designation).
//   Returned: indices into `rows`
std::vector<std::size_t> plan_order(const std::vector<const PlanRow*>& rows);

// What the three parts of a priority mean, as one sentence under the table.
inline constexpr const char* PRIORITY_SENTENCE =
    "Die Priorität (0–100) verbindet drei Teile: NEO (Anteil der Varianten mit Perihel ≤ 1,3 AE und der "
    "Varianten näher als 0,05 AE), Dringlichkeit (Tage seit der letzten Beobachtung und wie viele Felder die "
    "Streuung morgen braucht) und Machbarkeit (Helligkeit gegen die Grenzgröße, Zahl der Felder, verbleibende "
    "Sichtbarkeit gegen die Stapeldauer); 0 heißt: heute Nacht nicht zu nehmen.";


// The JSON members "sky" and "plan" of the "topocentric" member.
text::Json plan_sky_json(const PlanSky& sky);
text::Json plan_settings_json(const PlanSettings& settings);

}  // namespace larkspan::orbit_envelope
