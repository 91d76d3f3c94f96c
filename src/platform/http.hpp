#pragma once
// HTTP(S) GET: libcurl elsewhere, WinHTTP on Windows. Certificates are always
// verified; redirects are followed (http and https only, at most 10, never
// from https to http); proxies come from the system. A Content-Length that
// cannot be read or contradicts itself, or a body shorter than it, is an error.
// A request that carries If-None-Match or If-Modified-Since takes a final 304
// Not Modified as an answer (status 304, empty body); any other 304 is an error.
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace larkspan::platform {

inline constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// What one download may cost at most: a longer body or a longer transfer
// ends it, so a broken or hostile server cannot take all memory or hang a
// scheduled run.
struct DownloadLimits {
    std::uint64_t max_body_bytes = MIB;  // decoded body
    int deadline_seconds = 60;           // the whole transfer, connect included
};
// The orbit files (CUSTOM.ORB, orbits.all) and the small documents
// (status.json, the update manifest).
inline constexpr DownloadLimits ORBIT_FILE_LIMITS{512 * MIB, 600};
inline constexpr DownloadLimits DOCUMENT_LIMITS{MIB, 60};

struct HttpRequest {
    std::string url;
    std::string user_agent;
    // Both the connect time-out and the longest wait without any data.
    int timeout_seconds = 45;
    // Extra trust anchors (PEM file); only tests set it.
    std::string ca_bundle;
    DownloadLimits limits = DOCUMENT_LIMITS;
    // Asked while the transfer runs (after each piece, and at least once a
    // second while it waits): true ends it at once with HttpError. Called on
    // the downloading thread.
    std::function<bool()> cancelled;
    // Extra headers, sent as given beside the backend's own (User-Agent and
    // the like come from the fields above). Values may come from a server (an ETag), so a
    // name that is not an HTTP token or a value holding CR, LF or NUL makes
    // http_get throw HttpError before it connects: nothing can be smuggled
    // into the request.
    std::vector<std::pair<std::string, std::string>> headers;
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

// The same, handing the body to `consume` piece by piece as it arrives
// instead of keeping it, so that a large file can be read while it is still
// coming. Only the body of a final response with a 2xx status is handed on;
// `body` of the result stays empty (a 304 to a conditional request returns
// without `consume` or `expect` being called). An exception from `consume` ends the
// transfer and leaves this function unchanged. The limits and checks are
// those of http_get, so a consumer may already have seen part of a body
// when a short body or the deadline raises HttpError at the end. The time
// `consume` takes does not count against the deadline: a slow reader holds
// the transfer back without using up its time. `expect`,
// when given, hears the announced length (Content-Length, of the encoded
// body when it is compressed) before the first piece, if there is one.
using BodyConsumer = std::function<void(std::string_view piece)>;
HttpResponse http_get(const HttpRequest& request, const BodyConsumer& consume,
                      const std::function<void(std::uint64_t length)>& expect = {});

// What a later request needs to ask "only if changed": the ETag and the
// Last-Modified of a response, as the server sent them.
struct Validators {
    std::string etag;
    std::string last_modified;
    bool empty() const { return etag.empty() && last_modified.empty(); }
};

// The validators of `response`. A value that could not be sent back safely
// (CR, LF or NUL in it) is left out, so one odd answer makes the next
// request unconditional instead of failing every later one.
Validators validators_of(const HttpResponse& response);

// Sets If-None-Match and If-Modified-Since on `request` from the non-empty
// validators, replacing earlier values of those headers.
void add_conditions(HttpRequest& request, const Validators& validators);

// An HTTP date (RFC 7231 and its obsolete forms) as Unix seconds.
std::optional<std::int64_t> parse_http_date(std::string_view text);

}  // namespace larkspan::platform
