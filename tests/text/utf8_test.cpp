#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include "text/error.hpp"

namespace larkspan::text {
namespace {

const std::string FFFD = "\xEF\xBF\xBD";

TEST(Utf8, DecodeLossyReplacesEachMaximalSubpart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"a\xC3\xA4z", "a\xC3\xA4z"},                          // valid two-byte
        {"a\x80z", "a" + FFFD + "z"},                          // lone continuation
        {"\xE2\x82", FFFD},                                    // truncated three-byte: one subpart
        {"\xE2\x82" "A", FFFD + "A"},                          // truncated, then ASCII
        {"\xF0\x9F\x98", FFFD},                                // truncated four-byte
        {"\xC0\xAF", FFFD + FFFD},                             // overlong lead: two
        {"\xED\xA0\x80", FFFD + FFFD + FFFD},                  // surrogate: three
        {"\xF4\x90\x80\x80", FFFD + FFFD + FFFD + FFFD},       // above U+10FFFF
        {"\xFF\xFE", FFFD + FFFD},
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", FFFD + FFFD + FFFD + FFFD + "A"},  // Unicode's own example
    };
    for (const auto& c : cases) EXPECT_EQ(decode_lossy(c.in), c.out) << c.in;
}

TEST(Utf8, RequireUtf8NamesTheOffset) {
    EXPECT_NO_THROW(require_utf8("gültig", "Datei"));
    try {
        require_utf8("ab\xFF", "Die Datei x");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Die Datei x ist kein gültiges UTF-8 (ungültiges Byte an Position 2).");
    }
}

TEST(Utf8, SplitLinesKnowsEveryBreak) {
    const std::string text = "a\nb\r\nc\rd\ve\ff\x1cg\x1dh\x1ei\xC2\x85j\xE2\x80\xA8k\xE2\x80\xA9l";
    const auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "a");
    EXPECT_EQ(lines.back(), "l");
    EXPECT_EQ(lines[2], "c");
    // A final break makes no empty line; an empty line in between stays.
    EXPECT_EQ(split_lines("x\n").size(), 1u);
    EXPECT_EQ(split_lines("x\n\ny").size(), 3u);
    EXPECT_EQ(split_lines("x\r\n\r\n").size(), 2u);
    EXPECT_TRUE(split_lines("").empty());
    // 0x1F and other C2 sequences are not breaks.
    EXPECT_EQ(split_lines("a\x1f" "b\xC2\xA0" "c").size(), 1u);
}

TEST(Utf8, WhiteSpaceIsUnicodeWhiteSpace) {
    for (char32_t cp : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', char32_t(0x1C), char32_t(0x1F), char32_t(0x85),
                        char32_t(0xA0), char32_t(0x1680), char32_t(0x2000), char32_t(0x2028), char32_t(0x2029),
                        char32_t(0x202F), char32_t(0x3000)})
        EXPECT_TRUE(is_space(cp)) << std::hex << static_cast<unsigned>(cp);
    for (char32_t cp : {U'a', U'0', char32_t(0x200B), char32_t(0xFEFF), char32_t(0x180E), char32_t(0xFFFD)})
        EXPECT_FALSE(is_space(cp)) << std::hex << static_cast<unsigned>(cp);
}

TEST(Utf8, FieldsAndStrip) {
    EXPECT_EQ(first_field("  K25A01B 1 2"), "K25A01B");
    EXPECT_EQ(first_field("\xE3\x80\x80" "abc\xC2\xA0" "def"), "abc");
    EXPECT_EQ(first_field(" \t "), "");
    EXPECT_EQ(field_count(" a  b\tc\xE2\x80\x83" "d "), 4u);
    EXPECT_EQ(strip("\xC2\xA0 x y \xE3\x80\x80"), "x y");
    EXPECT_EQ(strip("   "), "");
    EXPECT_TRUE(is_blank(" \t\xE2\x80\xA8"));
    EXPECT_FALSE(is_blank(" x "));
}

TEST(Utf8, ShownEscapesControlsAndCuts) {
    const std::pair<std::string, std::string> cases[] = {
        {"2025-03-01\nT18:04:11Z", "2025-03-01\\nT18:04:11Z"},
        {"Bad\x1b[31m Gateway\r\t", "Bad\\x1B[31m Gateway\\r\\t"},
        {"del\x7f c1\xC2\x85 ls\xE2\x80\xA8 ok: äö€", "del\\x7F c1\\u{0085} ls\\u{2028} ok: äö€"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(shown(in), out);
    EXPECT_EQ(shown(std::string(100, 'x'), 10), std::string(10, 'x') + "…");
    EXPECT_EQ(shown("äöüäöü", 6), "äöüäöü");
}

TEST(Utf8, CountsCodePointsAndFoldsCase) {
    EXPECT_EQ(code_point_count("äöü€"), 4u);
    EXPECT_TRUE(shorter_than(std::string(19, 'x'), 20));
    EXPECT_FALSE(shorter_than(std::string(20, 'x'), 20));
    EXPECT_TRUE(shorter_than("ääääääääääääääääääää" + std::string(), 21));  // 20 chars, 40 bytes
    EXPECT_EQ(casefold("ALL"), "all");
    EXPECT_EQ(casefold("Straße"), "strasse");
}

}  // namespace
}  // namespace larkspan::text
