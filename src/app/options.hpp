#pragma once
#include <optional>
#include <string>

namespace larkspan {

// The parsed command line. Text options given with an empty value are absent,
// except --envelope-site.
struct Options {
    std::optional<std::string> custom_orb;
    std::optional<std::string> source_url;
    bool status = false;
    bool download = false;
    bool list = false;
    std::optional<std::string> apply;
    std::optional<std::string> remove_stale;
    std::optional<std::string> schedule;
    std::string schedule_type = "DAILY";
    long long schedule_modifier = 1;
    bool task_show = false;
    bool unschedule = false;
    bool envelope = false;
    std::string envelope_time = "now";
    double envelope_cadence = 60.0;
    std::optional<std::string> envelope_out;
    std::optional<std::string> envelope_json_out;
    // MPC code or LON,LAT,ALT; absent: the stored site; empty or "none": none.
    std::optional<std::string> envelope_site;
    std::string envelope_propagation = "n-body";  // or "two-body"
    // The plan's optics and limits as typed; each overrides its setting.
    std::optional<std::string> envelope_fwhm;
    std::optional<std::string> envelope_stack_minutes;
    std::optional<std::string> envelope_field;  // "W,H", arcmin
    std::optional<std::string> envelope_min_altitude;
    std::optional<std::string> envelope_sun_limit;
    std::optional<std::string> envelope_limiting_magnitude;
    bool json = false;
    // The night watch.
    bool watch = false;
    std::optional<std::string> watch_interval;  // minutes, as typed
    std::optional<std::string> watch_for;       // hours, as typed
    bool watch_initial = false;
};

}  // namespace larkspan
