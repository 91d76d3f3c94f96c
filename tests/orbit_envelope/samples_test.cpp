#include <gtest/gtest.h>

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "orbit_envelope/envelope/samples.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::orbit_envelope {
namespace {

std::string message_of(auto&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(PackedEpoch, DecodesTheFourCenturiesAndLetterDigits) {
    const struct {
        const char* packed;
        double jd;
    } cases[] = {{"K2481", 2460523.5}, {"K24AB", 2460594.5}, {"J9611", 2450083.5},
                 {"K00C1", 2451879.5}, {"I0011", 2378496.5}, {"L0011", 2488069.5},
                 {"K24CV", 2460675.5}};
    for (const auto& c : cases) EXPECT_EQ(packed_epoch_to_jd(c.packed), c.jd) << c.packed;
}

TEST(PackedEpoch, RefusesWhatIsNoDate) {
    for (const char* v : {"M2481", "K248", "K24811", "", "k2481"}) {
        EXPECT_EQ(message_of([&] { packed_epoch_to_jd(v); }), std::string("Ungültiges MPC-Epoche-Feld: '") + v + "'");
        EXPECT_FALSE(try_packed_epoch_to_jd(v)) << v;
    }
    // Month 0, month 13, 30 February, lower-case month, a year that is not
    // two digits, 29 February outside a leap year, a letter outside ASCII.
    for (const char* v : {"Kü481", "K2401", "K24D1", "K242U", "K24a1", "K2a81", "K2-11", "K232T", "K2480"}) {
        EXPECT_THROW(packed_epoch_to_jd(v), Error) << v;
        EXPECT_FALSE(try_packed_epoch_to_jd(v)) << v;
    }
    EXPECT_EQ(packed_epoch_to_jd("K242T"), 2460369.5);  // 2024 is a leap year
}

TEST(TimeText, IsoFormsGiveTheirJulianDate) {
    const struct {
        const char* text;
        double jd;
    } cases[] = {
        {"2000-01-01T12:00:00Z", 2451545.0},
        {"2000-01-01 12:00:00", 2451545.0},
        {"2000-01-01T14:00:00+02:00", 2451545.0},
        {"2000-01-01T06:30:00-05:30", 2451545.0},
        {"2000-01-01T12:00:00+00:00", 2451545.0},
        {"2000-01-01T12:00:00.000000Z", 2451545.0},
        {"2000-01-01T12:00Z", 2451545.0},
        {"2000-01-01T12", 2451545.0},
        {"2000-01-01", 2451544.5},
        {"1970-01-01T00:00:00", 2440587.5},
        {"2000-01-01T12:00:00.5", (946728000.5 / 86400) + 2440587.5},
        {"2000-01-01T12:00:00,25+0100", (946724400.25 / 86400) + 2440587.5},
        {"2000-01-01T12:00:00.1234567", (946728000.123456 / 86400) + 2440587.5},
    };
    for (const auto& c : cases) EXPECT_EQ(iso_to_jd(c.text), c.jd) << c.text;
}

TEST(TimeText, RefusesAnythingElseNamingTheText) {
    for (const char* t : {"Now", "now", "", "2000-13-01", "2000-02-30", "1999-02-29", "2000-01-01T24:00:00",
                          "2000-01-01T12:60", "2000-01-01T12:00:61", "12:00:00", "2000-1-1", "2000-01-01T",
                          "2000-01-01T12:00:00+2", "2000-01-01T12:00:00+24:00", "2000-01-01T12:00:00.",
                          "2000-01-01x12:00", "2000-01-01T12:00:00 ", "0000-01-01", "2000-01-01Z"}) {
        EXPECT_EQ(message_of([&] { iso_to_jd(t); }), std::string("Ungültiger ISO-8601-Zeitpunkt: '") + t + "'");
    }
}

TEST(TimeText, JulianDatesPrintToTheNearestSecond) {
    EXPECT_EQ(jd_to_text(2440587.5), "1970-01-01 00:00:00 UTC");
    EXPECT_EQ(jd_to_text(2451545.0), "2000-01-01 12:00:00 UTC");
    // A JD near the present holds about 40 microseconds; entered instants
    // still print as entered.
    EXPECT_EQ(jd_to_text(iso_to_jd("2026-08-18T22:00:00Z")), "2026-08-18 22:00:00 UTC");
    for (long long s = 1700000000; s < 1700000000 + 400LL * 86400; s += 86400 / 7 + 13) {
        const auto instant = platform::Instant(std::chrono::seconds(s));
        const auto civil = platform::utc_from_unix(s);
        char expected[40];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d UTC", civil.year, civil.month,
                      civil.day, civil.hour, civil.minute, civil.second);
        ASSERT_EQ(jd_to_text(datetime_to_jd(instant)), expected);
    }
    EXPECT_EQ(jd_to_text(iso_to_jd("2026-08-18T21:59:59.6Z")), "2026-08-18 22:00:00 UTC");
    EXPECT_THROW(jd_to_text(NAN), Error);
    EXPECT_THROW(jd_to_text(1e12), Error);
}

TEST(TimeText, InstantsKeepTheirFraction) {
    const auto instant = platform::Instant(std::chrono::seconds(946728000) + std::chrono::microseconds(250000));
    EXPECT_EQ(datetime_to_jd(instant), 946728000.25 / 86400 + 2440587.5);
}

// Heading, usable lines and every kind of line the reader drops.
constexpr const char* FIXTURE =
    "\xEF\xBB\xBF"
    "Object H G Epoch M Peri Node Incl e n a Ref\r\n"
    "P21abcd 19.2 0.15 K2481 10.5 20.25 30.125 5.0 0.25 0.5 1.5 extra fields\r\n"
    "P21abcd 19.25 - K2481 11.5 21.25 31.125 6.0 0.26 0 1.6\r\n"
    "\r\n"
    "C2\xE3\x80\x80 nan\t0.3 K24AB 1e1 2E+1 .5 5. 0.5 0.1 2.0\r\n"
    "P21e1 19.2 0.15 K2481 10 20 30 5 1 0.5 1.5\r\n"
    "P21e12 19.2 0.15 K2481 10 20 30 5 1.2 0.5 1.5\r\n"
    "P21a0 19.2 0.15 K2481 10 20 30 5 0.5 0.5 0\r\n"
    "P21nneg 19.2 0.15 K2481 10 20 30 5 0.5 -0.1 1.5\r\n"
    "P21ten 19.2 0.15 K2481 10 20 30 5 0.5 0.5\r\n"
    "P21ep 19.2 0.15 K242U 10 20 30 5 0.5 0.5 1.5\r\n"
    "P21ep2 19.2 0.15 k2481 10 20 30 5 0.5 0.5 1.5\r\n"
    "P21num 19.2 0.15 K2481 10 x 30 5 0.5 0.5 1.5\r\n"
    "P21num2 19.2 0.15 K2481 10 nan(1) 30 5 0.5 0.5 1.5\r\n"
    "P21num3 19.2 0.15 K2481 10 1_0 30 5 0.5 0.5 1.5\r\n"
    "P21enan 19.2 0.15 K2481 10 20 30 5 NaN 0.5 1.5\r\n"
    "P21nan 19.2 0.15 K2481 -NaN +inf Infinity 5 0.5 0.5 1.5\r\n"
    "Object 19.2 0.15 K2481 10 20 30 5 0.5 0.5 1.5\r\n"
    "P21big 19.2 0.15 K2481 1e999 1e-999 30 5 0.5 0.5 1.5";

TEST(ParseSamples, KeepsUsableEllipticLinesInFileOrder) {
    std::size_t lines = 0;
    const auto samples = parse_samples(FIXTURE, lines);
    EXPECT_EQ(lines, 19u);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[0], (SampleOrbit{"P21abcd", "K2481", 10.5, 20.25, 30.125, 5.0, 0.25, 0.5, 1.5, 19.2, 0.15}));
    // H and G where they are finite numbers: "-" and "nan" are none.
    EXPECT_EQ(samples[1], (SampleOrbit{"P21abcd", "K2481", 11.5, 21.25, 31.125, 6.0, 0.26, 0.0, 1.6, 19.25, std::nullopt}));
    // An ideographic space separates fields like any white space.
    EXPECT_EQ(samples[2], (SampleOrbit{"C2", "K24AB", 10, 20, 0.5, 5, 0.5, 0.1, 2.0, std::nullopt, 0.3}));
    EXPECT_EQ(samples[3].designation, "P21nan");
    EXPECT_TRUE(std::isnan(samples[3].mean_anomaly));
    EXPECT_EQ(samples[3].arg_peri, INFINITY);
    EXPECT_EQ(samples[3].node, INFINITY);
    EXPECT_EQ(samples[4].mean_anomaly, INFINITY);
    EXPECT_EQ(samples[4].arg_peri, 0.0);
}

TEST(ParseSamples, AByteOrderMarkIsNoPartOfTheFirstDesignation) {
    const auto samples = parse_samples("\xEF\xBB\xBFP21abcd 19.2 0.15 K2481 10.5 20.25 30.125 5.0 0.25 0.5 1.5\n");
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].designation, "P21abcd");
}

TEST(ParseSamples, NumbersReadToTheNearestDouble) {
    // Every kind of decimal the files hold, and some they do not, against
    // the library's correctly rounded reading.
    std::vector<std::string> numbers = {"0", "0.0", "5.", ".5", "341.44704", "0.1234567", "0.29", "2.1234567",
                                        "999999999999999", "9999999999999999", "0.000000000000001",
                                        "123456789.123456", "1.7976931348623157e308", "4.9e-324", "2.5E-3",
                                        "00000000000000000001.5"};
    std::uint64_t x = 88172645463325252ULL;
    for (int i = 0; i < 3000; ++i) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        std::string digits = std::to_string(x % 10000000000000000ULL);
        digits = digits.substr(0, 1 + x % digits.size());
        const std::size_t point = (x >> 20) % (digits.size() + 1);
        numbers.push_back(digits.substr(0, point) + "." + digits.substr(point));
    }
    for (const auto& number : numbers) {
        const std::string line = "P21 19.2 0.15 K2481 " + number + " 20 30 5 0.25 0.5 1.5";
        double expected = 0;
        std::from_chars(number.data(), number.data() + number.size(), expected);
        const auto samples = parse_samples(line);
        ASSERT_EQ(samples.size(), 1u) << number;
        ASSERT_EQ(samples[0].mean_anomaly, expected) << number;
        const auto negative = parse_samples("P21 19.2 0.15 K2481 -" + number + " 20 30 5 0.25 0.5 1.5");
        ASSERT_EQ(negative[0].mean_anomaly, -expected) << number;
    }
}

TEST(DecodeText, SkipsTheByteOrderMarkAndReplacesWhatIsNoUtf8) {
    EXPECT_EQ(decode_text("\xEF\xBB\xBFObject\n"), "Object\n");
    EXPECT_EQ(decode_text("plain ascii text, longer than eight bytes"), "plain ascii text, longer than eight bytes");
    EXPECT_EQ(decode_text("P21\xFF\xC3\xA9x"), "P21\xEF\xBF\xBD\xC3\xA9x");
    EXPECT_EQ(decode_text(""), "");
}

TEST(ParseSamples, FailsWithoutAnyUsableLine) {
    const std::string expected = "Keine elliptischen Variantenbahnen in der Datei gefunden.";
    for (const char* text : {"", "Object H G Epoch M Peri Node Incl e n a\n", "\n\n",
                             "P21e1 19.2 0.15 K2481 10 20 30 5 1 0.5 1.5\n"}) {
        EXPECT_EQ(message_of([&] { parse_samples(text); }), expected) << text;
    }
}

TEST(ParseSamples, CutsLinesAtEveryLineBreakAsTheTextReaderDoes) {
    // Line breaks at every offset of the eight-byte scan, and bytes that only
    // look like one (U+00A0, U+2027, a tab).
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\v", "\f", "\x1C", "\x1D", "\x1E",
                                             "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    std::string text;
    for (std::size_t i = 0; i < 60; ++i) {
        text += "P" + std::string(i % 9, 'x') + " 19.2 0.15 K2481" + (i % 3 ? "\xC2\xA0" : "\t") +
                "10.5 20.25 30.125 5.0 0.25 0.5 1.5" + (i % 5 == 0 ? "\xE2\x80\xA7" : "") + std::string(i % 8, ' ') +
                breaks[i % breaks.size()];
    }
    std::size_t lines = 0;
    const auto samples = parse_samples(text, lines);
    EXPECT_EQ(lines, text::split_lines(text).size());
    EXPECT_EQ(lines, 60u);
    EXPECT_EQ(samples.size(), 48u);  // U+2027 glued to the last number spoils it
    EXPECT_EQ(count_lines(text), 60u);
}

// A file read block by block while it arrives gives the lines, samples and
// tallies of the whole text, whatever the pieces and the block size.
TEST(LineBlocks, BlocksOfWholeLinesReadLikeTheWholeText) {
    const std::vector<std::string> breaks = {"\n", "\r\n", "\r", "\v", "\x1E", "\xC2\x85", "\xE2\x80\xA8"};
    std::string text = "\xEF\xBB\xBF\xEF\xBB\xBFObject H G Epoch M Peri Node Incl e n a\r\n";
    for (std::size_t i = 0; i < 40; ++i) {
        text += "P" + std::to_string(i % 7) + (i % 11 == 3 ? "\xFF\xE2\x80" : "") + " 19.2 0.15 K2481 " +
                std::to_string(10 + i) + " 20.25 30.125 5.0 " + (i % 13 == 4 ? "1" : "0.25") + " 0.5 1.5" +
                (i % 9 == 0 ? "\r\n\r\n" : breaks[i % breaks.size()]);
    }
    text += "P9 19.2 0.15 K2481 1 2 3 4 0.1 0.5 1.5";  // no final line end

    std::vector<SampleOrbit> whole;
    const LineTally expected =
        for_each_sample_tallied(decode_text(text), [&](SampleOrbit&& s) { whole.push_back(std::move(s)); });
    ASSERT_EQ(expected.lines, 47u);
    ASSERT_GT(expected.parabolic, 0u);

    for (const std::size_t block_bytes : {1u, 2u, 40u, 300u, 100000u}) {
        for (const std::size_t piece : {1u, 3u, 64u}) {
            SCOPED_TRACE("block " + std::to_string(block_bytes) + ", piece " + std::to_string(piece));
            std::vector<std::string> blocks;
            const auto emit = [&](std::string&& b) { blocks.push_back(std::move(b)); };
            LineBlocks cutter(block_bytes, [] { return std::string(); });
            for (std::size_t at = 0; at < text.size(); at += piece)
                cutter.add(std::string_view(text).substr(at, piece), emit);
            cutter.finish(emit);
            std::string joined;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                joined += blocks[b];
                if (b + 1 == blocks.size()) continue;
                // Each block ends with a whole line break of the reader.
                ASSERT_TRUE(std::any_of(breaks.begin(), breaks.end(),
                                        [&](const std::string& br) { return blocks[b].ends_with(br); }));
                ASSERT_FALSE(blocks[b].back() == '\r' && blocks[b + 1].front() == '\n');  // a CR LF pair stays whole
            }
            ASSERT_EQ(joined, text);
            if (block_bytes >= text.size()) {
                EXPECT_EQ(blocks.size(), 1u);
            }

            std::vector<SampleOrbit> read;
            LineTally tally;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                const LineTally t = for_each_sample_in_block(blocks[b], b == 0,
                                                             [&](SampleOrbit&& s) { read.push_back(std::move(s)); });
                tally.lines += t.lines;
                tally.parabolic += t.parabolic;
            }
            EXPECT_EQ(tally.lines, expected.lines);
            EXPECT_EQ(tally.parabolic, expected.parabolic);
            EXPECT_EQ(read, whole);
        }
    }
}

// A line longer than the limit ends the reading as soon as it is that long,
// naming its number among the reader's lines; a stream without any line
// break is refused after a few kilobytes, not when it ends.
TEST(LineBlocks, AnOverlongLineIsRefusedAtOnce) {
    const std::string ok(MAX_LINE_BYTES, 'x');
    const struct {
        std::string head;  // the lines before the long one
        std::size_t number;
    } cases[] = {{"", 1}, {"a\n\v" + ok + "\r\n", 4}, {"a\r\n\xC2\x85" "b\xE2\x80\xA9", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        LineBlocks cutter(64, [] { return std::string(); });
        const auto emit = [](std::string&&) {};
        cutter.add(c.head, emit);
        std::size_t added = 0;
        try {
            for (; added < 100; ++added) cutter.add(std::string(1000, 'y'), emit);
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()).find("Zeile " + std::to_string(c.number) + " "), 0u) << e.what();
        }
        EXPECT_EQ(added, MAX_LINE_BYTES / 1000);  // the piece that passed the limit
    }
    // A line of exactly the limit, with every kind of ending, is read.
    for (const char* end : {"\n", "\r\n", "\r", "\v", "\xC2\x85"}) {
        LineBlocks cutter(1, [] { return std::string(); });
        std::string joined;
        const auto emit = [&](std::string&& b) { joined += b; };
        EXPECT_NO_THROW({
            cutter.add(ok, emit);
            cutter.add(end, emit);
            cutter.add(ok, emit);
            cutter.finish(emit);
        });
        EXPECT_EQ(joined, ok + end + ok);
    }
}

TEST(CountLines, AFinalLineEndStartsNoLine) {
    EXPECT_EQ(count_lines(""), 0u);
    EXPECT_EQ(count_lines("a\nb\n"), 2u);
    EXPECT_EQ(count_lines("a\r\nb"), 2u);
    EXPECT_EQ(count_lines("\n"), 1u);
    std::string thousand = "Object\n";
    for (int i = 0; i < 1000; ++i) thousand += "x\n";
    EXPECT_EQ(count_lines(thousand), 1001u);
}

}  // namespace
}  // namespace larkspan::orbit_envelope
