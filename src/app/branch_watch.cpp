// The night watch on the command line: one line (or JSON object) per event,
// rounds at the interval until the time is up or a stop is asked for.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "app/branches.hpp"
#include "orbit_envelope/envelope/observatories.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "platform/files.hpp"
#include "platform/process_lock.hpp"
#include "platform/stop_request.hpp"
#include "platform/system.hpp"
#include "source/service_url.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"
#include "workflow/constants.hpp"
#include "workflow/envelope_run.hpp"
#include "workflow/watch.hpp"

namespace larkspan {
namespace fs = std::filesystem;
namespace {

constexpr int DEFAULT_INTERVAL_MINUTES = 5, MAX_INTERVAL_MINUTES = 120;
constexpr double DEFAULT_HOURS = 12, MAX_HOURS = 48;
// Tests and the soak benchmark set the interval in seconds (0 too) and how
// many rounds to run; the help names neither.
constexpr const char* INTERVAL_SECONDS_ENV = "LARKSPAN_WATCH_INTERVAL_SECONDS";
constexpr const char* ROUNDS_ENV = "LARKSPAN_WATCH_ROUNDS";

std::chrono::seconds interval_of(const Options& o) {
    if (const char* env = std::getenv(INTERVAL_SECONDS_ENV); env && *env) {
        const double seconds = number_option(INTERVAL_SECONDS_ENV, env);
        if (seconds >= 0 && seconds <= 7200) return std::chrono::seconds(static_cast<long long>(seconds));
    }
    if (!o.watch_interval) return std::chrono::minutes(DEFAULT_INTERVAL_MINUTES);
    const double minutes = number_option("--watch-interval", *o.watch_interval);
    if (!(minutes >= 1 && minutes <= MAX_INTERVAL_MINUTES) || minutes != std::floor(minutes)) {
        throw Error("--watch-interval muss eine ganze Zahl von Minuten zwischen 1 und 120 sein: '" +
                    text::shown(*o.watch_interval) + "'.");
    }
    return std::chrono::minutes(static_cast<long long>(minutes));
}

std::chrono::milliseconds duration_of(const Options& o) {
    double hours = DEFAULT_HOURS;
    if (o.watch_for) {
        hours = number_option("--watch-for", *o.watch_for);
        if (!(hours > 0 && hours <= MAX_HOURS)) {
            throw Error("--watch-for muss eine Zahl von Stunden über 0 und höchstens 48 sein: '" +
                        text::shown(*o.watch_for) + "'.");
        }
    }
    return std::chrono::milliseconds(static_cast<long long>(std::llround(hours * 3600 * 1000)));
}

}  // namespace

int watch_branch(const Options& o, Settings& settings, const std::optional<std::string>& orbit_path,
                 std::ostream& out) {
    namespace env = orbit_envelope;
    // Every option is checked before the first round.
    const std::chrono::seconds interval = interval_of(o);
    const std::chrono::milliseconds duration = duration_of(o);
    if (o.apply && text::casefold(*o.apply) != "all") {
        throw Error("Die Nachtwache wendet nur alles an: --apply all (nicht '" + text::shown(*o.apply) + "').");
    }
    if (o.apply && !orbit_path) throw Error("--custom-orb ist für --apply erforderlich.");

    WatchOptions w;
    w.source_url = source_url(settings);
    w.orbit_path = orbit_path.value_or("");
    w.apply = o.apply.has_value();
    w.initial = o.watch_initial;
    w.cancelled = [] { return platform::stop_requested(); };

    const EnvelopeChoices choices = envelope_choices(settings, envelope_overrides(o));
    if (!choices.site_text.empty()) {
        EnvelopeRequest request = envelope_request(choices);
        request.options.propagation =
            env::parse_propagation(o.envelope_propagation).value_or(env::Propagation::n_body);
        w.variants_url = request.variants_url;
        w.cadence_seconds = choices.cadence_seconds;
        w.envelope = request.options;
        w.report_html = o.envelope_out ? platform::path_from_utf8(*o.envelope_out) : env::default_out(app_dir());
        w.report_json = o.envelope_json_out ? platform::path_from_utf8(*o.envelope_json_out)
                                            : env::json_path_beside(w.report_html);
        env::check_report_paths(w.report_html, w.report_json, envelope_settings(settings_path(), o.custom_orb).kept);
    }

    // Two watches of one orbit file are a mistake, whatever each would write.
    std::optional<platform::ProcessLock> lock;
    if (orbit_path) {
        std::error_code ec;
        const fs::path path = platform::path_from_utf8(*orbit_path);
        const fs::path canonical = fs::weakly_canonical(path, ec);
        std::string name = platform::path_to_utf8(ec ? path : canonical);
#ifdef _WIN32
        name = text::casefold(name);  // one file, however its name is cased
#endif
        lock.emplace("watch " + name);
        if (!lock->held()) throw Error("Für " + *orbit_path + " läuft bereits eine Nachtwache.");
    }

    platform::listen_for_stop();
    Watch watch(std::move(w));
    const auto end = std::chrono::steady_clock::now() + duration;
    long long rounds_left = -1;
    if (const char* env = std::getenv(ROUNDS_ENV); env && *env) rounds_left = std::atoll(env);
    while (!platform::stop_requested() && rounds_left != 0) {
        if (rounds_left > 0) --rounds_left;
        const WatchRound round = watch.round(platform::utc_now(), settings);
        // A stop asked for during the round cut it short: that is no failure to tell.
        if (round.failed && platform::stop_requested()) break;
        for (const WatchEvent& e : round.events) {
            if (o.json) {
                out << event_json(e).dump(-1, ' ', false, text::Json::error_handler_t::replace) << "\n";
            } else {
                out << event_line(e) << "\n";
            }
        }
        out.flush();
        // An apply stamps the time of the last refresh.
        if (round.orbits_changed && !round.failed && o.apply) save_settings(settings);
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero() || rounds_left == 0) break;
        const auto wait = std::min<std::chrono::steady_clock::duration>(watch.next_wait(interval), left);
        if (platform::sleep_unless_stopped(std::chrono::duration_cast<std::chrono::milliseconds>(wait))) break;
        if (std::chrono::steady_clock::now() >= end) break;
    }
    platform::stop_finished();
    return 0;
}

}  // namespace larkspan
