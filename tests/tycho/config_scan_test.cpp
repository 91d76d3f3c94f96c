#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "tycho/config_scan.hpp"

namespace larkspan::tycho {
namespace {

using namespace std::string_literals;
using Runs = std::vector<std::string>;

TEST(ScanCustomOrbRuns, PathShapedRuns) {
    struct Case {
        std::string bytes;
        Runs runs;
    };
    const Case cases[] = {
        {"\x01\x02path=C:\\Users\\observer\\AppData\\Local\\Tycho\\MPCORB.CUSTOM\0tail"s,
         {R"(C:\Users\observer\AppData\Local\Tycho\MPCORB.CUSTOM)"}},
        {R"(d:\tycho\custom.orb)", {R"(d:\tycho\custom.orb)"}},
        {R"(x c:\Dir\Custom.Orb y)", {R"(c:\Dir\Custom.Orb)"}},
        // At least one byte between the drive's backslash and the name.
        {R"(C:\CUSTOM.ORB)", {}},
        // The run ends at the first name that completes it.
        {R"(D:\a\CUSTOM.ORB.bak)", {R"(D:\a\CUSTOM.ORB)"}},
        {R"(E:\x\MPCORB.CUSTOM.ORB)", {R"(E:\x\MPCORB.CUSTOM)"}},
        // Leftmost start wins while no NUL/CR/LF intervenes.
        {R"(C:\old D:\new\CUSTOM.ORB)", {R"(C:\old D:\new\CUSTOM.ORB)"}},
        {"C:\\old\r\nD:\\new\\CUSTOM.ORB"s, {R"(D:\new\CUSTOM.ORB)"}},
        {"C:\\old\0D:\\new\\CUSTOM.ORB"s, {R"(D:\new\CUSTOM.ORB)"}},
        // Scanning resumes after a match.
        {R"(A:\1\custom.orb|B:\2\mpcorb.custom)", {R"(A:\1\custom.orb)", R"(B:\2\mpcorb.custom)"}},
        // 16-bit text never matches.
        {"C\0:\0\\\0a\0\\\0C\0U\0S\0T\0O\0M\0.\0O\0R\0B\0"s, {}},
        // Not a drive: digit, non-ASCII byte, slash instead of backslash.
        {R"(1:\a\CUSTOM.ORB)", {}},
        {"\xC4:\\a\\CUSTOM.ORB", {}},
        {R"(C:/a/CUSTOM.ORB)", {}},
        {"", {}},
        {"C:\\", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(scan_custom_orb_runs(c.bytes), c.runs) << c.bytes;
}

TEST(ScanCustomOrbRuns, BodyOfAtMostThousandBytes) {
    const std::string at_limit = "C:\\" + std::string(1000, 'a') + "CUSTOM.ORB";
    EXPECT_EQ(scan_custom_orb_runs(at_limit), Runs{at_limit});
    EXPECT_EQ(scan_custom_orb_runs("C:\\" + std::string(1001, 'a') + "CUSTOM.ORB"), Runs{});
    // A later drive within reach still completes the run.
    const std::string later = "D:\\b\\CUSTOM.ORB";
    EXPECT_EQ(scan_custom_orb_runs("C:\\" + std::string(1001, 'a') + later), Runs{later});
}

TEST(ScanCustomOrbRuns, DecodesUtf8ElseWindows1252) {
    // 0xE4 alone is not UTF-8: Windows-1252 "ä".
    EXPECT_EQ(scan_custom_orb_runs("C:\\B\xE4r\\CUSTOM.ORB"), Runs{"C:\\B\u00e4r\\CUSTOM.ORB"});
    EXPECT_EQ(scan_custom_orb_runs("C:\\B\xC3\xA4r\\CUSTOM.ORB"), Runs{"C:\\B\u00e4r\\CUSTOM.ORB"});
    EXPECT_EQ(decode_utf8_or_cp1252("\x80\x81\x8D\x8F\x90\x9D\x9F\xFF"),
              "\u20ac\ufffd\ufffd\ufffd\ufffd\ufffd\u0178\u00ff");
}

// The direct scan against the regular expression it implements, on random
// inputs built from the bytes that matter.
TEST(ScanCustomOrbRuns, AgreesWithTheRegularExpression) {
    const std::regex pattern(R"([A-Za-z]:\\[^\x00\r\n]{1,1000}?(?:MPCORB\.CUSTOM|CUSTOM\.ORB))",
                             std::regex::ECMAScript | std::regex::icase);
    const std::string alphabet = "Cc:\\\\MPORB.USTmpcorb.ustx\0\n\r"s;
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 48);
    const std::string seeds[] = {"C:\\", "CUSTOM.ORB", "MPCORB.CUSTOM", "c:\\x"};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t n = length(rng);
        while (bytes.size() < n) {
            if (pick(rng) % 5 == 0) {
                bytes += seeds[pick(rng) % 4];
            } else {
                bytes.push_back(alphabet[pick(rng)]);
            }
        }
        Runs expected;
        for (std::sregex_iterator it(bytes.begin(), bytes.end(), pattern), end; it != end; ++it) {
            expected.push_back(it->str());
        }
        ASSERT_EQ(scan_custom_orb_runs(bytes), expected) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace larkspan::tycho
