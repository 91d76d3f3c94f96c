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
#include "source/progress.hpp"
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

std::string user_agent();  // "Larkspan/1.0"

// GET with our User-Agent. Any failure raises
// "Download der aktuellen Bahnen fehlgeschlagen: {reason}".
platform::HttpResponse download_response(const std::string& url, const DownloadOptions& options,
                                         const platform::DownloadLimits& limits);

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

}  // namespace larkspan
