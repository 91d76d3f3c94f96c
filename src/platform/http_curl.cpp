#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/http.hpp"
#include "platform/http_common.hpp"

namespace larkspan::platform {
namespace {

struct Transfer {
    explicit Transfer(CURL* h, const HttpRequest& request)
        : handle(h), limits(request.limits), sink(response.body, limits), deadline(limits) {}
    CURL* handle;
    HttpResponse response;
    std::string reason;
    long status = 0;                   // of the response being received
    std::vector<std::string> lengths;  // its Content-Length values
    std::optional<std::uint64_t> announced;
    bool body_started = false;
    DownloadLimits limits;
    detail::BodySink sink;
    detail::Deadline deadline;
    std::string failure;  // why a callback stopped the transfer
    // Streaming: where the body goes instead of `sink`, how much went there,
    // and what the consumer threw.
    const BodyConsumer* consume = nullptr;
    const std::function<void(std::uint64_t)>* expect = nullptr;
    const std::function<bool()>* cancelled = nullptr;
    std::uint64_t streamed = 0;
    std::exception_ptr consumer_error;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled && (*t->cancelled)()) {
        t->failure = detail::CANCELLED_MESSAGE;
        return 0;
    }
    // A 304 has no body; bytes a server sends after one are not the file.
    if (t->status == 304) return size * count;
    if (!t->body_started && !t->consume) {
        t->body_started = true;
        t->sink.expect(t->announced);
    }
    const std::size_t n = size * count;
    if (t->consume) {
        if (n > t->limits.max_body_bytes - t->streamed) {
            t->failure = detail::too_large_message(t->limits);
            return 0;
        }
        t->streamed += n;
        // An error page is not the file: it is refused after the transfer.
        if (t->status < 200 || t->status > 299) return n;
        try {
            if (!t->body_started) {
                t->body_started = true;
                if (*t->expect && t->announced) (*t->expect)(*t->announced);
            }
            const auto held = std::chrono::steady_clock::now();
            (*t->consume)(std::string_view(data, n));
            t->deadline.extend(std::chrono::steady_clock::now() - held);
        } catch (...) {
            // Exceptions must not cross libcurl's C frames.
            t->consumer_error = std::current_exception();
            return 0;
        }
        return n;
    }
    if (!t->sink.add(data, n)) {
        t->failure = detail::too_large_message(t->limits);
        return 0;
    }
    return n;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response begins (after a redirect or an interim 1xx): keep only the last.
        t->response.headers.clear();
        t->reason.clear();
        t->lengths.clear();
        t->status = 0;
        const auto first = line.find(' ');
        if (first != std::string_view::npos) {
            const auto second = line.find(' ', first + 1);
            const auto code = line.substr(first + 1, second == std::string_view::npos ? 3 : second - first - 1);
            for (const char c : code) t->status = (c >= '0' && c <= '9') ? t->status * 10 + (c - '0') : t->status;
            if (second != std::string_view::npos) t->reason = detail::trim_ascii(line.substr(second + 1));
        }
        return size * count;
    }
    if (detail::trim_ascii(line).empty()) {
        // End of this response's headers: its framing must make sense. The
        // length a 304 names is that of the file it did not send.
        if (t->status == 304) return size * count;
        try {
            t->announced = detail::announced_length(t->lengths, t->limits);
        } catch (const HttpError& e) {
            t->failure = e.what();
            return 0;
        }
        return size * count;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        std::string name(line.substr(0, colon));
        std::string value(detail::trim_ascii(line.substr(colon + 1)));
        if (detail::iequals(name, "Content-Length")) t->lengths.push_back(value);
        if (t->status >= 300 && t->status <= 399 && detail::iequals(name, "Location")) {
            const char* current = nullptr;
            curl_easy_getinfo(t->handle, CURLINFO_EFFECTIVE_URL, &current);
            if (current != nullptr && detail::is_downgrade(current, value)) {
                t->failure = detail::downgrade_message(value);
                return 0;
            }
        }
        detail::put_header(t->response.headers, std::move(name), std::move(value));
    }
    return size * count;
}

// Called about once a second even while nothing arrives.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled && (*t->cancelled)()) {
        t->failure = detail::CANCELLED_MESSAGE;
        return 1;
    }
    if (!t->deadline.passed()) return 0;
    t->failure = detail::deadline_message(t->limits);
    return 1;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

HttpResponse get(const HttpRequest& request, const BodyConsumer* consume,
                 const std::function<void(std::uint64_t)>* expect) {
    detail::check_request_headers(request);
    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) throw HttpError("libcurl konnte nicht gestartet werden");
    CURL* h = curl.get();
    Transfer t(h, request);
    t.consume = consume;
    t.expect = expect;
    if (request.cancelled) t.cancelled = &request.cancelled;
    char error[CURL_ERROR_SIZE] = {0};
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
    // Larger pieces: fewer calls per large file.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> extra(nullptr, &curl_slist_free_all);
    for (const auto& [name, value] : request.headers) {
        // "Name:" would remove the header; "Name;" is libcurl's way to send it empty.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(extra.get(), line.c_str());
        if (!grown) throw HttpError("libcurl: kein Speicher für die Kopfzeilen");
        if (!extra) extra.reset(grown);  // later appends keep the same head
    }
    if (extra) curl_easy_setopt(h, CURLOPT_HTTPHEADER, extra.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(h);
    if (t.consumer_error) std::rethrow_exception(t.consumer_error);
    curl_off_t received = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if (rc != CURLE_OK) {
        if (!t.failure.empty()) throw HttpError(t.failure);
        // libcurl refuses a negative length itself, before our header callback sees it.
        if (rc == CURLE_WEIRD_SERVER_REPLY && std::string_view(error).starts_with("Invalid Content-Length"))
            throw HttpError(detail::invalid_length_message());
        if (rc == CURLE_PARTIAL_FILE && t.announced)
            throw HttpError(detail::short_body_message(static_cast<std::uint64_t>(received), *t.announced));
        throw HttpError(error[0] != '\0' ? std::string(error) : std::string(curl_easy_strerror(rc)));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &t.response.status);
    if (t.response.status == 304 && detail::is_conditional(request)) {
        t.response.body.clear();
        return std::move(t.response);
    }
    if (t.response.status < 200 || t.response.status > 299) {
        throw HttpError(!t.reason.empty() ? t.reason : "HTTP-Status " + std::to_string(t.response.status));
    }
    if (t.announced && static_cast<std::uint64_t>(received) < *t.announced && !t.response.header("Transfer-Encoding"))
        throw HttpError(detail::short_body_message(static_cast<std::uint64_t>(received), *t.announced));
    return std::move(t.response);
}

}  // namespace

HttpResponse http_get(const HttpRequest& request) { return get(request, nullptr, nullptr); }

HttpResponse http_get(const HttpRequest& request, const BodyConsumer& consume,
                      const std::function<void(std::uint64_t)>& expect) {
    return get(request, &consume, &expect);
}

}  // namespace larkspan::platform
