#include "source/utc_time.hpp"

#include <cstdio>

#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

struct Cursor {
    std::string_view s;
    std::size_t pos = 0;
    bool done() const { return pos >= s.size(); }
    bool take(char c) {
        if (!done() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool digits(int count, int& out) {
        if (pos + static_cast<std::size_t>(count) > s.size()) return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const char c = s[pos + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        pos += static_cast<std::size_t>(count);
        out = v;
        return true;
    }
};

[[noreturn]] void bad(std::string_view text) {
    throw Error("Ungültiger Zeitstempel: '" + text::shown(text) + "'");
}

}  // namespace

platform::Instant _parse_utc(std::string_view text) {
    Cursor c{text};
    platform::CivilTime t;
    if (!c.digits(4, t.year) || !c.take('-') || !c.digits(2, t.month) || !c.take('-') || !c.digits(2, t.day)) bad(text);
    long long micros = 0;
    bool has_offset = false;
    int offset_seconds = 0;
    if (!c.done()) {
        if (!c.take('T') && !c.take(' ')) bad(text);
        if (!c.digits(2, t.hour)) bad(text);
        if (c.take(':')) {
            if (!c.digits(2, t.minute)) bad(text);
            if (c.take(':')) {
                if (!c.digits(2, t.second)) bad(text);
                if (c.take('.') || c.take(',')) {
                    int n = 0;
                    long long frac = 0;
                    while (!c.done() && c.s[c.pos] >= '0' && c.s[c.pos] <= '9') {
                        if (n < 6) frac = frac * 10 + (c.s[c.pos] - '0');
                        ++n;
                        ++c.pos;
                    }
                    if (n == 0) bad(text);
                    for (int k = n; k < 6; ++k) frac *= 10;
                    micros = frac;
                }
            }
        }
        if (c.take('Z')) {
            has_offset = true;
        } else if (!c.done() && (c.s[c.pos] == '+' || c.s[c.pos] == '-')) {
            const int sign = c.s[c.pos] == '-' ? -1 : 1;
            ++c.pos;
            int oh = 0, om = 0, os = 0;
            if (!c.digits(2, oh)) bad(text);
            if (c.take(':')) {
                if (!c.digits(2, om)) bad(text);
                if (c.take(':') && !c.digits(2, os)) bad(text);
            } else if (!c.done() && !c.digits(2, om)) {
                bad(text);
            }
            if (oh > 23 || om > 59 || os > 59) bad(text);
            has_offset = true;
            offset_seconds = sign * (oh * 3600 + om * 60 + os);
        }
        if (!c.done()) bad(text);
    }
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59) bad(text);
    static constexpr int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.day > DAYS[t.month - 1] || (t.month == 2 && t.day == 29 && !leap) || t.year < 1) bad(text);

    const std::int64_t seconds =
        has_offset ? platform::unix_from_utc(t) - offset_seconds : platform::from_local(t);
    return platform::Instant(std::chrono::seconds(seconds) + std::chrono::microseconds(micros));
}

std::string iso_utc(platform::Instant instant) {
    const auto total = instant.time_since_epoch().count();
    std::int64_t secs = total / 1000000;
    std::int64_t micros = total % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --secs;
    }
    const auto t = platform::utc_from_unix(secs);
    char buf[64];
    if (micros != 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld+00:00", t.year, t.month, t.day, t.hour,
                      t.minute, t.second, static_cast<long long>(micros));
    } else {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
    }
    return buf;
}

std::string local_stamp(platform::Instant instant) {
    const auto secs = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
    const auto t = platform::to_local(secs);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return buf;
}

}  // namespace larkspan
