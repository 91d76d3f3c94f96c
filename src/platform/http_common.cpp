#include "platform/http_common.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.hpp"
#include "platform/system.hpp"

namespace larkspan::platform::detail {
namespace {

std::string bytes_text(std::uint64_t n) {
    if (n != 0 && n % MIB == 0) return std::to_string(n / MIB) + " MiB";
    if (n != 0 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
    return std::to_string(n) + (n == 1 ? " Byte" : " Bytes");
}

std::string seconds_text(int s) {
    if (s != 0 && s % 60 == 0) return std::to_string(s / 60) + (s == 60 ? " Minute" : " Minuten");
    return std::to_string(s) + (s == 1 ? " Sekunde" : " Sekunden");
}

}  // namespace

std::string too_large_message(const DownloadLimits& limits) {
    return "Antwort größer als " + bytes_text(limits.max_body_bytes) + "; Download abgebrochen.";
}

std::string deadline_message(const DownloadLimits& limits) {
    return "Antwort dauerte länger als " + seconds_text(limits.deadline_seconds) + "; Download abgebrochen.";
}

std::string short_body_message(std::uint64_t received, std::uint64_t announced) {
    return "Verbindung vor dem Ende der Daten abgebrochen (" + std::to_string(received) + " von " +
           std::to_string(announced) + " Bytes)";
}

std::string invalid_length_message() { return "Ungültige Content-Length in der Antwort"; }

std::string downgrade_message(std::string_view location) {
    return "Weiterleitung von HTTPS auf HTTP abgelehnt: " + std::string(location);
}

std::optional<std::uint64_t> announced_length(const std::vector<std::string>& values, const DownloadLimits& limits) {
    std::optional<std::uint64_t> length;
    for (const auto& value : values) {
        std::string_view rest = value;
        do {
            const auto comma = rest.find(',');
            const std::string_view item = trim_ascii(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            if (item.empty() || !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
                throw HttpError(invalid_length_message());
            // Digits only: beyond the limit as soon as the number outgrows it.
            std::uint64_t n = 0;
            const std::uint64_t max = limits.max_body_bytes;
            for (const char c : item) {
                const auto digit = static_cast<std::uint64_t>(c - '0');
                if (n > max / 10 || digit > max - n * 10) throw HttpError(too_large_message(limits));
                n = n * 10 + digit;
            }
            if (length && *length != n)
                throw HttpError("Widersprüchliche Content-Length in der Antwort (" + std::to_string(*length) +
                                " und " + std::to_string(n) + ")");
            length = n;
        } while (!rest.empty());
    }
    return length;
}

bool is_token(std::string_view name) {
    static constexpr std::string_view TCHAR_PUNCT = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               TCHAR_PUNCT.find(c) != std::string_view::npos;
    });
}

bool is_safe_value(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

void check_request_headers(const HttpRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (!is_token(name)) throw HttpError("Ungültiger Name einer Kopfzeile der Anfrage");
        if (!is_safe_value(value))
            throw HttpError("Ungültiges Zeichen im Wert der Kopfzeile " + name + " der Anfrage");
    }
}

bool is_conditional(const HttpRequest& request) {
    return std::any_of(request.headers.begin(), request.headers.end(), [](const auto& header) {
        return iequals(header.first, "If-None-Match") || iequals(header.first, "If-Modified-Since");
    });
}

bool is_downgrade(std::string_view current_url, std::string_view location) {
    const auto scheme_is = [](std::string_view url, std::string_view scheme) {
        return url.size() > scheme.size() && iequals(url.substr(0, scheme.size()), scheme);
    };
    return scheme_is(current_url, "https:") && scheme_is(trim_ascii(location), "http:");
}

BodySink::BodySink(std::string& body, const DownloadLimits& limits) : body_(body), max_(limits.max_body_bytes) {}

void BodySink::expect(std::optional<std::uint64_t> length) {
    if (!length || *length == 0) return;
    const auto size = static_cast<std::size_t>(std::min(*length, max_));
    body_.reserve(size);
    advise_large_buffer(body_.data(), size);
}

bool BodySink::add(const char* data, std::size_t size) {
    if (size > max_ - body_.size()) {
        too_large_ = true;
        return false;
    }
    body_.append(data, size);
    return true;
}

long long Deadline::remaining_ms() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return std::max<long long>(1, left.count());
}

}  // namespace larkspan::platform::detail

namespace larkspan::platform {

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [n, v] : headers)
        if (detail::iequals(n, name)) found = v;
    return found;
}

Validators validators_of(const HttpResponse& response) {
    const auto sendable = [&](std::string_view name) {
        const auto value = response.header(name);
        return value && detail::is_safe_value(*value) ? *value : std::string();
    };
    return {sendable("ETag"), sendable("Last-Modified")};
}

void add_conditions(HttpRequest& request, const Validators& validators) {
    const auto set = [&](std::string_view name, const std::string& value) {
        if (value.empty()) return;
        std::erase_if(request.headers, [&](const auto& header) { return detail::iequals(header.first, name); });
        request.headers.emplace_back(std::string(name), value);
    };
    set("If-None-Match", validators.etag);
    set("If-Modified-Since", validators.last_modified);
}

// The three forms HTTP allows (IMF-fixdate, RFC 850, asctime), read strictly
// and alike on every system: WinHttpTimeToSystemTime takes almost any text and
// knows only the first form, curl_getdate takes almost any date at all.
std::optional<std::int64_t> parse_http_date(std::string_view text) {
    const std::string s(detail::trim_ascii(text));
    static constexpr std::string_view MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char weekday[16] = {}, month[4] = {}, zone[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = -1;
    const auto whole = [&](int fields, int expected) { return fields == expected && used == static_cast<int>(s.size()); };
    bool two_digit_year = false;
    if (whole(std::sscanf(s.c_str(), "%15[A-Za-z], %2d %3[A-Za-z] %4d %2d:%2d:%2d %3[A-Z]%n", weekday, &day, month,
                          &year, &hour, &minute, &second, zone, &used),
              8)) {
    } else if (used = -1, whole(std::sscanf(s.c_str(), "%15[A-Za-z], %2d-%3[A-Za-z]-%2d %2d:%2d:%2d %3[A-Z]%n", weekday,
                                            &day, month, &year, &hour, &minute, &second, zone, &used),
                                8)) {
        two_digit_year = true;
    } else if (used = -1, whole(std::sscanf(s.c_str(), "%3[A-Za-z] %3[A-Za-z] %2d %2d:%2d:%2d %4d%n", weekday, month,
                                            &day, &hour, &minute, &second, &year, &used),
                                7)) {
        std::strcpy(zone, "GMT");
    } else {
        return std::nullopt;
    }
    if (std::string_view(zone) != "GMT") return std::nullopt;
    if (two_digit_year) year += year < 70 ? 2000 : 1900;
    int month_number = 0;
    for (int i = 0; i < 12; ++i)
        if (MONTHS[i] == month) month_number = i + 1;
    if (month_number == 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const CivilTime utc{year, month_number, day, hour, minute, second};
    const std::int64_t seconds = unix_from_utc(utc);
    if (utc_from_unix(seconds - (second == 60 ? 1 : 0)).day != day) return std::nullopt;  // 31 Feb and the like
    return seconds;
}

}  // namespace larkspan::platform
