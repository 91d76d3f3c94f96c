#include "text/decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace larkspan::text {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    std::string in;
    std::optional<double> out;  // nothing: refused
};

// Equal as bits mean: -0.0 is not 0.0, NaN equals NaN of the same sign.
bool same(std::optional<double> a, std::optional<double> b) {
    if (!a || !b) return !a && !b;
    if (std::signbit(*a) != std::signbit(*b)) return false;
    return std::isnan(*a) ? std::isnan(*b) : *a == *b;
}

std::string shown(std::optional<double> v) { return v ? std::to_string(*v) : "nothing"; }

void check(const std::vector<Case>& cases, DecimalSyntax syntax) {
    for (const auto& c : cases) {
        const auto got = read_decimal(c.in, syntax);
        EXPECT_TRUE(same(got, c.out)) << "'" << c.in << "': " << shown(got) << ", expected " << shown(c.out);
    }
}

const std::string ZEROS(400, '0');

TEST(Decimal, PlainSyntax) {
    check({{"5", 5},
           {"+5", 5},
           {"-5", -5},
           {"5.", 5},
           {".5", 0.5},
           {"-.5", -0.5},
           {"-0", -0.0},
           {"00012", 12},
           {"341.44704", 341.44704},
           {"1e5", 1e5},
           {"1E+05", 1e5},
           {"2.5e-3", 2.5e-3},
           {"5.e3", 5e3},
           {"0.12345678901234567890", 0.12345678901234567890},  // beyond the quick path
           {"123456789012345678", 123456789012345678.0},
           {"", {}},
           {"+", {}},
           {"-", {}},
           {".", {}},
           {"+-5", {}},
           {"-+5", {}},
           {"--5", {}},
           {" 5", {}},
           {"5 ", {}},
           {"1e", {}},
           {"1e+", {}},
           {".e3", {}},
           {"1,5", {}},
           {"1.5.2", {}},
           {"0x10", {}},
           {"5f", {}},
           {"1d5", {}},
           {"1_0", {}},
           {"\xD9\xA3", {}},  // ARABIC-INDIC DIGIT THREE
           {"inf", {}},
           {"nan", {}},
           {"nan(1)", {}},
           {"1e400", {}},
           {"1e-400", {}}},
          {});
}

TEST(Decimal, SpacesAroundTheNumber) {
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80";
    check({{" \t5\r\n", 5},
           {"\v-5\f", -5},
           {"\x1C" "5", {}},
           {nbsp + "5", {}},
           {" ", {}},
           {"+ 5", {}},
           {"5 5", {}},
           {"5 e3", {}}},
          {.spaces = Spaces::ascii});
    check({{" \t5\r\n", 5},
           {nbsp + "2.5" + nbsp, 2.5},
           {ideographic + "-5", -5},
           {"\x1C" "5\x1F", 5},
           {ideographic, {}},
           {"+ 5", {}},
           {"5 5", {}}},
          {.spaces = Spaces::unicode});
}

TEST(Decimal, OutOfRangeSaturates) {
    check({{"1e400", INF},
           {"-1e400", -INF},
           {"1e-400", 0.0},
           {"-1e-400", -0.0},
           {"1" + ZEROS, INF},
           {"1" + ZEROS + "e-5", INF},
           {"0." + ZEROS + "1e10", 0.0},
           {"1e99999999999999999999", INF},
           {"1e400x", {}},
           {"inf", {}}},
          {.out_of_range = OutOfRange::saturate});
}

TEST(Decimal, Words) {
    check({{"nan", NaN},
           {"-NaN", -NaN},
           {"INF", INF},
           {"+inf", INF},
           {"-Infinity", -INF},
           {"1e400", INF},
           {"in", {}},
           {"infin", {}},
           {"nan(1)", {}},
           {"+-inf", {}},
           {" nan", {}}},
          {.words = true, .out_of_range = OutOfRange::saturate});
}

TEST(Decimal, WholeNumbers) {
    check({{"300", 300},
           {" -7 ", -7},
           {"+12", 12},
           {"1" + ZEROS, INF},
           {"1.5", {}},
           {"1.", {}},
           {".5", {}},
           {"1e3", {}},
           {"1E3", {}},
           {"12345678901234567890.0", {}}},
          {.spaces = Spaces::unicode, .fraction = false, .exponent = false, .out_of_range = OutOfRange::saturate});
}

// The quick path for short orbit fields must give from_chars' bits.
TEST(Decimal, QuickPathRoundsAsFromChars) {
    std::mt19937_64 random(7);
    for (int n = 0; n < 200000; ++n) {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string s;
        for (int i = 0; i < digits; ++i) s += static_cast<char>('0' + random() % 10);
        const auto point = static_cast<std::ptrdiff_t>(random() % (s.size() + 1));
        s.insert(s.begin() + point, '.');
        double expected = 0;
        std::from_chars(s.data(), s.data() + s.size(), expected);
        ASSERT_TRUE(same(read_decimal(s), expected)) << s;
    }
}

}  // namespace
}  // namespace larkspan::text
