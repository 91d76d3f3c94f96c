#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http.hpp"
#include "platform/http_common.hpp"

namespace larkspan::platform {
namespace {

struct Transfer {
    HttpResponse response;
    std::string reason;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->response.body.append(data, size * count);
    return size * count;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect or an interim 1xx): keep only the last.
        t->response.headers.clear();
        t->reason.clear();
        const auto first = line.find(' ');
        if (first != std::string_view::npos) {
            const auto second = line.find(' ', first + 1);
            if (second != std::string_view::npos) t->reason = detail::trim_ascii(line.substr(second + 1));
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        detail::put_header(t->response.headers, std::string(line.substr(0, colon)),
                           std::string(detail::trim_ascii(line.substr(colon + 1))));
    }
    return size * count;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [n, v] : headers)
        if (detail::iequals(n, name)) found = v;
    return found;
}

HttpResponse http_get(const HttpRequest& request) {
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw HttpError("libcurl konnte nicht gestartet werden");
    Transfer t;
    char error[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.ca_bundle.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_bundle.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.timeout_seconds));
    // No byte for timeout_seconds ends the transfer: a stalled server cannot hang us.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeout_seconds));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);

    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        throw HttpError(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc)));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.response.status);
    if (t.response.status < 200 || t.response.status > 299) {
        throw HttpError(!t.reason.empty() ? t.reason : "HTTP-Status " + std::to_string(t.response.status));
    }
    return std::move(t.response);
}

std::optional<std::int64_t> parse_http_date(std::string_view text) {
    const std::string s(text);
    const time_t t = curl_getdate(s.c_str(), nullptr);
    if (t == static_cast<time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t);
}

}  // namespace larkspan::platform
