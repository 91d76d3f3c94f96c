#pragma once
// Parts both HTTP backends share: header storage, the German texts of the
// download limits and the checks of the response's framing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http.hpp"

namespace larkspan::platform::detail {

inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

inline std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Stores a header; a name sent again replaces its earlier value.
inline void put_header(std::vector<std::pair<std::string, std::string>>& headers, std::string name,
                       std::string value) {
    for (auto& [n, v] : headers) {
        if (n == name) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

// "Antwort größer als 512 MiB; Download abgebrochen."
std::string too_large_message(const DownloadLimits& limits);
// "Antwort dauerte länger als 10 Minuten; Download abgebrochen."
std::string deadline_message(const DownloadLimits& limits);
// "Verbindung vor dem Ende der Daten abgebrochen (3 von 10 Bytes)"
std::string short_body_message(std::uint64_t received, std::uint64_t announced);
std::string downgrade_message(std::string_view location);
std::string invalid_length_message();

// The announced body length from every Content-Length value of the final
// response (a header may repeat, a value may be a list). Throws HttpError
// when a value is not a plain decimal number, when they differ, or when the
// length is beyond the limit (or beyond any number, 2^64 and up).
std::optional<std::uint64_t> announced_length(const std::vector<std::string>& values, const DownloadLimits& limits);

// Whether a header could go into a request as it is: a name that is an
// HTTP token, a value without CR, LF or NUL.
bool is_token(std::string_view name);
bool is_safe_value(std::string_view value);

// Throws HttpError, naming the header, when an extra header of `request` is
// not safe to send.
void check_request_headers(const HttpRequest& request);

// True when the request asks for the body only if it changed, so that a 304
// is an answer rather than a failure.
bool is_conditional(const HttpRequest& request);

// True when a redirect found on an https URL points to plain http.
bool is_downgrade(std::string_view current_url, std::string_view location);

// Collects the body: one buffer sized from the announced length (large
// pages where the system gives them), so a body is never copied while it
// grows; the limit is checked on every piece.
class BodySink {
public:
    BodySink(std::string& body, const DownloadLimits& limits);
    void expect(std::optional<std::uint64_t> length);
    // False once the body would pass the limit; nothing more is kept then.
    bool add(const char* data, std::size_t size);
    bool too_large() const { return too_large_; }

private:
    std::string& body_;
    std::uint64_t max_;
    bool too_large_ = false;
};

// The overall deadline of one transfer, on the monotonic clock.
// Why a cancelled transfer ended.
inline constexpr const char* CANCELLED_MESSAGE = "Download abgebrochen";

class Deadline {
public:
    explicit Deadline(const DownloadLimits& limits)
        : end_(std::chrono::steady_clock::now() + std::chrono::seconds(limits.deadline_seconds)) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end_; }
    // Moves the end later by the time the transfer was held by its reader.
    void extend(std::chrono::steady_clock::duration held) { end_ += held; }
    // Milliseconds left, at least 1.
    long long remaining_ms() const;

private:
    std::chrono::steady_clock::time_point end_;
};

}  // namespace larkspan::platform::detail
