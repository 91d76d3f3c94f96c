#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "edit_fixture.hpp"
#include "gui/hover.hpp"
#include "gui/settings_dialog.hpp"
#include "gui/texts.hpp"

namespace larkspan::gui {
namespace {

struct SettingsDialogTest : ::testing::Test, test::EditFixture {
    SettingsDialogTest() { publish({test::orb_record("K24A01B")}); }

    static SettingsDialog* open_dialog(Application& w) {
        w.settings_dialog();
        const auto dialogs = w.findChildren<SettingsDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.back();
    }
    static QStringList menu_titles(Application& w) {
        QStringList titles;
        for (QAction* a : w.menuBar()->actions()) titles << a->text();
        return titles;
    }
};

TEST_F(SettingsDialogTest, ShowsTheSettingsAsTheyAreWhenOpened) {
    const struct {
        text::Json settings;
        const char* title;
        bool immediate, retain;
        const char* language;
        const char* save, *cancel, *select;
    } cases[] = {
        {{{"language", "en"}, {"custom_orb", "/x/CUSTOM.ORB"}, {"immediate_update", 1}, {"retain_obsolete", false}},
         "Settings", true, false, "English", "Save", "Cancel", "Select…"},
        {{{"language", "fr"}, {"custom_orb", nullptr}, {"immediate_update", false}, {"retain_obsolete", true}},
         "Einstellungen", false, true, "Deutsch", "Speichern", "Abbrechen", "Auswählen…"},
    };
    for (const auto& c : cases) {
        const auto w = window(c.settings);
        SettingsDialog* d = open_dialog(*w);
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(d->windowTitle(), c.title);
        EXPECT_EQ(test::entry(*d, "path_edit")->text().toStdString(), custom_orb(w->settings(), OnOtherType::empty));
        EXPECT_EQ(test::entry(*d, "url_edit")->text().toStdString(), source_url());
        EXPECT_EQ(test::check_box(*d, "immediate_box")->isChecked(), c.immediate);
        EXPECT_EQ(test::check_box(*d, "retain_box")->isChecked(), c.retain);
        EXPECT_EQ(test::choice(*d, "language_box")->currentText(), c.language);
        EXPECT_EQ(test::choice(*d, "language_box")->count(), 2);
        EXPECT_EQ(test::button(*d, "save_button")->text(), c.save);
        EXPECT_EQ(test::button(*d, "cancel_button")->text(), c.cancel);
        EXPECT_EQ(test::button(*d, "pick_button")->text(), c.select);
        // Not resizable: the layout fixes the size.
        d->show();
        test::spin(10);
        EXPECT_EQ(d->minimumSize(), d->maximumSize());
        // Each use opens another dialog.
        open_dialog(*w);
        EXPECT_EQ(w->findChildren<SettingsDialog*>().size(), 2);
    }
}

TEST_F(SettingsDialogTest, SaveStoresTrimmedFieldsRebuildsInEnglishAndChecks) {
    const auto w = window({{"language", "de"}, {"custom_orb", ""}, {"orbfeed_root", "C:\\old"}, {"task_time", "07:15"}});
    SettingsDialog* first = open_dialog(*w);
    SettingsDialog* d = open_dialog(*w);
    QPointer<SettingsDialog> first_alive = first, second_alive = d;
    QPointer<QWidget> old_list = w->tabs().update_list();
    QPointer<QMenuBar> old_bar = w->menuBar();
    test::entry(*d, "path_edit")->setText("  " + QString::fromStdString(orb.string()) + " \t");
    test::entry(*d, "url_edit")->setText(" " + QString::fromStdString(source_url()) + "  ");
    test::check_box(*d, "immediate_box")->setChecked(true);
    test::check_box(*d, "retain_box")->setChecked(false);
    test::choice(*d, "language_box")->setCurrentText("English");
    test::button(*d, "save_button")->click();

    const Settings s = stored();
    EXPECT_EQ(s["custom_orb"], orb.string());
    EXPECT_EQ(s["source_url"], source_url());
    EXPECT_EQ(s["immediate_update"], true);
    EXPECT_EQ(s["retain_obsolete"], false);
    EXPECT_EQ(s["language"], "en");
    EXPECT_EQ(s["task_time"], "07:15");
    EXPECT_FALSE(s.contains("orbfeed_root"));

    // The whole window is new and English; the check has started.
    EXPECT_EQ(menu_titles(*w), (QStringList{"File", "Actions", "Settings", "Help"}));
    EXPECT_EQ(w->controls().buttons()[3]->text(), "Apply selection");
    EXPECT_EQ(w->tabs().tabText(0), "New and updatable orbits");
    EXPECT_EQ(w->status(), "Checking current NEOCP/PCCP orbits…");
    EXPECT_TRUE(w->menu_actions().settings->isEnabled());
    test::flush_deletions();
    EXPECT_TRUE(old_list.isNull());
    EXPECT_TRUE(old_bar.isNull());
    EXPECT_TRUE(first_alive.isNull());  // the other dialog went with the old texts
    EXPECT_TRUE(second_alive.isNull());
    EXPECT_TRUE(w->findChildren<SettingsDialog*>().isEmpty());

    // Later messages are English too, and the rebuilt commands work.
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
    test::spin(300);  // immediate update writes the new orbit and checks again
    EXPECT_TRUE(test::spin_until([&] {
        return w->progress().value() == 100 && w->check_cycle().last_check() && w->check_cycle().last_check()->comparison().new_keys.empty();
    }));
    EXPECT_TRUE(std::filesystem::exists(orb));
    w->tabs().stale_list()->selectAll();
    w->check_cycle().remove_selected();
    EXPECT_EQ(boxes.texts(), std::vector<QString>{"information: No obsolete orbits are selected."});

    // Saving again with nothing changed still saves, rebuilds and checks.
    QPointer<QWidget> list = w->tabs().update_list();
    test::button(*open_dialog(*w), "save_button")->click();
    EXPECT_EQ(w->status(), "Checking current NEOCP/PCCP orbits…");
    test::flush_deletions();
    EXPECT_TRUE(list.isNull());
    ASSERT_TRUE(test::spin_until([&] { return w->progress().value() == 100; }));
}

TEST_F(SettingsDialogTest, CancelAndTheFilePickKeepWhatWasTyped) {
    const auto w = window({{"language", "de"}, {"custom_orb", "/a/CUSTOM.ORB"}});
    SettingsDialog* d = open_dialog(*w);
    QPointer<SettingsDialog> alive = d;
    d->show();
    test::entry(*d, "path_edit")->setText("typed");
    boxes.file = "";
    test::button(*d, "pick_button")->click();
    EXPECT_EQ(test::entry(*d, "path_edit")->text(), "typed");
    boxes.file = "/b/MPCORB.CUSTOM";
    test::button(*d, "pick_button")->click();
    EXPECT_EQ(test::entry(*d, "path_edit")->text(), "/b/MPCORB.CUSTOM");
    ASSERT_EQ(boxes.choices.size(), 2u);
    EXPECT_EQ(boxes.choices[0].start, "");
    EXPECT_EQ(boxes.choices[0].filter, "");

    const std::string before = larkspan::test::read_file(settings_file());
    QPointer<QWidget> list = w->tabs().update_list();
    test::button(*d, "cancel_button")->click();
    test::flush_deletions();
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(larkspan::test::read_file(settings_file()), before);
    EXPECT_EQ(w->settings()["custom_orb"], "/a/CUSTOM.ORB");
    EXPECT_EQ(w->tabs().update_list(), list.data());
    EXPECT_EQ(w->status(), "Startprüfung läuft …");
}

TEST_F(SettingsDialogTest, EnterInAFieldPressesNoButton) {
    const auto w = window({{"language", "de"}, {"custom_orb", "/a/CUSTOM.ORB"}});
    SettingsDialog* d = open_dialog(*w);
    d->show();
    const std::string before = larkspan::test::read_file(settings_file());
    for (QLineEdit* field : {test::entry(*d, "path_edit"), test::entry(*d, "url_edit")}) {
        field->setFocus();
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &press);
        }
    }
    EXPECT_TRUE(boxes.choices.empty());  // the file picker did not open
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(larkspan::test::read_file(settings_file()), before);
    for (const QPushButton* button : d->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->autoDefault()) << button->text().toStdString();
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    }
}

TEST_F(SettingsDialogTest, AnUnwritableSettingsFileKeepsTheDialogOpen) {
    const auto w = window({{"language", "de"}});
    SettingsDialog* d = open_dialog(*w);
    QPointer<SettingsDialog> alive = d;
    d->show();
    std::filesystem::remove(settings_file());
    std::filesystem::create_directories(settings_file() / "in_the_way");
    QPointer<QWidget> list = w->tabs().update_list();
    test::choice(*d, "language_box")->setCurrentText("English");
    test::button(*d, "save_button")->click();
    test::flush_deletions();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, "error");
    // The text follows the language now held in memory.
    EXPECT_TRUE(boxes.shown[0].second.startsWith("The settings could not be saved.\n\n"));
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(w->tabs().update_list(), list.data());
    EXPECT_EQ(w->status(), "Startprüfung läuft …");
    EXPECT_EQ(menu_titles(*w).first(), "Datei");
}

TEST_F(SettingsDialogTest, HoverTextsFollowTheLanguage) {
    const auto w = window({{"language", "en"}});
    SettingsDialog* d = open_dialog(*w);
    const struct {
        QWidget* control;
        const char* text;
    } cases[] = {
        {test::button(*d, "pick_button"), "Selects the orbit file configured under Known Objects in Tycho."},
        {test::check_box(*d, "immediate_box"), "Applies all new and changed orbits after freshness validation without another selection step."},
        {test::check_box(*d, "retain_box"), "Keeps orbits of objects no longer listed in CUSTOM.ORB, allowing older images to be processed later."},
        {test::button(*d, "save_button"), "Saves paths and update settings, then checks the orbits again."},
        {test::button(*d, "cancel_button"), "Closes the dialog without saving changes."},
    };
    for (const auto& c : cases) {
        const auto helps = c.control->findChildren<HoverHelp*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(helps.size(), 1);
        EXPECT_EQ(helps[0]->text(), c.text);
    }
}

}  // namespace
}  // namespace larkspan::gui
