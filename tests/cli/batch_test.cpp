// The batch road of the command line, run as a user runs it: the built
// executable in its own folder, against a loopback orbit service.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/orbit_files.hpp"
#include "support/loopback_server.hpp"
#include "support/raw_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/json_text.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using Json = text::Json;

std::string rec(const std::string& key, const std::string& version = "v1") { return test::record_line(key, version); }

const std::string HEADER = "# orbfeed current orbits\n";
const std::string CURRENT = HEADER + rec("C4ccccc") + "\n" + rec("A1aaaaa", "v2") + "\n" + rec("P2bbbbb") + "\n";
const std::string PLAIN = "Aktuell: 3 | CUSTOM.ORB: 0 | neu: 3 | aktualisierbar: 0 | veraltet: 0\n";

long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve("/CUSTOM.ORB", CURRENT, test::http_date(now_seconds()));
        server.start();
        exe = test::install_larkspan(dir / "app");
    }
    test::ProgramResult run(const std::vector<std::string>& args) {
        return test::run_program(exe, args, {{"LARKSPAN_ORBIT_SERVICE", server.base_url()}}, dir.path());
    }
    fs::path settings() const { return dir / "app" / "settings.json"; }
    // A local file with A1 changed, P2 unchanged, Z9 stale.
    void write_local() {
        write_file(orb, "# mine\r\n" + rec("Z9zzzzz") + "\r\n" + rec("A1aaaaa", "v1") + "\r\n" + rec("P2bbbbb") + "\r\n");
    }

    test::TempDir dir;
    test::LoopbackServer server;
    fs::path exe;
    fs::path orb = dir / "tycho" / "CUSTOM.ORB";
};

TEST_F(Batch, StatusDownloadAndListPrintTheSameAndWriteNothing) {
    for (const char* flag : {"--status", "--download", "--list"}) {
        const auto r = run({flag, "--custom-orb", orb.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, PLAIN);
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(orb));
    EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(Batch, ApplyAllCreatesTheFileAndStoresAnAbsolutePath) {
    const auto r = run({"--download", "--custom-orb", "tycho/new/CUSTOM.ORB", "--apply", "ALL", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path created = dir / "tycho" / "new" / "CUSTOM.ORB";
    EXPECT_EQ(read_file(created), HEADER + rec("A1aaaaa", "v2") + "\n" + rec("C4ccccc") + "\n" + rec("P2bbbbb") + "\n");
    EXPECT_EQ(r.out, R"({
  "source_status": "orbfeed-Datei ist 0 Minuten alt und damit aktuell",
  "current_neocp_pccp": 3,
  "custom_orb": 0,
  "new": [
    "A1aaaaa",
    "C4ccccc",
    "P2bbbbb"
  ],
  "changed": [],
  "stale": [],
  "applied": 3
}
)");
    const Json s = Json::parse(read_file(settings()));
    EXPECT_EQ(s["custom_orb"], created.string());
    EXPECT_EQ(s["source_url"], server.base_url() + "CUSTOM.ORB");
    EXPECT_TRUE(s["last_orbit_refresh_utc"].get<std::string>().ends_with("+00:00"));

    // From another folder, the stored path means the same file: nothing new.
    const auto again = test::run_program(exe, {"--status"}, {{"LARKSPAN_ORBIT_SERVICE", server.base_url()}}, "/");
    EXPECT_EQ(again.out, "Aktuell: 3 | CUSTOM.ORB: 3 | neu: 0 | aktualisierbar: 0 | veraltet: 0\n");
}

TEST_F(Batch, RetentionDecidesAboutStaleRecords) {
    for (const bool retain : {true, false}) {
        write_local();
        write_file(settings(), std::string("{\"retain_obsolete\": ") + (retain ? "true" : "false") + "}");
        const auto r = run({"--list", "--custom-orb", orb.string(), "--apply", "all", "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Json out = Json::parse(r.out);
        EXPECT_EQ(out["changed"], Json::array({"A1aaaaa"}));
        EXPECT_EQ(out["stale"], Json::array({"Z9zzzzz"}));
        EXPECT_EQ(out["applied"], 3);  // unchanged records count too
        EXPECT_EQ(out.contains("automatically_removed"), !retain);
        if (!retain) {
            EXPECT_EQ(out["automatically_removed"], 1);
        }
        const std::string expected_records = rec("A1aaaaa", "v2") + "\n" + rec("C4ccccc") + "\n" + rec("P2bbbbb") + "\n";
        EXPECT_EQ(read_file(orb), "# mine\n" + expected_records + (retain ? rec("Z9zzzzz") + "\n" : ""));
    }
}

TEST_F(Batch, ApplyAndRemoveTogether) {
    write_local();
    write_file(dir / "pick.txt", "\xEF\xBB\xBF" "C4ccccc\n\n  C4ccccc  \n");
    const auto r = run({"--status", "--custom-orb", orb.string(), "--apply", (dir / "pick.txt").string(),
                        "--remove-stale", "all", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json out = Json::parse(r.out);
    EXPECT_EQ(out["applied"], 2);  // named twice, counted twice
    EXPECT_EQ(out["removed"], 1);
    EXPECT_EQ(read_file(orb), "# mine\n" + rec("A1aaaaa", "v1") + "\n" + rec("C4ccccc") + "\n" + rec("P2bbbbb") + "\n");
}

TEST_F(Batch, RemoveStaleAloneLeavesSettingsAlone) {
    write_local();
    const auto r = run({"--download", "--custom-orb", orb.string(), "--remove-stale", "Z9zzzzz"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Aktuell: 3 | CUSTOM.ORB: 3 | neu: 1 | aktualisierbar: 1 | veraltet: 1\n");
    EXPECT_EQ(read_file(orb).find("Z9zzzzz"), std::string::npos);
    EXPECT_FALSE(fs::exists(settings()));
}

TEST_F(Batch, ErrorsWriteNothing) {
    write_local();
    const std::string before = read_file(orb);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--download", "--custom-orb", orb.string(), "--apply", "X1xxxxx"},
         "Fehler: Nicht in der passenden Orbitliste gefunden: X1xxxxx\n"},
        // A refused stale selection stops the apply in the same call as well.
        {{"--download", "--custom-orb", orb.string(), "--apply", "all", "--remove-stale", "A1aaaaa"},
         "Fehler: Nicht in der passenden Orbitliste gefunden: A1aaaaa\n"},
        {{"--download", "--apply", "all"}, "Fehler: --custom-orb ist für --apply erforderlich.\n"},
        {{"--download", "--remove-stale", "all"}, "Fehler: --custom-orb ist für --remove-stale erforderlich.\n"},
        {{"--download", "--custom-orb", orb.string(), "--apply", "all", "--source-url", server.base_url() + "gone/CUSTOM.ORB"},
         "Fehler: Download der aktuellen Bahnen fehlgeschlagen: Not Found\n"},
    };
    for (const auto& c : cases) {
        const auto r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(orb), before);
        EXPECT_FALSE(fs::exists(settings()));
    }
}

// A service whose answer is cut short or framed wrongly: nothing of it reaches CUSTOM.ORB.
TEST_F(Batch, BrokenDownloadsWriteNothing) {
    write_local();
    const std::string before = read_file(orb);
    const std::string body = CURRENT;
    const auto reply = [&](const std::string& length) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + length + "Connection: close\r\n\r\n" + body;
    };
    const std::pair<std::string, std::string> cases[] = {
        {reply("Content-Length: 18446744073709551616\r\n"), "Antwort größer als 512 MiB; Download abgebrochen."},
        {reply("Content-Length: " + std::string(40, '1') + "\r\n"), "Antwort größer als 512 MiB; Download abgebrochen."},
        {reply("Content-Length: -1\r\n"), "Ungültige Content-Length in der Antwort"},
        {reply("Content-Length: 5\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"),
         "Widersprüchliche Content-Length in der Antwort (5 und " + std::to_string(body.size()) + ")"},
        {reply("Content-Length: " + std::to_string(body.size() + 100) + "\r\n"),
         "Verbindung vor dem Ende der Daten abgebrochen (" + std::to_string(body.size()) + " von " +
             std::to_string(body.size() + 100) + " Bytes)"},
    };
    for (const auto& [answer, reason] : cases) {
        SCOPED_TRACE(reason);
        test::RawServer broken(answer);
        const auto r = test::run_program(exe, {"--download", "--custom-orb", orb.string(), "--apply", "all"},
                                         {{"LARKSPAN_ORBIT_SERVICE", broken.base_url()}}, dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Fehler: Download der aktuellen Bahnen fehlgeschlagen: " + reason + "\n");
        EXPECT_EQ(read_file(orb), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(orb.parent_path()), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::exists(settings()));
    }
}

TEST_F(Batch, LocalFileWithoutRecordsIsAnEmptyCatalogue) {
    // What removing every stale record leaves behind, and a 0-byte file: later runs go on.
    const std::pair<std::string, std::string> cases[] = {{"# mine\n", "# mine\n"}, {"", HEADER}};
    for (const auto& [content, header] : cases) {
        write_file(orb, content);
        const auto status = run({"--status", "--custom-orb", orb.string()});
        EXPECT_EQ(status.status, 0) << status.err;
        EXPECT_EQ(status.out, PLAIN);
        const auto apply = run({"--download", "--custom-orb", orb.string(), "--apply", "all"});
        EXPECT_EQ(apply.status, 0) << apply.err;
        EXPECT_EQ(read_file(orb), header + rec("A1aaaaa", "v2") + "\n" + rec("C4ccccc") + "\n" + rec("P2bbbbb") + "\n");
    }
}

TEST_F(Batch, WindowWithoutDisplayEndsWithOneErrorLine) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows always has a desktop to open the window on";
#endif
    const auto r = test::run_program(exe, {"--custom-orb", orb.string()},
                                     {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Fehler: ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(Batch, RefusedDownloadSaysWhy) {
    test::LoopbackServer stale;
    stale.serve("/CUSTOM.ORB", CURRENT, test::http_date(now_seconds() - 7200));
    stale.serve("/status.json", R"({"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": true,
        "checked_utc": "2020-01-01T00:00:00Z", "poll_interval_seconds": 300})");
    stale.start();
    const auto r = test::run_program(exe, {"--status", "--custom-orb", orb.string(), "--apply", "all"},
                                     {{"LARKSPAN_ORBIT_SERVICE", stale.base_url()}});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("Fehler: Die Online-Orbitdatei wird noch nicht verwendet: die letzte MPC-Prüfung ist "))
        << r.err;
    EXPECT_TRUE(r.err.ends_with(" Minuten alt. Es erfolgt ausdrücklich kein Zugriff auf ein lokales orbfeed.\n"));
    EXPECT_FALSE(fs::exists(orb));
}

TEST_F(Batch, BrokenSettingsGiveDefaultsAndSurviveAsBackup) {
    write_file(settings(), "{\"custom_orb\": oops");
    const auto r = run({"--status", "--custom-orb", orb.string(), "--apply", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "app" / "settings.json.bak"), "{\"custom_orb\": oops");
    EXPECT_EQ(Json::parse(read_file(settings()))["custom_orb"], orb.string());
}

TEST_F(Batch, OrbitFileBehindASymbolicLink) {
#ifdef _WIN32
    GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
    write_local();
    fs::create_symlink(orb, dir / "link.orb");
    const auto r = run({"--status", "--custom-orb", (dir / "link.orb").string(), "--apply", "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.orb"));
    EXPECT_NE(read_file(orb).find(rec("C4ccccc")), std::string::npos);
}

}  // namespace
}  // namespace larkspan
