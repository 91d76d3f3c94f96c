// The night watch as a user runs it, against the bundled orbit service
// following a script: objects added, changed and removed, 304s, a 500, a
// truncated body, a dropped connection, a garbage orbits.all and a stale file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/orbit_file.hpp"
#include "support/orbit_files.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/json_text.hpp"
#include "tools/sim_process.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

std::string rec(const std::string& key, const std::string& version = "v1") { return test::record_line(key, version); }
std::string orbits(const std::vector<std::string>& lines) { return test::service_orbits(lines); }

constexpr const char* VARIANTS =
    "Object   H     G   Epoch  M         Peri.      Node       Incl.      e          n            a\n"
    "P21Abc  19.2  0.15 K26CC  12.5  110.0  80.0  8.0 0.30 0.29 2.30\n"
    "P21Abc  19.2  0.15 K26CC  12.7  110.2  80.1  8.1 0.31 0.28 2.32\n";

// What a batch apply of `current` leaves of the file `before`.
std::string as_batch(const fs::path& scratch, const std::string& before, const std::string& current) {
    write_file(scratch, before);
    OrbitFile local = read_orbit_file(scratch);
    const OrbitFile now = parse_orbit_text(current);
    atomic_write_orbit_file(scratch, merge_orbits(local, now, now.keys()).file);
    return read_file(scratch);
}

TEST(WatchScript, EventsInOrderAndNothingWrittenByAFailedRound) {
    test::TempDir dir;
    const std::string a = orbits({rec("A1aaaaa"), rec("B2bbbbb"), rec("C3ccccc")});
    const std::string b = orbits({rec("A1aaaaa"), rec("B2bbbbb", "v2"), rec("D4ddddd")});
    const std::string c = orbits({rec("A1aaaaa"), rec("E5eeeee")});
    const auto state = [&](const std::string& name, const std::string& custom, const std::string& variants) {
        write_file(dir / name / "CUSTOM.ORB", custom);
        write_file(dir / name / "orbits.all", variants);
    };
    state("a", a, VARIANTS);
    state("b", b, VARIANTS);
    state("c", c, VARIANTS);
    state("garbage", c, "no orbits here\n");
    state("stale", c, VARIANTS);
    fs::last_write_time(dir / "stale" / "CUSTOM.ORB", fs::file_time_type::clock::now() - std::chrono::hours(3));
    write_file(dir / "stale" / "status.json",
               R"({"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": false})");
    // Round k is served from line k.
    write_file(dir / "script",
               "a\n"
               "a\n"                       // unchanged: 304, no events
               "b\n"                       // C3 gone, B2 changed, D4 new
               "c 500:CUSTOM.ORB\n"        // failed
               "c truncate:CUSTOM.ORB\n"   // failed
               "c drop:orbits.all\n"       // failed
               "garbage\n"                 // failed: no variant orbits
               "stale\n"                   // failed: the file is not fresh
               "c\n");                     // against b: B2 and D4 gone, E5 new
    Sim sim({"--script", (dir / "script").string()});

    const fs::path exe = test::install_larkspan(dir / "app");
    write_file(dir / "app" / "resources" / "ObsCodes.html",
               "<pre>\nCode  Long.   cos      sin    Name\n568 204.5278 0.94171 +0.33725 Maunakea\n</pre>\n");
    const fs::path orb = dir / "tycho" / "CUSTOM.ORB";
    const std::string mine = orbits({rec("Z9zzzzz"), rec("A1aaaaa", "v0")});
    write_file(orb, mine);
    const auto r = test::run_program(exe,
                                     {"--watch", "--json", "--custom-orb", orb.string(), "--apply", "all",
                                      "--envelope-site", "568", "--envelope-propagation", "two-body"},
                                     {{"LARKSPAN_ORBIT_SERVICE", sim.url()},
                                      {"LARKSPAN_WATCH_INTERVAL_SECONDS", "0"},
                                      {"LARKSPAN_WATCH_ROUNDS", "9"}},
                                     dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    std::vector<std::string> seen;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const text::Json e = text::Json::parse(line);
        const std::string kind = e.at("event");
        seen.push_back(kind + " " + (kind == "failed" ? e.at("reason").get<std::string>().substr(0, 40)
                                                      : e.at("designation").get<std::string>()));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "gone C3ccccc", "changed B2bbbbb", "new D4ddddd",
                        "failed Download der aktuellen Bahnen fehlgeschl",
                        "failed Download der aktuellen Bahnen fehlgeschl",
                        "failed Download der Variantenbahnen fehlgeschla",
                        "failed Keine elliptischen Variantenbahnen in de",
                        "failed Die Online-Orbitdatei wird noch nicht ve",
                        "gone B2bbbbb", "gone D4ddddd", "new E5eeeee"}));
    // Each applied round left the file as a batch apply would: the failed
    // rounds wrote nothing in between.
    const fs::path scratch = dir / "scratch" / "CUSTOM.ORB";
    EXPECT_EQ(read_file(orb), as_batch(scratch, as_batch(scratch, as_batch(scratch, mine, a), b), c));
    // And the plan of the last round is in the report pair.
    EXPECT_NE(read_file(dir / "app" / "web" / "bewegung_pa_huelle.json").find("\"P21Abc\""), std::string::npos);
}

}  // namespace
}  // namespace larkspan
