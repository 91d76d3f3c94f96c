#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include "app_fixture.hpp"
#include "desktop_fixture.hpp"
#include "gui/task_dialogs.hpp"
#include "gui_test_util.hpp"
#include "support/temp_dir.hpp"
#include "tasks/fake_schtasks.hpp"
#include "tasks/scheduled_task.hpp"
#include "text/error.hpp"

namespace larkspan::gui {
namespace {

using Args = std::vector<std::string>;
const std::string NAME(TASK_NAME);
const std::string LISTING = "Aufgabenname: \\Larkspan - CUSTOM.ORB aktualisieren\nStatus: Bereit";

void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The window with the stand-in task tool first on PATH.
struct TaskDialogs : ::testing::Test, test::WindowFixture {
    larkspan::test::FakeSchtasks tool{dir / "tool"};
    test::ScopedEnv path{"PATH", tool.path_env(std::getenv("PATH") ? std::getenv("PATH") : "")};

    std::unique_ptr<Application> window(const text::Json& values) {
        store_settings(values);
        return open();
    }
    static TaskDialog* task_dialog(Application& w) {
        w.schedule();
        const auto all = w.findChildren<TaskDialog*>();
        return all.empty() ? nullptr : all.back();
    }
};

TEST_F(TaskDialogs, StartWithTheStoredValues) {
    struct Case {
        const char* language;
        text::Json schedule, time, modifier;
        QString shown, time_text, factor_text;
    };
    const std::vector<Case> cases{
        {"de", "HOURLY", "06:30", 2, "Stündlich", "06:30", "2"},
        {"en", "HOURLY", "06:30", 2, "Hourly", "06:30", "2"},
        {"en", "MINUTE", "21:00", 15, "Every minute", "21:00", "15"},
        // A code of no choice starts at the first one.
        {"de", "WEEKLY", "08:00", 1, "Täglich", "08:00", "1"},
        {"en", "", "08:00", 1, "Daily", "08:00", "1"},
        // Hand-edited factors that are no whole number start at 1.
        {"de", "DAILY", "08:00", 2.5, "Täglich", "08:00", "1"},
        {"de", "DAILY", "08:00", "3", "Täglich", "08:00", "1"},
        {"de", "DAILY", "08:00", 4.0, "Täglich", "08:00", "4"},
    };
    tool.answer("", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.schedule.dump() + " " + c.modifier.dump());
        const auto w = window({{"language", c.language},
                               {"task_schedule", c.schedule},
                               {"task_time", c.time},
                               {"task_modifier", c.modifier}});
        TaskDialog* d = task_dialog(*w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), c.language == std::string("en") ? "View and edit scheduled task"
                                                                     : "Auftrag ansehen und ändern");
        EXPECT_EQ(test::choice(*d, "recurrence")->currentText(), c.shown);
        EXPECT_EQ(test::choice(*d, "recurrence")->count(), 3);
        EXPECT_EQ(test::entry(*d, "start_time")->text(), c.time_text);
        EXPECT_EQ(test::named<FactorSpinBox>(*d, "factor")->text(), c.factor_text);
        // Part of the details stays German in both languages.
        EXPECT_EQ(test::text_view(*d, "details")->toPlainText(), "Kein Update-Auftrag vorhanden.");
        EXPECT_TRUE(test::text_view(*d, "details")->isReadOnly());
        EXPECT_FALSE(d->isModal());
    }
}

TEST_F(TaskDialogs, SavingCreatesTheTaskAndRemembersTheValues) {
    const auto w = window({{"language", "de"}, {"custom_orb", "/t/CUSTOM.ORB"}});
    QPointer<TaskDialog> d = task_dialog(*w);
    test::choice(*d, "recurrence")->setCurrentIndex(1);  // Stündlich
    test::entry(*d, "start_time")->setText("  06:30 ");
    test::named<FactorSpinBox>(*d, "factor")->lineEdit()->setText("2.7");
    const std::size_t before = tool.calls().size();
    d->save_task();

    ASSERT_EQ(tool.calls().size(), before + 1);
    EXPECT_EQ(tool.calls().back(), (Args{"schtasks.exe", "/Create", "/TN", NAME, "/SC", "MINUTE", "/MO", "120", "/TR",
                                         task_command("/t/CUSTOM.ORB"), "/F", "/RL", "LIMITED"}));
    const Settings stored = load_settings(settings_file());
    EXPECT_EQ(stored["task_schedule"], "HOURLY");
    EXPECT_EQ(stored["task_time"], "06:30");
    EXPECT_EQ(stored["task_modifier"], 2);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(w->status(), "Update-Auftrag in der Aufgabenverwaltung erstellt oder geändert.");
    flush_deletes();
    EXPECT_TRUE(d.isNull());

    TaskDialog* next = task_dialog(*w);
    EXPECT_EQ(test::choice(*next, "recurrence")->currentText(), "Stündlich");
    EXPECT_EQ(test::entry(*next, "start_time")->text(), "06:30");
    EXPECT_EQ(test::named<FactorSpinBox>(*next, "factor")->text(), "2");
}

TEST_F(TaskDialogs, FailedSaveKeepsDialogAndSettings) {
    struct Case {
        const char* language;
        const char* custom_orb;
        QString factor;
        int tool_status;
        QString box;
        bool tool_called;
    };
    const std::vector<Case> cases{
        {"en", "", "1", 0, "The task could not be created: Zuerst einen CUSTOM.ORB-Pfad wählen.", false},
        {"de", "/t/CUSTOM.ORB", "1", 1, "Auftrag konnte nicht erstellt werden: FEHLER: Ungültige Startzeit.", true},
        {"de", "/t/CUSTOM.ORB", "abc", 0,
         "Auftrag konnte nicht erstellt werden: Der Intervallfaktor ist keine Zahl: 'abc'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        dialogs.shown.clear();
        tool.answer("", "FEHLER: Ungültige Startzeit.", c.tool_status);
        const auto w = window({{"language", c.language}, {"custom_orb", c.custom_orb}, {"task_time", "08:00"}});
        const std::string settings_before = larkspan::test::read_file(settings_file());
        TaskDialog* d = task_dialog(*w);
        test::entry(*d, "start_time")->setText("25:99");
        test::named<FactorSpinBox>(*d, "factor")->lineEdit()->setText(c.factor);
        const std::size_t calls = tool.calls().size();
        d->save_task();
        EXPECT_EQ(tool.calls().size(), calls + (c.tool_called ? 1 : 0));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0], std::make_pair(std::string("error"), c.box));
        flush_deletes();
        ASSERT_EQ(w->findChildren<TaskDialog*>().size(), 1u);
        EXPECT_EQ(test::entry(*d, "start_time")->text(), "25:99");
        EXPECT_EQ(larkspan::test::read_file(settings_file()), settings_before);
        EXPECT_EQ(w->settings()["task_time"], "08:00");
    }
}

TEST_F(TaskDialogs, UnsavableSettingsKeepTheOldValues) {
    const auto w = window({{"language", "en"}, {"custom_orb", "/t/CUSTOM.ORB"}, {"task_time", "08:00"}});
    TaskDialog* d = task_dialog(*w);
    test::entry(*d, "start_time")->setText("06:30");
    // A folder where the settings file was: the task is made, the file cannot be replaced.
    std::filesystem::remove(settings_file());
    std::filesystem::create_directories(settings_file() / "blocked");
    d->save_task();
    EXPECT_EQ(tool.calls().back()[1], "/Create");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("The task could not be created: "));
    EXPECT_EQ(w->settings()["task_time"], "08:00");
    flush_deletes();
    EXPECT_EQ(w->findChildren<TaskDialog*>().size(), 1);
}

TEST(ReadFactor, CutsDecimalsAndRefusesOtherText) {
    const std::vector<std::pair<QString, long long>> good{{"2", 2}, {"2.7", 2}, {" 15 ", 15}, {"0", 0},
                                                          {"5000", 5000}, {"-3.9", -3}, {"1e2", 100}};
    for (const auto& [text, value] : good) EXPECT_EQ(read_factor(text), value) << text.toStdString();
    for (const QString bad : {"", "abc", "2,5", "1.2.3", "nan", "inf"}) {
        EXPECT_THROW(read_factor(bad), Error) << bad.toStdString();
    }
}

TEST_F(TaskDialogs, RemovalDialogOnlyWhenATaskExists) {
    const auto w = window({{"language", "en"}});
    tool.answer("", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.", 1);
    w->unschedule();
    EXPECT_EQ(dialogs.shown, (std::vector<std::pair<std::string, QString>>{
                                 {"information", "No scheduled update task exists."}}));
    EXPECT_TRUE(w->findChildren<RemoveTaskDialog*>().isEmpty());

    dialogs.shown.clear();
    tool.answer(LISTING + "\r\n");
    w->unschedule();
    QPointer<RemoveTaskDialog> d = w->findChild<RemoveTaskDialog*>();
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(d->windowTitle(), "Remove scheduled task");
    EXPECT_NE(test::text_view(*d, "details")->toPlainText().indexOf("Larkspan - CUSTOM.ORB aktualisieren"), -1);
    EXPECT_TRUE(test::text_view(*d, "details")->isReadOnly());

    // A refusal keeps the dialog open.
    tool.answer("", "FEHLER: Zugriff verweigert.", 1);
    d->confirm_remove();
    EXPECT_EQ(dialogs.shown.back(),
              std::make_pair(std::string("error"), QString("The task could not be removed: FEHLER: Zugriff verweigert.")));
    flush_deletes();
    ASSERT_FALSE(d.isNull());

    tool.answer("ERFOLGREICH: gelöscht.\r\n");
    d->confirm_remove();
    EXPECT_EQ(tool.calls().back(), (Args{"schtasks.exe", "/Delete", "/TN", NAME, "/F"}));
    EXPECT_EQ(w->status(), "Scheduled update task removed.");
    flush_deletes();
    EXPECT_TRUE(d.isNull());

    dialogs.shown.clear();
    tool.answer("", "FEHLER: Die angegebene Aufgabe ist im System nicht vorhanden.", 1);
    w->unschedule();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].first, "information");
}

TEST_F(TaskDialogs, MissingToolIsShownInTheDetailsView) {
    const auto w = window({{"language", "de"}, {"custom_orb", "/t/CUSTOM.ORB"}});
    const test::ScopedEnv no_tool("PATH", (dir / "empty").string());
    TaskDialog* d = task_dialog(*w);
    ASSERT_NE(d, nullptr);
    const QString details = test::text_view(*d, "details")->toPlainText();
    EXPECT_NE(details.indexOf("schtasks.exe"), -1) << details.toStdString();

    w->unschedule();
    RemoveTaskDialog* r = w->findChild<RemoveTaskDialog*>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(test::text_view(*r, "details")->toPlainText(), details);
    EXPECT_TRUE(dialogs.shown.empty());

    d->save_task();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].second.startsWith("Auftrag konnte nicht erstellt werden: "));
}

}  // namespace
}  // namespace larkspan::gui
