#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace {

// How the Microsoft C runtime splits a command line (arguments after the
// program name), written independently of the quoting code.
std::vector<std::string> parse_like_crt(std::string_view line) {
    std::vector<std::string> args;
    std::string current;
    bool in_arg = false;
    bool quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (in_arg) args.push_back(current);
            current.clear();
            in_arg = false;
            ++i;
            continue;
        }
        in_arg = true;
        if (c == '\\') {
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1) current += '"', ++i;
            } else {
                current.append(n, '\\');
            }
        } else if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                current += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            current += c;
            ++i;
        }
    }
    if (in_arg) args.push_back(current);
    return args;
}

TEST(WindowsQuoting, QuotesOnlyWhatNeedsItAndReadsBackUnchanged) {
    struct Case {
        std::string arg, quoted;
    };
    const std::vector<Case> cases{
        {"/Create", "/Create"},
        {R"(C:\Tycho\CUSTOM.ORB)", R"(C:\Tycho\CUSTOM.ORB)"},  // backslashes before no quote stay single
        {"", R"("")"},
        {"Larkspan - CUSTOM.ORB aktualisieren", R"("Larkspan - CUSTOM.ORB aktualisieren")"},
        {"tab\there", "\"tab\there\""},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\Tycho Tracker\)", R"("C:\Tycho Tracker\\")"},  // trailing backslash before the closing quote
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(a\\b c)", R"("a\\b c")"},
        {R"(\\server\share dir\\)", R"("\\server\share dir\\\\")"},
        {R"("C:\Program Files\Larkspan\larkspan.exe" --custom-orb "D:\Orbits\CUSTOM.ORB" --download)",
         R"("\"C:\Program Files\Larkspan\larkspan.exe\" --custom-orb \"D:\Orbits\CUSTOM.ORB\" --download")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(quote_windows_argument(c.arg), c.quoted);
        EXPECT_EQ(parse_like_crt(quote_windows_argument(c.arg)), std::vector<std::string>{c.arg});
    }
}

TEST(WindowsQuoting, CommandLineKeepsEveryArgumentWhole) {
    const std::vector<std::string> args{"/TN", "a b", "", "x\\", "\"q\"", "end"};
    const std::string line = windows_command_line(args);
    EXPECT_EQ(line, R"(/TN "a b" "" x\ "\"q\"" end)");
    EXPECT_EQ(parse_like_crt(line), args);
}

#ifndef _WIN32
TEST(RunProcess, FindsProgramThroughPathAndCapturesBothStreams) {
    const auto result = run_process({"sh", "-c", R"(printf '%s|' "$@"; printf 'to err' >&2; exit 7)", "sh", "a b",
                                     "c\"d", "", "e\\"});
    EXPECT_EQ(result.out, "a b|c\"d||e\\|");
    EXPECT_EQ(result.err, "to err");
    EXPECT_EQ(result.exit_status, 7);
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotBlock) {
    const auto result =
        run_process({"sh", "-c", "yes out | head -c 400000; yes err | head -c 300000 >&2; yes out | head -c 100"});
    EXPECT_EQ(result.out.size(), 400100u);
    EXPECT_EQ(result.err.size(), 300000u);
    EXPECT_EQ(result.exit_status, 0);
}

TEST(RunProcess, StandardInputIsEmpty) {
    const auto result = run_process({"cat"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.exit_status, 0);
}

TEST(RunProcess, ProgramThatCannotStartGivesTheSystemMessage) {
    try {
        run_process({"larkspan-no-such-program"});
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "larkspan-no-such-program konnte nicht gestartet werden: No such file or directory");
    }
}

TEST(RunProcess, AProgramBeyondItsTimeLimitIsEndedWithAClearMessage) {
    ProcessOptions limited;
    limited.time_limit_seconds = 1;
    try {
        run_process({"sh", "-c", "exec sleep 60"}, limited);
        FAIL() << "expected an error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "sh hat sich nach 1 s nicht beendet und wurde abgebrochen.");
    }
    // One that ends in time is not touched, also when it closes its output first.
    const auto done = run_process({"sh", "-c", "echo out; exec 1>&- 2>&-; sleep 0.2; exit 3"}, limited);
    EXPECT_EQ(done.out, "out\n");
    EXPECT_EQ(done.exit_status, 3);
}

TEST(ConsoleOutput, DecodesUtf8WithReplacement) {
    EXPECT_EQ(decode_console_output("N\xc3\xa4" "chste"), "N\xc3\xa4" "chste");
    EXPECT_EQ(decode_console_output("a\xff" "b\xc3"), "a\xef\xbf\xbd" "b\xef\xbf\xbd");
}
#endif

}  // namespace
}  // namespace larkspan::platform
