#include "text/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "text/utf8.hpp"

namespace larkspan::text {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view s, Spaces spaces) {
    switch (spaces) {
        case Spaces::none:
            return s;
        case Spaces::ascii:
            while (!s.empty() && is_ascii_space(s.front())) s.remove_prefix(1);
            while (!s.empty() && is_ascii_space(s.back())) s.remove_suffix(1);
            return s;
        case Spaces::unicode:
            return strip(s);
    }
    return s;
}

bool ascii_iequals(std::string_view a, std::string_view lower) {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != lower[i]) return false;
    }
    return true;
}

// A plain decimal such as "341.44704" with at most 15 digits and no
// exponent into `value`; false for anything else. Digits and power of ten are
// both exact doubles, so one division rounds correctly: the same bits as
// from_chars, at a fraction of the cost for the usual orbit field.
bool short_decimal(std::string_view body, double& value) {
    static constexpr double POWERS[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const std::size_t size = body.size();
    if (size > 16) return false;
    std::uint64_t digits = 0;
    std::size_t point = size;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned d = static_cast<unsigned char>(body[i]) - unsigned{'0'};
        if (d < 10) {
            digits = digits * 10 + d;
        } else if (body[i] == '.' && point == size) {
            point = i;
        } else {
            return false;
        }
    }
    const std::size_t count = point < size ? size - 1 : size;
    if (count == 0 || count > 15) return false;
    value = static_cast<double>(digits) / POWERS[point < size ? size - point - 1 : 0];
    return true;
}

// Decimal exponent of the leading digit of a decimal literal, for telling an
// overflow from an underflow; `body` has been read by from_chars already.
long long magnitude(std::string_view body) {
    long long int_digits = 0, leading_fraction_zeros = 0, exponent = 0;
    bool seen_nonzero = false, in_fraction = false;
    std::size_t i = 0;
    for (; i < body.size() && body[i] != 'e' && body[i] != 'E'; ++i) {
        const char c = body[i];
        if (c == '.') {
            in_fraction = true;
        } else if (!in_fraction) {
            if (c != '0' || seen_nonzero) ++int_digits;
            seen_nonzero = seen_nonzero || c != '0';
        } else if (!seen_nonzero) {
            if (c == '0') {
                ++leading_fraction_zeros;
            } else {
                seen_nonzero = true;
            }
        }
    }
    if (i < body.size()) {
        ++i;
        const bool negative = body[i] == '-';
        if (body[i] == '+' || body[i] == '-') ++i;
        for (; i < body.size(); ++i) exponent = std::min(exponent * 10 + (body[i] - '0'), 1000000LL);
        if (negative) exponent = -exponent;
    }
    return exponent + (int_digits > 0 ? int_digits : -leading_fraction_zeros);
}

bool word(std::string_view body, double& value) {
    if (ascii_iequals(body, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (ascii_iequals(body, "inf") || ascii_iequals(body, "infinity")) {
        value = std::numeric_limits<double>::infinity();
    } else {
        return false;
    }
    return true;
}

// `body` without its sign into `value`. Plain bools and doubles here, no
// optionals: this runs for every field of orbits.all.
bool unsigned_decimal(std::string_view body, const DecimalSyntax& syntax, double& value) {
    if (body.empty()) return false;
    // Only a digit or a point may start a number; from_chars then reads
    // exactly the decimal forms (no sign, hexadecimal or "nan(...)" there).
    if (!is_digit(body[0]) && body[0] != '.') return syntax.words && word(body, value);
    const bool point = !syntax.fraction && body.find('.') != std::string_view::npos;
    if (short_decimal(body, value)) return !point;
    if (point) return false;
    if (!syntax.exponent && body.find_first_of("eE") != std::string_view::npos) return false;
    const char* const end = body.data() + body.size();
    const auto [ptr, ec] = std::from_chars(body.data(), end, value);
    if (ptr != end) return false;
    if (ec == std::errc::result_out_of_range) {
        if (syntax.out_of_range == OutOfRange::reject) return false;
        value = magnitude(body) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return true;
    }
    return ec == std::errc();
}

}  // namespace

std::optional<double> read_decimal(std::string_view text, DecimalSyntax syntax) {
    std::string_view body = syntax.spaces == Spaces::none ? text : trim(text, syntax.spaces);
    const bool negative = !body.empty() && body[0] == '-';
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
    double value = 0;
    if (!unsigned_decimal(body, syntax, value)) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace larkspan::text
