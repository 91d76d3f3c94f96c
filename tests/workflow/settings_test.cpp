#include "workflow/settings.hpp"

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
    EXPECT_EQ(custom_orb(s), "");
    s["custom_orb"] = 42;
    EXPECT_THROW(custom_orb(s), Error);
    struct Case {
        text::Json value;
        bool truth;
    } flags[] = {{false, false}, {nullptr, false}, {0, false}, {0.0, false}, {"", false},
                 {true, true},   {1, true},        {"no", true}, {text::Json::array({0}), true}};
    for (const auto& c : flags) {
        s["retain_obsolete"] = c.value;
        EXPECT_EQ(retain_obsolete(s), c.truth) << c.value.dump();
    }
    s.erase("retain_obsolete");
    EXPECT_TRUE(retain_obsolete(s));
}

// The window reads a slip of type as unset; a document that is no object has nothing set.
TEST(Settings, NamedReadsTakeOnlyTheirType) {
    for (const text::Json& value : {text::Json(""), text::Json(42), text::Json(nullptr), text::Json::array()}) {
        EXPECT_EQ(custom_orb({{"custom_orb", value}}, OnOtherType::empty), "") << value.dump();
    }
    EXPECT_EQ(custom_orb(text::Json("not an object"), OnOtherType::empty), "");
    EXPECT_EQ(custom_orb({{"custom_orb", "/a/CUSTOM.ORB"}}), "/a/CUSTOM.ORB");

    struct LanguageCase {
        text::Json value;
        Language language;
    } languages[] = {{"en", Language::english}, {"de", Language::german}, {"fr", Language::german},
                     {"EN", Language::german},  {1, Language::german},    {nullptr, Language::german}};
    for (const auto& c : languages) EXPECT_EQ(interface_language({{"language", c.value}}), c.language) << c.value.dump();

    struct TaskCase {
        Settings stored;
        TaskSettings task;
    } tasks[] = {
        {Settings::object(), {"08:00", "", 1}},
        {{{"task_time", "21:30"}, {"task_schedule", "HOURLY"}, {"task_modifier", 3}}, {"21:30", "HOURLY", 3}},
        {{{"task_time", 930}, {"task_schedule", 2}, {"task_modifier", 4.0}}, {"08:00", "", 4}},
        {{{"task_modifier", 2.5}}, {"08:00", "", 1}},
        {{{"task_modifier", "7"}}, {"08:00", "", 1}},
    };
    for (const auto& c : tasks) {
        const TaskSettings task = task_settings(c.stored);
        EXPECT_EQ(std::tie(task.time, task.schedule, task.modifier), std::tie(c.task.time, c.task.schedule, c.task.modifier))
            << c.stored.dump();
    }
}

// What the setters write is what settings.json has always held.
TEST(Settings, NamedWritesKeepTheFileFormat) {
    Settings s = Settings::object();
    set_custom_orb(s, "/a/CUSTOM.ORB");
    set_source_url(s, "http://127.0.0.1:9/");
    set_immediate_update(s, true);
    set_retain_obsolete(s, false);
    stamp_orbit_refresh(s, "2026-01-02T03:04:05Z");
    set_interface_language(s, Language::english);
    set_envelope_site(s, "950");
    set_task_settings(s, {"21:30", "HOURLY", 3});
    s["orbfeed_root"] = "old";
    drop_retired_settings(s);
    EXPECT_EQ(s.dump(),
              R"({"custom_orb":"/a/CUSTOM.ORB","source_url":"http://127.0.0.1:9/","immediate_update":true,)"
              R"("retain_obsolete":false,"last_orbit_refresh_utc":"2026-01-02T03:04:05Z","language":"en",)"
              R"("envelope_site":"950","task_time":"21:30","task_schedule":"HOURLY","task_modifier":3})");
    EXPECT_EQ(envelope_site(s), "950");
    EXPECT_EQ(shown_source_url(Settings::object()), default_source_url());
}

// The envelope plan's optics: defaults where absent, the stored numbers, and
// a slip of type named for the command line or read as the default by the window.
TEST(Settings, EnvelopeOptics) {
    EXPECT_EQ(envelope_optics(Settings::object()), orbit_envelope::PlanSettings{});
    Settings s = Settings::object();
    set_envelope_optics(s, {2.5, 40, 60, 45.5, 25, -18, 19.25});
    EXPECT_EQ(s.dump(), R"({"envelope_fwhm_arcsec":2.5,"envelope_stack_minutes":40.0,"envelope_field_arcmin":[60.0,45.5],)"
                        R"("envelope_min_altitude_deg":25.0,"envelope_sun_limit_deg":-18.0,)"
                        R"("envelope_limiting_magnitude":19.25})");
    EXPECT_EQ(envelope_optics(s), (orbit_envelope::PlanSettings{2.5, 40, 60, 45.5, 25, -18, 19.25}));
    // Whole numbers as a hand-edited file holds them.
    EXPECT_EQ(envelope_optics(Settings::parse(R"({"envelope_stack_minutes": 20, "envelope_field_arcmin": [10, 8]})")),
              (orbit_envelope::PlanSettings{3.0, 20, 10, 8, 20, -12}));
    for (const char* stored : {R"({"envelope_fwhm_arcsec": "3"})", R"({"envelope_field_arcmin": "30,20"})",
                               R"({"envelope_field_arcmin": [30]})", R"({"envelope_sun_limit_deg": true})",
                               R"({"envelope_limiting_magnitude": "20"})"}) {
        const Settings slip = Settings::parse(stored);
        EXPECT_THROW(envelope_optics(slip), Error) << stored;
        EXPECT_EQ(envelope_optics(slip, OnOtherType::empty), orbit_envelope::PlanSettings{}) << stored;
    }
}

// The watch reads whatever a hand-edited file holds: whole numbers pulled
// into their range, anything else the default; it never stops the window.
TEST(Settings, WatchSettingsFromAnyFile) {
    struct Case {
        const char* stored;
        int interval, priority;
        bool enabled, sound;
    };
    for (const Case& c : std::initializer_list<Case>{
             {R"({})", 5, 1, false, false},
             {R"({"watch_interval_minutes": 0, "watch_notify_priority": -4})", 1, 0, false, false},
             {R"({"watch_interval_minutes": 500, "watch_notify_priority": 1000})", 120, 100, false, false},
             {R"({"watch_interval_minutes": 7.6, "watch_notify_priority": 39.4})", 8, 39, false, false},
             {R"({"watch_interval_minutes": 1e300, "watch_notify_priority": -1e300})", 120, 0, false, false},
             {R"({"watch_interval_minutes": "10", "watch_notify_priority": null})", 5, 1, false, false},
             // Flags as every flag of the file reads them.
             {R"({"watch_enabled": true, "watch_sound": 1})", 5, 1, true, true},
             {R"({"watch_enabled": "", "watch_sound": 0})", 5, 1, false, false},
         }) {
        const WatchSettings w = watch_settings(Settings::parse(c.stored));
        EXPECT_EQ(w.interval_minutes, c.interval) << c.stored;
        EXPECT_EQ(w.notify_priority, c.priority) << c.stored;
        EXPECT_EQ(w.enabled, c.enabled) << c.stored;
        EXPECT_EQ(w.sound, c.sound) << c.stored;
    }
    Settings s = Settings::object();
    set_watch_settings(s, {.enabled = true, .interval_minutes = 17, .apply = true, .notify_priority = 40, .sound = true});
    const WatchSettings back = watch_settings(s);
    EXPECT_EQ(std::tie(back.enabled, back.interval_minutes, back.apply, back.notify_priority, back.sound),
              std::make_tuple(true, 17, true, 40, true));
}

// A run that goes on whatever settings.json holds: the defaults where it
// cannot be read as settings, and the orbit file it names as far as its
// text goes.
TEST(Settings, LenientReadKeepsTheOrbitFileItNames) {
    TempDir dir;
    const auto path = dir / "settings.json";
    const struct {
        const char* what;
        std::string bytes;
        bool unreadable;
        std::string custom_orb;
    } cases[] = {
        {"settings", R"({"custom_orb": "/t/CUSTOM.ORB", "language": "en"})", false, "/t/CUSTOM.ORB"},
        {"another type", R"({"custom_orb": 5})", false, ""},
        {"a number beyond a double", R"({"custom_orb": "/t/CUSTOM.ORB", "envelope_fwhm_arcsec": 1e999})", true,
         "/t/CUSTOM.ORB"},
        {"the number first", "\xEF\xBB\xBF{\"n\": [1e999], \"custom_orb\": \"/t/CUSTOM.ORB\"}", true, "/t/CUSTOM.ORB"},
        {"a slip after it", R"({"custom_orb": "/t/CUSTOM.ORB", "x": })", true, "/t/CUSTOM.ORB"},
        {"a slip before it", R"({"x": , "custom_orb": "/t/CUSTOM.ORB"})", true, "/t/CUSTOM.ORB"},
        {"a broken string", "{\"x\": \"\xff\", \"custom_orb\": \"/t/\\u00e9\\\"\"}", true, "/t/\xc3\xa9\""},
        {"unterminated", R"({"custom_orb": "/a", "x": "no end)", true, "/a"},
        {"the last of two", R"({"custom_orb": "/a", "custom_orb": "/b", "n": 1e999})", true, "/b"},
        {"not at the top", R"({"inner": {"custom_orb": "/a"}, "list": ["custom_orb", "/b"], "n": 1e999})", true, ""},
        {"not UTF-8 after it", "{\"custom_orb\": \"/t/CUSTOM.ORB\", \"x\": \"\xff\"}", true, "/t/CUSTOM.ORB"},
        {"no object", R"(["custom_orb", "/t/CUSTOM.ORB"])", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path, c.bytes);
        const SettingsRead read = read_settings_leniently(path);
        EXPECT_EQ(read.unreadable, c.unreadable);
        EXPECT_EQ(read.custom_orb, c.custom_orb);
        if (c.unreadable) {
            EXPECT_EQ(read.settings, default_settings());
        }
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(read_settings_leniently(path).unreadable);  // no file: the defaults, nothing to say
    std::filesystem::create_directories(path);
    EXPECT_TRUE(read_settings_leniently(path).unreadable);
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
