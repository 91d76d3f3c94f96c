#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.hpp"

namespace larkspan {
namespace {

struct Parsed {
    ParseOutcome outcome;
    std::string out, err;
};

Parsed parse(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    Parsed p{parse_command_line(args, out, err), "", ""};
    p.out = out.str();
    p.err = err.str();
    return p;
}

TEST(CommandLine, PrefixesEqualsLastWinsAndEmptyValues) {
    const auto p = parse({"--cust", "/a.orb", "--custom-orb=/b.orb", "--app=all", "--rem", "", "--schedule-t", "HOURLY",
                          "--schedule-m=3", "--envelope-c", "0.5", "--js", "--dow"});
    ASSERT_FALSE(p.outcome.exit_status) << p.err;
    const Options& o = p.outcome.options;
    EXPECT_EQ(o.custom_orb, "/b.orb");
    EXPECT_EQ(o.apply, "all");
    EXPECT_FALSE(o.remove_stale);  // an empty value counts as absent
    EXPECT_EQ(o.schedule_type, "HOURLY");
    EXPECT_EQ(o.schedule_modifier, 3);
    EXPECT_DOUBLE_EQ(o.envelope_cadence, 0.5);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.download);
    EXPECT_FALSE(o.status);
}

TEST(CommandLine, EmptyValueAfterEqualsIsAbsentAndTakesNothing) {
    const auto a = parse({"--download", "--apply="});
    ASSERT_FALSE(a.outcome.exit_status) << a.err;
    EXPECT_TRUE(a.outcome.options.download);
    EXPECT_FALSE(a.outcome.options.apply);
    // The empty value must not swallow the next argument.
    const auto b = parse({"--apply=", "--download", "--envelope-json-out=", "--envelope", "--cust=", "--json"});
    ASSERT_FALSE(b.outcome.exit_status) << b.err;
    const Options& o = b.outcome.options;
    EXPECT_TRUE(o.download && o.envelope && o.json);
    EXPECT_FALSE(o.apply || o.envelope_json_out || o.custom_orb);
    // The last occurrence counts, empty or not.
    const auto c = parse({"--apply=all", "--apply="});
    ASSERT_FALSE(c.outcome.exit_status) << c.err;
    EXPECT_FALSE(c.outcome.options.apply);
}

TEST(CommandLine, VersionPrintsNameAndNumber) {
    for (const char* arg : {"--version", "--vers"}) {
        const auto p = parse({"--status", arg});
        EXPECT_EQ(p.outcome.exit_status, 0) << arg;
        EXPECT_EQ(p.out, "Larkspan 1.1.0\n");
        EXPECT_TRUE(p.err.empty()) << p.err;
    }
}

TEST(CommandLine, SyntaxErrorsAreGerman) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "unerwartetes Argument: --bogus"},
        {{"positional", "-x"}, "unerwartete Argumente: positional -x"},
        {{"--apply"}, "Argument --apply: ein Wert ALL_DATEI_OBJEKT erwartet"},
        {{"--source-url", "--sta"}, "Argument --source-url: ein Wert erwartet"},
        {{"--schedule-type", "WEEKLY"}, "Argument --schedule-type: ungültige Wahl: WEEKLY (erlaubt: {DAILY,HOURLY,MINUTE})"},
        {{"--schedule-modifier", "x"}, "Argument --schedule-modifier: ungültiger Wert: x"},
        {{"--envelope-cadence", "fast"}, "Argument --envelope-cadence: ungültiger Wert: fast"},
        {{"--s"}, "mehrdeutige Option: --s passt zu --source-url, --status, --schedule, --schedule-type, "
                  "--schedule-modifier"},
    };
    for (const auto& [args, message] : cases) {
        const auto p = parse(args);
        EXPECT_EQ(p.outcome.exit_status, 2) << args[0];
        const auto at = p.err.find("\nlarkspan: error: ");
        ASSERT_NE(at, std::string::npos) << p.err;
        EXPECT_EQ(p.err.substr(at + 18), message + "\n");
    }
}

TEST(CommandLine, ValuesThatLookLikePrefixesStayValues) {
    // The value of --apply is a designation, even when it looks like an option prefix.
    const auto p = parse({"--apply", "-5", "--source-url", "--sta"});
    EXPECT_EQ(p.outcome.exit_status, 2);  // "--sta" is an option: --source-url lacks its value
    const auto q = parse({"--apply", "-5", "--status"});
    ASSERT_FALSE(q.outcome.exit_status) << q.err;
    EXPECT_EQ(q.outcome.options.apply, "-5");
    EXPECT_TRUE(q.outcome.options.status);
}

TEST(CommandLine, DefaultsWithoutArguments) {
    const auto p = parse({});
    ASSERT_FALSE(p.outcome.exit_status);
    const Options& o = p.outcome.options;
    EXPECT_EQ(o.schedule_type, "DAILY");
    EXPECT_EQ(o.schedule_modifier, 1);
    EXPECT_EQ(o.envelope_time, "now");
    EXPECT_DOUBLE_EQ(o.envelope_cadence, 60.0);
    EXPECT_FALSE(o.custom_orb || o.apply || o.download || o.status || o.list || o.envelope);
}

TEST(CommandLine, SyntaxErrorsEndWithUsageAndStatus2) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"--s"}, {"--apply"}, {"--schedule-type", "WEEKLY"},
                                               {"--schedule-modifier", "x"}, {"--schedule-modifier", "1.5"},
                                               {"--envelope-cadence", "fast"}, {"positional"}, {"-x"}}) {
        const auto p = parse(args);
        EXPECT_EQ(p.outcome.exit_status, 2) << args[0];
        EXPECT_TRUE(p.err.starts_with("usage: larkspan [-h] [--custom-orb CUSTOM_ORB]")) << p.err;
        EXPECT_NE(p.err.find("\nlarkspan: error: "), std::string::npos) << p.err;
        EXPECT_TRUE(p.out.empty());
    }
}

TEST(CommandLine, HelpShowsEverything) {
    const auto p = parse({"--he"});
    ASSERT_EQ(p.outcome.exit_status, 0);
    for (const char* part : {"Aktuelle NEOCP/PCCP-Bahnen in Tycho CUSTOM.ORB integrieren.", "--custom-orb CUSTOM_ORB",
                             "ALL_DATEI_OBJEKT", "--schedule HH:MM", "{DAILY,HOURLY,MINUTE}", "SCHEDULE_MODIFIER",
                             "ENVELOPE_CADENCE", "60.0", "Maschinenlesbare JSON-Ausgabe",
                             "'all', UTF-8-Datei mit Kennungen oder eine einzelne Objektbezeichnung; benötigt --custom-orb"})
        EXPECT_NE(p.out.find(part), std::string::npos) << part;
    for (const char* english : {"Usage", "Options", "OPTIONS"}) EXPECT_EQ(p.out.find(english), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("Aufruf: larkspan [OPTIONEN]"), std::string::npos) << p.out;
    EXPECT_NE(p.out.find("--version"), std::string::npos);
    EXPECT_TRUE(p.err.empty());
}

}  // namespace
}  // namespace larkspan
