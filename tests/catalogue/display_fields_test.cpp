#include <gtest/gtest.h>

#include "catalogue/display_fields.hpp"

namespace larkspan {
namespace {

using Values = OrbitTableValues;

TEST(ShortenDecimal, DropsOnePlaceRoundingTheDoubleHalfToEven) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"356.12345", "356.1234"},  // the double lies just below ...45
        {"112.34567", "112.3457"},   {"0.4567890", "0.456789"}, {"0.31234567", "0.3123457"},
        {"12.3", "12.3"},            {"1.00", "1.0"},           {"2.", "2.0"},
        {".5", "0.5"},               {"0.125", "0.12"},         {"0.375", "0.38"},
        {"180", "180"},              {"-3.250", "-3.25"},       {"+1.25", "1.2"},
        // Not a number: shown as it stands.
        {"1.2.3", "1.2.3"},          {".", "."},                {"abc.de", "abc.de"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shorten_decimal(c.in), c.out) << c.in;
}

const char* const WORKED =
    "P21Lmno 19.2 0.15 K2531 356.12345 112.34567 201.45678 12.34567 0.4567890 0.31234567 2.1234567 "
    "12 1 2 days 0.35 FO";

TEST(OrbitTableValues, CompactLayoutWorkedExample) {
    EXPECT_EQ(orbit_table_values(WORKED),
              (Values{"P21Lmno", "19.2", "0.15", "356.1234", "112.3457", "201.4568", "12.3457", "0.456789",
                      "0.3123457", "2.123457", "", "12", "1 / 2 days", "0.35", "FO"}));
}

TEST(OrbitTableValues, CompactLayoutMissingFieldsAndInterval) {
    const struct {
        const char* tail;  // fields 11 onward
        const char* obs;
        const char* interval;
        const char* res;
        const char* author;
    } cases[] = {
        {"12 1", "12", "1", "", ""},                    // 13 fields: no separator
        {"12 1 3", "12", "1 / 3", "", ""},
        {"12 1 3 days", "12", "1 / 3 days", "", ""},
        {"12 1 2 days 0.35 FO extra more", "12", "1 / 2 days", "0.35", "FO"},
        {"", "", "", "", ""},
    };
    const std::string head = "K24A01B 19.2 0.15 K2531 1.5 2.5 3.5 4.5 0.25 0.5 1.5 ";
    for (const auto& c : cases) {
        const Values v = orbit_table_values(head + c.tail);
        EXPECT_EQ(v[10], "") << c.tail;
        EXPECT_EQ(v[11], c.obs) << c.tail;
        EXPECT_EQ(v[12], c.interval) << c.tail;
        EXPECT_EQ(v[13], c.res) << c.tail;
        EXPECT_EQ(v[14], c.author) << c.tail;
    }
    EXPECT_EQ(orbit_table_values("   "), Values{});
    EXPECT_EQ(orbit_table_values("X1 5")[1], "5");
}

// A fixed-column line: each text placed at its 0-based column, padded to `length`.
std::string fixed_line(std::initializer_list<std::pair<std::size_t, std::string>> fields, std::size_t length) {
    std::string line(length, ' ');
    for (const auto& [at, text] : fields) line.replace(at, text.size(), text);
    return line;
}

const std::initializer_list<std::pair<std::size_t, std::string>> FULL = {
    {0, "K24A01B"},     {8, "19.21"},       {14, "0.15"},       {20, "K2531"},       {28, "35.123456"},
    {37, "112.34567"},  {48, "201.45678"},  {59, "12.34567"},   {70, "0.4567890"},   {81, "0.31234567"},
    {94, "2.1234567"},  {107, "MPO123456"}, {120, "  123"},     {125, "   3"},       {130, "2d"},
    {137, "0.45"},      {150, "M-v 3Eh"},   {160, "ignored"},
};

TEST(OrbitTableValues, FixedColumnLayout) {
    const Values expected{"K24A01B", "19.21",    "0.15",    "35.12346",  "112.3457", "201.4568", "12.3457", "0.456789",
                          "0.3123457", "2.123457", "MPO123456", "123", "3 / 2d", "0.45", "M-v 3Eh"};
    EXPECT_EQ(orbit_table_values(fixed_line(FULL, 170)), expected);

    // A blank source keeps the later fields in their places.
    std::string blank_source = fixed_line(FULL, 170);
    blank_source.replace(107, 13, std::string(13, ' '));
    const Values v = orbit_table_values(blank_source);
    EXPECT_EQ(v[10], "");
    EXPECT_EQ(v[11], "123");
    EXPECT_EQ(v[12], "3 / 2d");
    EXPECT_EQ(v[14], "M-v 3Eh");
}

TEST(OrbitTableValues, LengthChoosesTheLayout) {
    // 149 characters: split at white space, so the epoch field shifts nothing.
    std::string compact = std::string(WORKED);
    compact.resize(149, ' ');
    EXPECT_EQ(orbit_table_values(compact)[3], "356.1234");
    // 150 characters: fixed columns, so the same text is cut apart.
    std::string fixed = compact + " ";
    EXPECT_EQ(orbit_table_values(fixed)[0], "P21Lmno");
    EXPECT_EQ(orbit_table_values(fixed)[1], "19.2 0");
    EXPECT_EQ(orbit_table_values(fixed)[14], "");

    // 150 to 159 characters: the author is cut short.
    EXPECT_EQ(orbit_table_values(fixed_line(FULL, 170).substr(0, 154))[14], "M-v");
}

TEST(OrbitTableValues, CountsCharactersNotBytes) {
    // "ä" takes two bytes; the columns after it must not move.
    std::string line = fixed_line(FULL, 170);
    line.replace(0, 7, "K24ä01B");  // same characters, one byte more
    const Values v = orbit_table_values(line);
    EXPECT_EQ(v[0], "K24ä01B");
    EXPECT_EQ(v[1], "19.21");
    EXPECT_EQ(v[14], "M-v 3Eh");
    // 149 characters but 150 bytes: still the compact layout.
    std::string compact = std::string(WORKED);
    compact.resize(148, ' ');
    compact += "ä";
    EXPECT_EQ(orbit_table_values(compact)[3], "356.1234");
}

}  // namespace
}  // namespace larkspan
