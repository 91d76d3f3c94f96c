#include "app/settings.hpp"

#include <gtest/gtest.h>

#include "source/service_url.hpp"
#include "support/temp_dir.hpp"
#include "text/error.hpp"

namespace larkspan {
namespace {
using test::read_file;
using test::TempDir;
using test::write_file;

TEST(Settings, DefaultsInOrder) {
    const Settings s = default_settings();
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"custom_orb", "source_url", "immediate_update", "last_orbit_refresh_utc",
                                              "task_time", "task_schedule", "task_modifier", "retain_obsolete",
                                              "language"}));
    EXPECT_EQ(s["source_url"], default_source_url());
    EXPECT_EQ(s["task_modifier"], 1);
}

TEST(Settings, StoredKeysReplaceInPlaceAndUnknownKeysFollow) {
    TempDir dir;
    write_file(dir / "settings.json", R"({"orbfeed_root": "C:\\old", "retain_obsolete": false, "custom_orb": "x"})");
    const Settings s = load_settings(dir / "settings.json");
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.items()) keys.push_back(k);
    EXPECT_EQ(keys.front(), "custom_orb");
    EXPECT_EQ(keys.back(), "orbfeed_root");
    EXPECT_EQ(s["custom_orb"], "x");
    EXPECT_EQ(s["retain_obsolete"], false);
}

TEST(Settings, UnreadableDocumentsGiveDefaultsQuietly) {
    TempDir dir;
    EXPECT_EQ(load_settings(dir / "missing.json"), default_settings());
    write_file(dir / "bad.json", "{\"custom_orb\": ");
    EXPECT_EQ(load_settings(dir / "bad.json"), default_settings());
    // A byte-order mark is the user's editor's habit, not a broken file.
    write_file(dir / "bom.json", "\xEF\xBB\xBF{\"custom_orb\": \"C:\\\\Tycho\\\\CUSTOM.ORB\"}");
    EXPECT_EQ(load_settings(dir / "bom.json")["custom_orb"], "C:\\Tycho\\CUSTOM.ORB");
}

TEST(Settings, NonObjectOrBadUtf8IsAnError) {
    TempDir dir;
    write_file(dir / "list.json", "[1, 2]");
    EXPECT_THROW(load_settings(dir / "list.json"), Error);
    write_file(dir / "bytes.json", "{\"a\": \"\xFF\"}");
    EXPECT_THROW(load_settings(dir / "bytes.json"), Error);
}

TEST(Settings, SaveWritesOurFormatAndKeepsABrokenFileAsBackup) {
    TempDir dir;
    const auto path = dir / "app" / "settings.json";
    write_file(path, "{ broken by hand");
    Settings s = load_settings(path);
    s["custom_orb"] = "/data/Tycho/CUSTOM.ORB";
    save_settings(s, path);
    EXPECT_EQ(read_file(dir / "app" / "settings.json.bak"), "{ broken by hand");
    const std::string written = read_file(path);
    EXPECT_TRUE(written.starts_with("{\n  \"custom_orb\": \"/data/Tycho/CUSTOM.ORB\",\n  \"source_url\": "));
    EXPECT_TRUE(written.ends_with("\n}\n"));

    // A valid file is simply replaced; the backup of the broken one stays as it was.
    s["task_time"] = "06:30";
    save_settings(s, path);
    EXPECT_EQ(read_file(dir / "app" / "settings.json.bak"), "{ broken by hand");
    EXPECT_EQ(load_settings(path)["task_time"], "06:30");
}

TEST(Settings, TypedReadsNeverCrash) {
    Settings s = default_settings();
    s["custom_orb"] = nullptr;
    EXPECT_EQ(setting_text(s, "custom_orb"), "");
    s["custom_orb"] = 42;
    EXPECT_THROW(setting_text(s, "custom_orb"), Error);
    struct Case {
        text::Json value;
        bool truth;
    } flags[] = {{false, false}, {nullptr, false}, {0, false}, {0.0, false}, {"", false},
                 {true, true},   {1, true},        {"no", true}, {text::Json::array({0}), true}};
    for (const auto& c : flags) {
        s["retain_obsolete"] = c.value;
        EXPECT_EQ(setting_flag(s, "retain_obsolete", true), c.truth) << c.value.dump();
    }
    s.erase("retain_obsolete");
    EXPECT_TRUE(setting_flag(s, "retain_obsolete", true));
}

TEST(Settings, UiLanguage) {
    struct Case {
        std::optional<unsigned> langid;
        std::string locale, language;
    } cases[] = {
        {0x0407, "", "de"},         {0x0807, "en_US.UTF-8", "de"},  // any German region
        {0x0409, "de_DE", "en"},    {0x0C09, "", "en"},
        {0x040C, "de_AT.UTF-8", "de"}, {0x040C, "fr_FR", "en"}, {std::nullopt, "", "en"},
        {std::nullopt, "DE_ch", "de"}, {std::nullopt, "C.UTF-8", "en"}, {std::nullopt, "German_Germany.1252", "en"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_language_from(c.langid, c.locale), c.language) << c.locale;
}

}  // namespace
}  // namespace larkspan
