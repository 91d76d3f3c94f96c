#pragma once
// HTTP(S) GET: libcurl elsewhere, WinHTTP on Windows. Certificates are always
// verified; redirects are followed; proxies come from the system.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspan::platform {

struct HttpRequest {
    std::string url;
    std::string user_agent;
    // Both the connect time-out and the longest wait without any data.
    int timeout_seconds = 45;
    // Extra trust anchors (PEM file); only tests set it.
    std::string ca_bundle;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    // Headers of the final response, names as the server sent them; a
    // repeated name keeps its last value.
    std::vector<std::pair<std::string, std::string>> headers;

    // Value of the header `name` (compared without regard to ASCII case).
    std::optional<std::string> header(std::string_view name) const;
};

// Transport failure or a status outside 200-299; what() is the reason phrase
// of the status line or the transport's description.
class HttpError : public std::runtime_error {
public:
    explicit HttpError(const std::string& reason) : std::runtime_error(reason) {}
};

HttpResponse http_get(const HttpRequest& request);

// An HTTP date (RFC 7231 and its obsolete forms) as Unix seconds.
std::optional<std::int64_t> parse_http_date(std::string_view text);

}  // namespace larkspan::platform
