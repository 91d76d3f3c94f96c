#pragma once
// What an envelope run uses, the same for the command line and the window:
// the stored settings, then what this run overrides, then one check before
// anything is downloaded; and the request the run makes of the orbit service.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orbit_envelope/envelope/plan.hpp"
#include "orbit_envelope/report/report.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "workflow/settings.hpp"

namespace larkspan {

// The choices of one run, checked.
struct EnvelopeChoices {
    std::string site_text;  // an MPC code or LON,LAT,ALT as typed; empty: none
    double cadence_seconds = 60;
    // The optics and limits of the plan; with a site the stored ones, without
    // one the defaults (no plan is made) unless this run names them.
    orbit_envelope::PlanSettings plan;
};

// What this run says, each absent where the stored value holds. (Each
// member has an initializer, so a designated list may name only some.)
struct EnvelopeOverrides {
    // The site for this run; empty or "none" (any case): none.
    std::optional<std::string> site = {};
    std::optional<double> cadence_seconds = {};
    // The whole set as the window's dialog holds it.
    std::optional<orbit_envelope::PlanSettings> plan = {};
    // Single values as typed on the command line; messages name the option.
    std::optional<std::string> fwhm = {};            // --envelope-fwhm
    std::optional<std::string> stack_minutes = {};   // --envelope-stack-minutes
    std::optional<std::string> field = {};           // --envelope-field "W,H"
    std::optional<std::string> min_altitude = {};    // --envelope-min-altitude
    std::optional<std::string> sun_limit = {};       // --envelope-sun-limit
    std::optional<std::string> limiting_magnitude = {};  // --envelope-limiting-magnitude
};

// What a command-line run takes from settings.json: the settings (the
// defaults where the file cannot be read as settings), the files a report
// path must never name, and a note for the user when the file could not be
// read.
struct EnvelopeSettings {
    Settings settings;
    // settings.json, the orbit file (the option's and the one settings.json
    // names, as far as its text can be read), the program itself and its
    // resources folder.
    std::vector<orbit_envelope::KeptFile> kept;
    std::string note;  // German, one line; empty when the file was read
};
EnvelopeSettings envelope_settings(const std::filesystem::path& settings_file,
                                   const std::optional<std::string>& custom_orb_option);

// The run's choices: the stored site (and, with a site, the stored optics),
// each replaced by its override, then checked: the cadence, the site's form
// (a code is looked up by envelope_request) and the plan's ranges.
//   Notes:    throws Error (German) for an option that is no number, a
//             stored value of another type, or any value out of its range.
EnvelopeChoices envelope_choices(const Settings& settings, const EnvelopeOverrides& overrides = {});

// A number as an option gives it.
//   Given:    name  the option, for the message ("--envelope-fwhm")
//             text  as typed; blanks around it and a leading "+" allowed,
//                   "nan" and "inf" read as such (the range check refuses them)
//   Returned: the number
//   Notes:    throws Error (German) when the text is no number.
double number_option(std::string_view name, std::string_view text);

// The camera field as typed.
//   Given:    text  "W,H" in arcminutes ("30,20"; blanks allowed)
//   Returned: width and height, not yet checked against their range
//   Notes:    throws Error (German) for any other text.
std::pair<double, double> parse_field_text(std::string_view text);

// What a run asks of the orbit service: always its variant orbits (never a
// source URL of the update), under the envelope's own User-Agent.
struct EnvelopeRequest {
    std::string variants_url;
    // The User-Agent, the site (a code looked up in the program's list of
    // observatories, a file read: the window calls this on its worker) and
    // the plan. The caller adds the propagation and the pictures.
    orbit_envelope::ReportOptions options;
};
EnvelopeRequest envelope_request(const EnvelopeChoices& choices);

}  // namespace larkspan
