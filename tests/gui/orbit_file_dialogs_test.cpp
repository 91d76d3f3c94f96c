#include <gtest/gtest.h>

#include <optional>

#include "edit_fixture.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

// Sets or clears LOCALAPPDATA for one scope.
struct LocalAppData {
    std::optional<QByteArray> saved;
    explicit LocalAppData(const std::optional<std::string>& value) {
        if (qEnvironmentVariableIsSet("LOCALAPPDATA")) saved = qgetenv("LOCALAPPDATA");
        if (value) qputenv("LOCALAPPDATA", QByteArray::fromStdString(*value));
        else qunsetenv("LOCALAPPDATA");
    }
    ~LocalAppData() {
        if (saved) qputenv("LOCALAPPDATA", *saved);
        else qunsetenv("LOCALAPPDATA");
    }
};

struct OrbitFileChoice : ::testing::Test, test::EditFixture {
    OrbitFileChoice() { publish({test::orb_record("K24A01B")}); }
    QString native(const std::filesystem::path& p) const { return QString::fromStdString(platform::path_to_utf8(p)); }
};

TEST_F(OrbitFileChoice, FileDialogStartsWhereTheFileIsOrWhereTychoKeepsIt) {
    const std::filesystem::path existing = dir / "Tycho" / "MY.ORB";
    larkspan::test::write_file(existing, test::orb_text({test::orb_record("K24A01B")}));
    const std::filesystem::path missing = dir / "Gone" / "OLD.ORB";
    const struct {
        const char* name;
        std::string configured;
        std::optional<std::string> local_app_data;
        bool asked;
        std::filesystem::path start;
    } cases[] = {
        {"none configured", "", (dir / "Local").string(), false, dir / "Local" / "Tycho" / "MPCORB.CUSTOM"},
        {"none configured, no LOCALAPPDATA", "", std::nullopt, false, app_dir() / "Tycho" / "MPCORB.CUSTOM"},
        {"configured file missing", missing.string(), (dir / "Local").string(), false, missing},
        {"configured file exists", existing.string(), std::nullopt, true, existing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LocalAppData env(c.local_app_data);
        boxes.shown.clear();
        boxes.choices.clear();
        boxes.file = "";  // cancelled
        const auto w = window({{"language", "de"}, {"custom_orb", c.configured}});
        const QString status = w->status();
        w->choose_custom();
        if (c.asked) {
            ASSERT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(boxes.shown[0].second, "Es ist bereits eine Tycho-Orbitdatei eingetragen:\n\n" +
                                                 QString::fromStdString(c.configured) +
                                                 "\n\nMöchten Sie trotzdem eine andere Datei auswählen?");
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        ASSERT_EQ(boxes.choices.size(), 1u);
        EXPECT_EQ(boxes.choices[0].title, "Tycho CUSTOM.ORB auswählen");
        EXPECT_EQ(boxes.choices[0].start, native(c.start));
        EXPECT_EQ(boxes.choices[0].filter, "Orbitdatei (*.ORB *.orb *.CUSTOM);;Alle Dateien (*.*)");
        // Cancelled: nothing stored, no check.
        EXPECT_EQ(stored()["custom_orb"], c.configured);
        EXPECT_EQ(w->status(), status);
    }
}

TEST_F(OrbitFileChoice, QuestionsDecideWhetherTheChoiceIsStored) {
    const std::filesystem::path configured = dir / "Tycho" / "MY.ORB";
    const std::filesystem::path taken = dir / "Other" / "TAKEN.ORB";
    larkspan::test::write_file(configured, test::orb_text({test::orb_record("K24A01B")}));
    larkspan::test::write_file(taken, test::orb_text({test::orb_record("K24A01B")}));
    const std::filesystem::path fresh = dir / "Other" / "NEW.ORB";
    const QString chosen_question = "This orbit file already exists. Use it as the Tycho file and modify it only "
                                    "after confirmation?";
    const struct {
        const char* name;
        std::deque<bool> answers;
        std::filesystem::path chosen;
        std::size_t questions;
        size_t dialogs;
        std::filesystem::path stored;
    } cases[] = {
        {"keep the configured file", {false}, taken, 1, 0, configured},
        {"decline the existing choice", {true, false}, taken, 2, 1, configured},
        {"accept the existing choice", {true, true}, taken, 2, 1, taken},
        {"a new file needs no second question", {true}, fresh, 1, 1, fresh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        boxes.choices.clear();
        boxes.answers = c.answers;
        boxes.file = native(c.chosen);
        const auto w = window({{"language", "en"}, {"custom_orb", configured.string()}});
        w->choose_custom();
        EXPECT_EQ(boxes.shown.size(), c.questions);
        if (c.questions == 2) {
            EXPECT_EQ(boxes.shown[1].second, chosen_question);
        }
        EXPECT_EQ(boxes.choices.size(), c.dialogs);
        if (c.dialogs == 1) {
            EXPECT_EQ(boxes.choices[0].title, "Select Tycho CUSTOM.ORB");
        }
        EXPECT_EQ(stored()["custom_orb"], c.stored.string());
        EXPECT_EQ(w->settings()["custom_orb"], c.stored.string());
        const bool changed = c.stored != configured;
        EXPECT_EQ(check_started(*w), changed);
        if (changed) {
            EXPECT_EQ(w->path_line().text(), "CUSTOM.ORB: " + native(c.stored));
            ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
        }
        EXPECT_FALSE(std::filesystem::exists(fresh));  // choosing never creates the file
    }
}

TEST_F(OrbitFileChoice, SearchAsksBeforeUsingTheFoundFile) {
    const std::string found = (dir / "Tycho" / "MPCORB.CUSTOM").string();
    auto searches = std::make_shared<int>(0);
    search_custom_orb = [found, searches](const text::Json&) {
        ++*searches;
        return std::optional<std::string>(found);
    };
    for (const bool yes : {false, true}) {
        boxes.shown.clear();
        boxes.answer = yes;
        // Already configured: asked all the same.
        const auto w = window({{"language", "de"}, {"custom_orb", found}});
        w->settings()["custom_orb"] = "";  // shows that a yes stores the value again
        w->search_custom();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].second, QString::fromStdString("Tycho verwendet bereits diese Orbitdatei:\n" + found +
                                                                "\n\nSoll die App diese vorhandene Datei einlesen?"));
        EXPECT_EQ(w->settings()["custom_orb"], yes ? found : "");
        EXPECT_EQ(check_started(*w), yes);
        if (yes) {
            ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
        }
    }
    EXPECT_EQ(*searches, 2);  // the search that looks into Tycho, not the quiet one
}

TEST_F(OrbitFileChoice, SearchWithoutResultNamesWhatWasExamined) {
    const struct {
        const char* language;
        std::optional<std::string> tycho_exe;
        std::vector<std::string> config_paths;
        std::optional<std::string> local_app_data;
        const char* text;
    } cases[] = {
        {"de", std::nullopt, {}, std::nullopt,
         "CUSTOM.ORB wurde nicht gefunden. Tycho wurde nicht in C:\\Program Files\\Tycho gefunden.\n\nFür diesen "
         "Windows-Benutzer wurde geprüft:\n%LOCALAPPDATA%\\Tycho\\MPCORB.CUSTOM\n\nIn Tycho steht der maßgebliche "
         "Pfad unter Settings > Known Objects im Feld 'MPCORB.CUSTOM'."},
        {"en", std::nullopt, {}, "C:/Users/ann/AppData/Local",
         "CUSTOM.ORB was not found. Tycho was not found in C:\\Program Files\\Tycho.\n\nChecked for this Windows "
         "user:\nC:\\Users\\ann\\AppData\\Local\\Tycho\\MPCORB.CUSTOM\n\nIn Tycho, the relevant path is under "
         "Settings > Known Objects in the 'MPCORB.CUSTOM' field."},
        {"en", "D:\\Apps\\Tycho\\Tycho.exe", {"E:\\Orbits\\MPCORB.CUSTOM", "F:\\x"}, std::nullopt,
         "CUSTOM.ORB was not found. Tycho was found at D:\\Apps\\Tycho\\Tycho.exe.\n\nChecked for this Windows "
         "user:\nE:\\Orbits\\MPCORB.CUSTOM\n\nIn Tycho, the relevant path is under Settings > Known Objects in the "
         "'MPCORB.CUSTOM' field."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LocalAppData env(c.local_app_data);
        search_custom_orb = [](const text::Json&) { return std::optional<std::string>(); };
        tycho.find_tycho_executable = [exe = c.tycho_exe] { return exe; };
        tycho.config_custom_orb_paths = [paths = c.config_paths] { return paths; };
        boxes.shown.clear();
        const auto w = window({{"language", c.language}, {"custom_orb", ""}});
        const QString status = w->status();
        w->search_custom();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].first, "information");
        EXPECT_EQ(boxes.shown[0].second, QString::fromUtf8(c.text));
        EXPECT_EQ(w->status(), status);
        EXPECT_EQ(stored()["custom_orb"], "");
    }
}

TEST_F(OrbitFileChoice, AnUnwritableSettingsFileIsReportedAndNoCheckStarts) {
    const std::string found = (dir / "Tycho" / "MPCORB.CUSTOM").string();
    search_custom_orb = [found](const text::Json&) { return std::optional<std::string>(found); };
    boxes.file = QString::fromStdString((dir / "Other" / "NEW.ORB").string());
    for (const bool search : {true, false}) {
        boxes.shown.clear();
        const auto w = window({{"language", "en"}, {"custom_orb", ""}});
        // A folder in the way of the settings file: its replacement fails.
        std::filesystem::remove(settings_file());
        std::filesystem::create_directories(settings_file() / "in_the_way");
        const QString status = w->status();
        search ? w->search_custom() : w->choose_custom();
        ASSERT_FALSE(boxes.shown.empty());
        EXPECT_EQ(boxes.shown.back().first, "error");
        EXPECT_TRUE(boxes.shown.back().second.startsWith("The settings could not be saved.\n\n"))
            << boxes.shown.back().second.toStdString();
        EXPECT_GT(boxes.shown.back().second.size(), 40);  // the reason follows
        EXPECT_EQ(w->status(), status);
        std::filesystem::remove_all(settings_file());
    }
}

}  // namespace
}  // namespace larkspan::gui
