#pragma once
// Download of the current orbit file and the freshness gate that decides
// whether it may be used.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "catalogue/orbit_file.hpp"
#include "platform/clock.hpp"
#include "platform/http.hpp"
#include "platform/progress.hpp"
#include "text/json_text.hpp"

namespace larkspan {


inline constexpr const char* STATUS_SCHEMA = "orbfeed.activity-status.v1";
inline constexpr int DOWNLOAD_TIMEOUT_SECONDS = 45;

// Transport settings; tests shorten the time-out and the limits and add a test CA.
struct DownloadOptions {
    int timeout_seconds = DOWNLOAD_TIMEOUT_SECONDS;
    std::string ca_bundle;
    platform::DownloadLimits file_limits = platform::ORBIT_FILE_LIMITS;  // CUSTOM.ORB
    platform::DownloadLimits document_limits = platform::DOCUMENT_LIMITS;  // status.json, update manifest
};

// The User-Agent values of every download, written here only. They are fixed
// product strings, not the program's version: the orbit service tells the
// update downloads from the envelope's by them, whatever the build.
inline constexpr const char* USER_AGENT = "Larkspan/1.0";
inline constexpr const char* ENVELOPE_USER_AGENT = "Larkspan-envelope/1.0";
std::string user_agent();  // USER_AGENT

// GET with our User-Agent. Any failure raises
// "Download der aktuellen Bahnen fehlgeschlagen: {reason}".
platform::HttpResponse download_response(const std::string& url, const DownloadOptions& options,
                                         const platform::DownloadLimits& limits);
// The request download_response makes, for a caller that adds to it.
platform::HttpRequest download_request(const std::string& url, const DownloadOptions& options,
                                       const platform::DownloadLimits& limits);
// GET of a prepared request, failures raised as download_response raises them.
platform::HttpResponse download_response(const platform::HttpRequest& request);

text::Json orbfeed_status(const std::string& source_url, const DownloadOptions& options = {});

struct Freshness {
    bool accepted = false;
    std::string text;  // acceptance text or refusal reason
};
Freshness orbfeed_is_current(const text::Json& status, std::optional<platform::Instant> now = std::nullopt);

struct CurrentOrbits {
    OrbitFile orbits;
    std::string detail;
};
CurrentOrbits download_current(const std::string& source_url, const ProgressCallback& progress = {},
                               const DownloadOptions& options = {},
                               std::optional<platform::Instant> now = std::nullopt);

// The same only if the file changed since a download that gave `known`.
//   Returned: no orbits when the service answered 304 (not modified): the
//             file needs no new verdict; else the file through the
//             freshness gate as download_current puts it, with the
//             response's validators
//   Notes:    `cancelled` is asked while the transfer runs, as
//             HttpRequest::cancelled.
struct CurrentIfChanged {
    std::optional<CurrentOrbits> current;
    platform::Validators validators;
};
CurrentIfChanged download_current_if_changed(const std::string& source_url, const platform::Validators& known,
                                             const DownloadOptions& options = {},
                                             std::optional<platform::Instant> now = std::nullopt,
                                             const std::function<bool()>& cancelled = {});

}  // namespace larkspan
