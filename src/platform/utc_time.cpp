#include "platform/utc_time.hpp"

#include <cstdio>

#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan {
namespace {

constexpr std::int64_t MICROS_PER_SECOND = 1000000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
            if (!is_digit(c)) return false;
            v = v * 10 + (c - '0');
        }
        pos += static_cast<std::size_t>(count);
        out = v;
        return true;
    }
    // Digits after a decimal mark as microseconds; further digits are cut off.
    bool fraction(std::int64_t& micros) {
        const std::size_t start = pos;
        std::int64_t v = 0;
        int n = 0;
        while (!done() && is_digit(s[pos])) {
            if (n < 6) {
                v = v * 10 + (s[pos] - '0');
                ++n;
            }
            ++pos;
        }
        if (pos == start) return false;
        for (; n < 6; ++n) v *= 10;
        micros = v;
        return true;
    }
};

// [+-]HH[:MM[:SS[.ffffff]]] or [+-]HHMM, in microseconds east of UTC.
std::optional<std::int64_t> scan_offset(Cursor& c) {
    const int sign = c.s[c.pos] == '-' ? -1 : 1;
    ++c.pos;
    int h = 0, m = 0, sec = 0;
    std::int64_t frac = 0;
    if (!c.digits(2, h)) return std::nullopt;
    if (c.take(':')) {
        if (!c.digits(2, m)) return std::nullopt;
        if (c.take(':')) {
            if (!c.digits(2, sec)) return std::nullopt;
            if (c.take('.') && !c.fraction(frac)) return std::nullopt;
        }
    } else if (!c.done() && !c.digits(2, m)) {
        return std::nullopt;
    }
    if (h > 23 || m > 59 || sec > 59) return std::nullopt;
    return sign * ((h * 3600LL + m * 60LL + sec) * MICROS_PER_SECOND + frac);
}

[[noreturn]] void bad(std::string_view text) {
    throw Error("Ungültiger Zeitstempel: '" + text::shown(text) + "'");
}

}  // namespace

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

std::optional<IsoTime> scan_iso_time(std::string_view text) {
    Cursor c{text};
    IsoTime out;
    platform::CivilTime& t = out.civil;
    t = platform::CivilTime{0, 0, 0, 0, 0, 0};
    if (!c.digits(4, t.year) || !c.take('-') || !c.digits(2, t.month) || !c.take('-') || !c.digits(2, t.day)) {
        return std::nullopt;
    }
    if (!c.done()) {
        if (!c.take('T') && !c.take(' ')) return std::nullopt;
        if (!c.digits(2, t.hour)) return std::nullopt;
        if (c.take(':')) {
            if (!c.digits(2, t.minute)) return std::nullopt;
            if (c.take(':')) {
                if (!c.digits(2, t.second)) return std::nullopt;
                if ((c.take('.') || c.take(',')) && !c.fraction(out.micros)) return std::nullopt;
            }
        }
        if (c.take('Z')) {
            out.offset_micros = 0;
        } else if (!c.done() && (c.s[c.pos] == '+' || c.s[c.pos] == '-')) {
            out.offset_micros = scan_offset(c);
            if (!out.offset_micros) return std::nullopt;
        }
        if (!c.done()) return std::nullopt;
    }
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > days_in_month(t.year, t.month) ||
        t.hour > 23 || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    return out;
}

platform::Instant parse_utc(std::string_view text) {
    const auto t = scan_iso_time(text);
    if (!t) bad(text);
    const std::int64_t seconds = t->offset_micros ? platform::unix_from_utc(t->civil) : platform::from_local(t->civil);
    return platform::Instant(std::chrono::seconds(seconds) +
                             std::chrono::microseconds(t->micros - t->offset_micros.value_or(0)));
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
