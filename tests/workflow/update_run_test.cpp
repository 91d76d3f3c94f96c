// The update road shared by the command line and the window, driven directly
// against a loopback orbit service and real files.
#include "workflow/update_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/clock.hpp"
#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "support/orbit_files.hpp"
#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;
using Keys = std::vector<std::string>;

std::string rec(const std::string& key, const std::string& version = "v1") { return test::record_line(key, version); }

const std::string CURRENT_HEADER = "# orbfeed current orbits";
const std::string CURRENT =
    CURRENT_HEADER + "\n" + rec("C4ccccc") + "\n" + rec("A1aaaaa", "v2") + "\n" + rec("P2bbbbb") + "\n";
// Against CURRENT: A1 changed, P2 the same, Z9 stale, C4 new. CRLF and an
// unsorted order, as another program may leave the file.
const std::string LOCAL =
    "# mine\r\n" + rec("Z9zzzzz") + "\r\n" + rec("A1aaaaa", "v1") + "\r\n" + rec("P2bbbbb") + "\r\n";

long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The file as the program writes it: header, then records in key order, LF.
std::string written(const std::string& header, const Keys& lines) {
    std::string out = header + "\n";
    for (const auto& line : lines) out += line + "\n";
    return out;
}

Keys keys_in(const fs::path& path) { return read_orbit_file(path).keys(); }

class UpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve("/CUSTOM.ORB", CURRENT, test::http_date(now_seconds()));
        server.start();
    }
    UpdateRun check(const fs::path& path, bool guard = false) {
        return UpdateRun::check(source(), path.empty() ? "" : platform::path_to_utf8(path), {}, fast, guard);
    }
    std::string source() const { return server.base_url() + "CUSTOM.ORB"; }

    test::TempDir dir;
    test::LoopbackServer server;
    DownloadOptions fast{2, ""};
    // A folder name outside ASCII: the path travels as UTF-8 text.
    fs::path orb = dir.path() / fs::path(u8"Tycho Bahnen \u00e4") / "CUSTOM.ORB";
};

TEST_F(UpdateRunTest, CheckComparesTheCurrentOrbitsWithTheLocalFile) {
    struct Case {
        const char* name;
        std::optional<std::string> local;  // bytes at `orb`; nothing: no file
        bool no_path;
        Keys new_keys, changed, stale;
        std::vector<std::string> local_header;
    } cases[] = {
        {"local file", LOCAL, false, {"C4ccccc"}, {"A1aaaaa"}, {"Z9zzzzz"}, {"# mine"}},
        {"no path", LOCAL, true, {"A1aaaaa", "C4ccccc", "P2bbbbb"}, {}, {}, {CURRENT_HEADER}},
        {"path of a missing file", std::nullopt, false, {"A1aaaaa", "C4ccccc", "P2bbbbb"}, {}, {}, {CURRENT_HEADER}},
        {"header lines only", "# mine\n", false, {"A1aaaaa", "C4ccccc", "P2bbbbb"}, {}, {}, {"# mine"}},
        {"empty file", "", false, {"A1aaaaa", "C4ccccc", "P2bbbbb"}, {}, {}, {CURRENT_HEADER}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(orb.parent_path());
        if (c.local) write_file(orb, *c.local);
        const UpdateRun run = check(c.no_path ? fs::path() : orb);
        EXPECT_EQ(run.comparison().new_keys, c.new_keys);
        EXPECT_EQ(run.comparison().changed, c.changed);
        EXPECT_EQ(run.comparison().stale, c.stale);
        EXPECT_EQ(run.current().keys(), (Keys{"A1aaaaa", "C4ccccc", "P2bbbbb"}));
        EXPECT_EQ(run.local().header, c.local_header);
        EXPECT_EQ(run.source_detail(), "orbfeed-Datei ist 0 Minuten alt und damit aktuell");
        EXPECT_EQ(run.orbit_path(), c.no_path ? "" : platform::path_to_utf8(orb));
        // A check only reads.
        if (c.local) {
            EXPECT_EQ(read_file(orb), *c.local);
        } else {
            EXPECT_FALSE(fs::exists(orb.parent_path()));
        }
    }
}

TEST_F(UpdateRunTest, ARefusedDownloadThrowsAndWritesNothing) {
    test::LoopbackServer stale;
    stale.serve("/CUSTOM.ORB", CURRENT, test::http_date(now_seconds() - 7200));
    stale.serve("/status.json", R"({"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": false,
        "checked_utc": "2025-03-01T18:04:11Z", "poll_interval_seconds": 300, "mpc_changed": false,
        "build_in_progress": false})");
    stale.start();
    for (const bool exists : {true, false}) {
        fs::remove_all(orb.parent_path());
        if (exists) write_file(orb, LOCAL);
        try {
            UpdateRun::check(stale.base_url() + "CUSTOM.ORB", platform::path_to_utf8(orb), {}, fast, true);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(),
                         "Die Online-Orbitdatei wird noch nicht verwendet: der letzte MPC-Abruf ist fehlgeschlagen. "
                         "Es erfolgt ausdrücklich kein Zugriff auf ein lokales orbfeed.");
        }
        EXPECT_EQ(fs::exists(orb), exists);
        if (exists) {
            EXPECT_EQ(read_file(orb), LOCAL);
            EXPECT_EQ(std::distance(fs::directory_iterator(orb.parent_path()), fs::directory_iterator()), 1);
        }
    }
}

TEST_F(UpdateRunTest, ApplyMergesTheChosenKeysAndRetentionDecidesAboutStaleRecords) {
    const std::string a1_old = rec("A1aaaaa", "v1"), a1_new = rec("A1aaaaa", "v2");
    const std::string c4 = rec("C4ccccc"), p2 = rec("P2bbbbb"), z9 = rec("Z9zzzzz");
    struct Case {
        const char* name;
        Keys keys;
        text::Json retain;  // null: the setting is absent
        std::size_t applied;
        std::optional<std::size_t> removed_stale;
        Keys lines;
    } cases[] = {
        {"new key, retention absent", {"C4ccccc"}, nullptr, 1, std::nullopt, {a1_old, c4, p2, z9}},
        {"changed key, retention on", {"A1aaaaa"}, true, 1, std::nullopt, {a1_new, p2, z9}},
        {"changed key, retention off", {"A1aaaaa"}, false, 1, 1, {a1_new, p2}},
        {"retention off as 0", {"C4ccccc", "A1aaaaa"}, 0, 2, 1, {a1_new, c4, p2}},
        {"nothing chosen, retention off", {}, false, 0, 1, {a1_old, p2}},
        {"keys not in the current set", {"Z9zzzzz", "X0xxxxx"}, true, 0, std::nullopt, {a1_old, p2, z9}},
        {"unchanged key", {"P2bbbbb"}, true, 1, std::nullopt, {a1_old, p2, z9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(orb.parent_path());
        write_file(orb, LOCAL);
        // A second name for the old file: an in-place write would show through it.
        const fs::path old_link = dir / "old.ORB";
        fs::remove(old_link);
        std::error_code no_links;
        fs::create_hard_link(orb, old_link, no_links);

        Settings settings = default_settings();
        settings["custom_orb"] = "elsewhere";
        settings["orbfeed_root"] = "kept";
        if (c.retain.is_null()) {
            settings.erase("retain_obsolete");
        } else {
            settings["retain_obsolete"] = c.retain;
        }
        Settings expected = settings;

        UpdateRun run = check(orb);
        const auto before = platform::utc_now();
        const UpdateRun::Applied applied = run.apply(c.keys, settings);
        const auto after = platform::utc_now();

        EXPECT_EQ(applied.applied, c.applied);
        EXPECT_EQ(applied.removed_stale, c.removed_stale);
        EXPECT_EQ(read_file(orb), written("# mine", c.lines));
        EXPECT_EQ(keys_in(orb), run.local().keys());
        if (!no_links) {
            EXPECT_EQ(read_file(old_link), LOCAL);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(orb.parent_path()), fs::directory_iterator()), 1);

        // Only the refresh stamp changes, in the settings' ISO form.
        ASSERT_TRUE(settings["last_orbit_refresh_utc"].is_string());
        const std::string stamp = settings["last_orbit_refresh_utc"];
        EXPECT_TRUE(stamp.ends_with("+00:00")) << stamp;
        EXPECT_EQ(stamp.substr(10, 1), "T") << stamp;
        EXPECT_GE(parse_utc(stamp), before);
        EXPECT_LE(parse_utc(stamp), after);
        expected["last_orbit_refresh_utc"] = stamp;
        EXPECT_EQ(settings, expected);
    }
}

TEST_F(UpdateRunTest, ApplyAllIntoAFileNotYetThere) {
    UpdateRun run = check(orb);
    Settings settings = default_settings();
    EXPECT_EQ(run.apply(run.current().keys(), settings).applied, 3u);
    EXPECT_EQ(read_file(orb), CURRENT_HEADER + "\n" + rec("A1aaaaa", "v2") + "\n" + rec("C4ccccc") + "\n" +
                                  rec("P2bbbbb") + "\n");
}

TEST_F(UpdateRunTest, FailedWritesChangeNeitherFileNorSettingsNorTheRun) {
    // No path chosen; and a path below a regular file, which no one can create.
    write_file(dir / "plain", "x");
    struct Case {
        fs::path path;
        std::string message;  // "" when only the failure matters
    } cases[] = {{fs::path(), "Keine Orbitdatei gewählt."}, {dir / "plain" / "CUSTOM.ORB", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        UpdateRun run = check(c.path);
        Settings settings = default_settings();
        const Settings untouched = settings;
        for (const auto& edit : std::vector<std::function<void()>>{
                 [&] { run.apply({"C4ccccc"}, settings); }, [&] { run.remove({"C4ccccc"}); }}) {
            try {
                edit();
                ADD_FAILURE() << "written";
            } catch (const Error& e) {
                if (!c.message.empty()) {
                    EXPECT_EQ(e.what(), c.message);
                }
            }
        }
        EXPECT_EQ(settings, untouched);
        EXPECT_EQ(run.local().size(), 0u);  // the run's catalogue did not follow a failed write
        EXPECT_EQ(read_file(dir / "plain"), "x");
    }
}

TEST_F(UpdateRunTest, RemoveTakesExactlyTheNamedKeys) {
    const std::string a1 = rec("A1aaaaa", "v1"), p2 = rec("P2bbbbb"), z9 = rec("Z9zzzzz");
    struct Case {
        const char* name;
        Keys keys;
        std::size_t removed;
        Keys lines;
    } cases[] = {
        {"stale key", {"Z9zzzzz"}, 1, {a1, p2}},
        {"unknown keys are ignored", {"X0xxxxx", "Z9zzzzz", "C4ccccc"}, 1, {a1, p2}},
        {"named twice, removed once", {"Z9zzzzz", "Z9zzzzz"}, 1, {a1, p2}},
        // Which keys may go is the caller's choice: any local key does.
        {"keys still current", {"P2bbbbb", "A1aaaaa"}, 2, {z9}},
        {"nothing known", {"X0xxxxx"}, 0, {a1, p2, z9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(orb, LOCAL);
        UpdateRun run = check(orb);
        EXPECT_EQ(run.remove(c.keys), c.removed);
        EXPECT_EQ(read_file(orb), written("# mine", c.lines));
        EXPECT_EQ(run.local().keys(), keys_in(orb));
        // Comparing again from the written file tells the same story.
        EXPECT_EQ(check(orb).local().keys(), run.local().keys());
    }
}

TEST_F(UpdateRunTest, LaterEditsStartFromWhatTheEarlierOnesWrote) {
    write_file(orb, LOCAL);
    UpdateRun run = check(orb, true);
    Settings settings = default_settings();
    settings["retain_obsolete"] = true;

    EXPECT_EQ(run.apply({"C4ccccc"}, settings).applied, 1u);
    EXPECT_TRUE(run.still_describes(platform::path_to_utf8(orb)));
    EXPECT_EQ(run.remove({"Z9zzzzz"}), 1u);
    EXPECT_TRUE(run.still_describes(platform::path_to_utf8(orb)));
    EXPECT_EQ(run.apply({"A1aaaaa"}, settings).applied, 1u);
    EXPECT_EQ(read_file(orb), written("# mine", {rec("A1aaaaa", "v2"), rec("C4ccccc"), rec("P2bbbbb")}));
    EXPECT_EQ(run.local().keys(), keys_in(orb));

    // With retention off, stale records already gone are not counted again.
    settings["retain_obsolete"] = false;
    EXPECT_EQ(run.apply({}, settings).removed_stale, 0u);
    EXPECT_EQ(read_file(orb), written("# mine", {rec("A1aaaaa", "v2"), rec("C4ccccc"), rec("P2bbbbb")}));
}

TEST_F(UpdateRunTest, StillDescribesOnlyTheUntouchedFileOfAGuardedCheck) {
    const std::string here = platform::path_to_utf8(orb);
    struct Case {
        const char* name;
        bool exists_at_check;
        bool guard;
        std::function<void()> meanwhile;
        std::string asked;  // "" for the checked path
        bool describes;
    } cases[] = {
        {"untouched", true, true, [] {}, "", true},
        // Without a stamp the run vouches for nothing, not even for a file that stayed away.
        {"unguarded check", true, false, [] {}, "", false},
        {"unguarded check, no file", false, false, [] {}, "", false},
        {"another path with the same bytes", true, true,
         [&] { fs::copy_file(orb, dir / "copy.ORB", fs::copy_options::overwrite_existing); },
         platform::path_to_utf8(dir / "copy.ORB"), false},
        {"record appended", true, true, [&] { write_file(orb, LOCAL + rec("Y8yyyyy") + "\r\n"); }, "", false},
        {"same size and time", true, true,
         [&] {
             const auto time = fs::last_write_time(orb);
             std::string edited = LOCAL;
             edited[2] = 'M';  // "# Mine"
             write_file(orb, edited);
             fs::last_write_time(orb, time);
         },
         "", false},
        {"removed", true, true, [&] { fs::remove(orb); }, "", false},
        {"still missing", false, true, [] {}, "", true},
        {"created since", false, true, [&] { write_file(orb, LOCAL); }, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(orb.parent_path());
        fs::create_directories(orb.parent_path());
        if (c.exists_at_check) write_file(orb, LOCAL);
        const UpdateRun run = check(orb, c.guard);
        c.meanwhile();
        EXPECT_EQ(run.still_describes(c.asked.empty() ? here : c.asked), c.describes);
    }
}

TEST_F(UpdateRunTest, AGuardedRunKeepsTrackOfItsOwnWritesOnly) {
    write_file(orb, LOCAL);
    const std::string here = platform::path_to_utf8(orb);
    UpdateRun run = check(orb, true);
    Settings settings = default_settings();
    run.apply({"C4ccccc"}, settings);
    EXPECT_TRUE(run.still_describes(here));
    write_file(orb, read_file(orb) + rec("Y8yyyyy") + "\n");
    EXPECT_FALSE(run.still_describes(here));
}

}  // namespace
}  // namespace larkspan
