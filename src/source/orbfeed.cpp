#include "source/orbfeed.hpp"

#include <cmath>
#include <limits>

#include "source/service_url.hpp"
#include "platform/utc_time.hpp"
#include "text/decimal.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

constexpr double FRESH_FILE_SECONDS = 3600.0;
// 9999-12-31T23:59:59Z: later dates are not dates a server means, and would
// overflow the clock's nanoseconds.
constexpr std::int64_t LATEST_HTTP_DATE = 253402300799;

double seconds_between(platform::Instant later, platform::Instant earlier) {
    return std::chrono::duration<double>(later - earlier).count();
}

long long whole_minutes(double seconds) { return static_cast<long long>(std::floor(seconds / 60.0)); }

// The polling interval as a whole number of seconds (fractions cut toward zero).
double poll_interval(const text::Json& status) {
    if (!status.contains("poll_interval_seconds")) return 300.0;
    const auto& v = status["poll_interval_seconds"];
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_number()) return std::trunc(v.get<double>());
    if (v.is_string()) {
        // A whole number in a string, white space around it allowed.
        static constexpr text::DecimalSyntax WHOLE{.spaces = text::Spaces::unicode,
                                                   .fraction = false,
                                                   .exponent = false,
                                                   .out_of_range = text::OutOfRange::saturate};
        if (const auto seconds = text::read_decimal(v.get_ref<const std::string&>(), WHOLE)) return *seconds;
    }
    throw Error("Die orbfeed-Statusdatei enthält kein gültiges poll_interval_seconds: " + text::shown(v.dump()));
}

platform::Instant timestamp_field(const text::Json& status, const char* key) {
    if (!status.contains(key)) return parse_utc("");
    const auto& v = status[key];
    if (!v.is_string()) throw Error(std::string("Ungültiger Zeitstempel in ") + key + ": " + text::shown(v.dump()));
    return parse_utc(v.get_ref<const std::string&>());
}

bool flag(const text::Json& status, const char* key) { return status.contains(key) && text::truthy(status[key]); }

OrbitFile parse_body(std::string body) {
    body.erase(0, body.size() - text::skip_bom(body).size());
    return parse_orbit_text(text::decode_lossy(std::move(body)));
}

}  // namespace

std::string user_agent() { return USER_AGENT; }

platform::HttpRequest download_request(const std::string& url, const DownloadOptions& options,
                                       const platform::DownloadLimits& limits) {
    platform::HttpRequest request;
    request.url = url;
    request.user_agent = user_agent();
    request.timeout_seconds = options.timeout_seconds;
    request.ca_bundle = options.ca_bundle;
    request.limits = limits;
    return request;
}

platform::HttpResponse download_response(const std::string& url, const DownloadOptions& options,
                                         const platform::DownloadLimits& limits) {
    return download_response(download_request(url, options, limits));
}

platform::HttpResponse download_response(const platform::HttpRequest& request) {
    try {
        return platform::http_get(request);
    } catch (const platform::HttpError& e) {
        // The reason phrase is the server's text.
        throw Error(std::string("Download der aktuellen Bahnen fehlgeschlagen: ") + text::shown(e.what(), 200));
    }
}

text::Json orbfeed_status(const std::string& source_url, const DownloadOptions& options) {
    const auto response = download_response(status_url_for(source_url), options, options.document_limits);
    text::Json doc = text::read_outside_json(response.body, "Die orbfeed-Statusdatei");
    if (!doc.is_object() || !doc.contains("schema") || doc["schema"] != STATUS_SCHEMA) {
        throw Error("Die orbfeed-Statusdatei hat ein unbekanntes Format.");
    }
    return doc;
}

Freshness orbfeed_is_current(const text::Json& status, std::optional<platform::Instant> now) {
    if (!flag(status, "mpc_retrieval_ok")) return {false, "der letzte MPC-Abruf ist fehlgeschlagen"};
    const platform::Instant checked = timestamp_field(status, "checked_utc");
    const double max_age = std::max(900.0, 3.0 * poll_interval(status));
    const double age = seconds_between(now.value_or(platform::utc_now()), checked);
    if (age > max_age) {
        return {false, "die letzte MPC-Prüfung ist " + std::to_string(whole_minutes(age)) + " Minuten alt"};
    }
    if (flag(status, "mpc_changed") && flag(status, "build_in_progress")) {
        return {false, "MPC-Daten haben sich geändert und orbfeed berechnet die neue Ausgabe noch"};
    }
    if (flag(status, "last_build_utc") && flag(status, "last_mpc_change_utc")) {
        if (timestamp_field(status, "last_build_utc") < timestamp_field(status, "last_mpc_change_utc")) {
            return {false, "die veröffentlichte Orbitdatei ist älter als die letzte MPC-Änderung"};
        }
    }
    return {true, "MPC geprüft: " + local_stamp(checked)};
}

namespace {
// The freshness gate of a downloaded CUSTOM.ORB.
CurrentOrbits accept_current(platform::HttpResponse response, const std::string& source_url,
                             const ProgressCallback& progress, const DownloadOptions& options,
                             std::optional<platform::Instant> now);
}  // namespace

CurrentOrbits download_current(const std::string& source_url, const ProgressCallback& progress,
                               const DownloadOptions& options, std::optional<platform::Instant> now) {
    report_progress(progress, Activity::load_orbit_file, 15);
    return accept_current(download_response(source_url, options, options.file_limits), source_url, progress, options,
                          now);
}

CurrentIfChanged download_current_if_changed(const std::string& source_url, const platform::Validators& known,
                                             const DownloadOptions& options, std::optional<platform::Instant> now,
                                             const std::function<bool()>& cancelled) {
    platform::HttpRequest request = download_request(source_url, options, options.file_limits);
    platform::add_conditions(request, known);
    request.cancelled = cancelled;
    platform::HttpResponse response = download_response(request);
    if (response.status == 304) return {std::nullopt, known};
    CurrentIfChanged out;
    out.validators = platform::validators_of(response);
    out.current = accept_current(std::move(response), source_url, {}, options, now);
    return out;
}

namespace {
CurrentOrbits accept_current(platform::HttpResponse response, const std::string& source_url,
                             const ProgressCallback& progress, const DownloadOptions& options,
                             std::optional<platform::Instant> now) {
    if (const auto last_modified = response.header("Last-Modified")) {
        const auto stamp = platform::parse_http_date(*last_modified);
        if (!stamp || *stamp < 0 || *stamp > LATEST_HTTP_DATE) {
            throw Error("Ungültiges Last-Modified-Datum der orbfeed-Datei: '" + text::shown(*last_modified) + "'");
        }
        const platform::Instant modified{std::chrono::seconds(*stamp)};
        const double age = std::max(0.0, seconds_between(now.value_or(platform::utc_now()), modified));
        if (age <= FRESH_FILE_SECONDS) {
            report_progress(progress, Activity::accept_fresh_file, 65);
            return {parse_body(std::move(response.body)),
                    "orbfeed-Datei ist " + std::to_string(whole_minutes(age)) + " Minuten alt und damit aktuell"};
        }
    }
    report_progress(progress, Activity::check_service_status, 45);
    const auto verdict = orbfeed_is_current(orbfeed_status(source_url, options), now);
    if (!verdict.accepted) {
        throw Error("Die Online-Orbitdatei wird noch nicht verwendet: " + verdict.text +
                    ". Es erfolgt ausdrücklich kein Zugriff auf ein lokales orbfeed.");
    }
    report_progress(progress, Activity::check_orbit_format, 65);
    return {parse_body(std::move(response.body)), "orbfeed aktuell; " + verdict.text};
}
}  // namespace

}  // namespace larkspan
