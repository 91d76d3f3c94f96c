#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>

#include "app_fixture.hpp"
#include "gui/progress_area.hpp"
#include "gui/tables.hpp"
#include "gui_test_util.hpp"
#include "text/error.hpp"

namespace larkspan::gui {
namespace {

QStringList menu_titles(const Application& w) {
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    return titles;
}

QStringList tab_titles(const Application& w) {
    QStringList titles;
    for (int i = 0; i < w.tabs().count(); ++i) titles << w.tabs().tabText(i);
    return titles;
}

QStringList button_texts(const Application& w) {
    QStringList texts;
    for (QPushButton* b : w.controls().buttons()) texts << b->text();
    return texts << w.findChild<QPushButton*>("select_all")->text() << w.tabs().stored().width_button()->text();
}

TEST(FirstAppearance, GermanAndEnglish) {
    const struct {
        text::Json settings;
        bool english;
    } cases[] = {
        {{{"language", "de"}}, false},
        {{{"language", "en"}}, true},
        {{{"language", "fr"}}, false},
        {{{"language", ""}}, false},
        // Hand-edited values of the wrong type: German, and the window still opens.
        {{{"language", 1}, {"custom_orb", 5}, {"source_url", false}}, false},
    };
    for (const auto& c : cases) {
        test::WindowFixture f;
        f.store_settings(c.settings);
        const auto w = f.open();
        SCOPED_TRACE(c.settings.dump());
        EXPECT_EQ(w->windowTitle(), "Larkspan");
        EXPECT_EQ(w->size(), QSize(840, 590));
        EXPECT_EQ(w->minimumSize(), QSize(720, 480));
        if (c.english) {
            EXPECT_EQ(w->status_line().text(), "Startup check is running…");
            EXPECT_EQ(w->path_line().text(), "CUSTOM.ORB: not selected");
            EXPECT_EQ(w->progress().text(), "Ready – 0 % – ETA being determined – Finish being determined");
            EXPECT_EQ(menu_titles(*w), (QStringList{"File", "Actions", "Settings", "Help"}));
            EXPECT_EQ(tab_titles(*w), (QStringList{"New and updatable orbits", "In CUSTOM.ORB", "No longer on NEOCP/PCCP"}));
            EXPECT_EQ(button_texts(*w), (QStringList{"Select CUSTOM.ORB…", "Find CUSTOM.ORB", "Check / load orbits",
                                                     "Apply selection", "Remove obsolete", "Select all",
                                                     "Optimal width"}));
            EXPECT_EQ(w->tabs().stored().table()->headerItem()->text(8), "Daily motion");
            EXPECT_EQ(w->menu_actions().apply->text(), "Apply selection");
        } else {
            EXPECT_EQ(w->status_line().text(), "Startprüfung läuft …");
            EXPECT_EQ(w->path_line().text(), "CUSTOM.ORB: noch nicht ausgewählt");
            EXPECT_EQ(w->progress().text(), "Bereit – 0 % – ETA wird ermittelt – Ende wird ermittelt");
            EXPECT_EQ(menu_titles(*w), (QStringList{"Datei", "Aktionen", "Einstellungen", "Hilfe"}));
            EXPECT_EQ(tab_titles(*w), (QStringList{"Neue und aktualisierbare Bahnen", "In CUSTOM.ORB",
                                                   "Nicht mehr bei NEOCP/PCCP"}));
            EXPECT_EQ(button_texts(*w),
                      (QStringList{"CUSTOM.ORB auswählen…", "CUSTOM.ORB suchen", "Bahnen prüfen / laden",
                                   "Auswahl übernehmen", "Veraltete entfernen", "Alle auswählen", "Optimale Breite"}));
            EXPECT_EQ(w->tabs().stored().table()->headerItem()->text(8), "Tagesbew.");
            EXPECT_EQ(w->menu_actions().apply->text(), "Auswahl in CUSTOM.ORB übernehmen");
        }
        EXPECT_EQ(w->progress().value(), 0);
        EXPECT_EQ(w->tabs().update_list()->count(), 0);
        EXPECT_EQ(w->tabs().stale_list()->count(), 0);
        EXPECT_EQ(w->tabs().stored().table()->topLevelItemCount(), 0);
        EXPECT_EQ(w->tabs().stored().table()->columnCount(), 15);
        EXPECT_TRUE(f.dialogs.shown.empty());
    }
}

TEST(ButtonGrid, ColumnsFollowTheWidth) {
    test::WindowFixture f;
    const auto w = f.open();
    auto* grid = static_cast<QGridLayout*>(w->controls().layout());
    const struct {
        int width;
        int columns;
    } cases[] = {{699, 2}, {700, 3}, {999, 3}, {1000, 5}, {1, 2}};
    for (const auto& c : cases) {
        w->controls().lay_out(c.width);
        for (int i = 0; i < 5; ++i) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(w->controls().buttons()[static_cast<std::size_t>(i)]), &row, &column,
                                  &rows, &columns);
            EXPECT_EQ(row, i / c.columns) << c.width << " button " << i;
            EXPECT_EQ(column, i % c.columns) << c.width << " button " << i;
        }
        for (int col = 0; col < 5; ++col) EXPECT_EQ(grid->columnStretch(col), col < c.columns ? 1 : 0) << c.width;
    }

    // A resize of the window lays the grid out again and moves the wrap lengths.
    w->show();
    w->resize(1000, 600);
    test::spin(20);
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(w->controls().buttons()[4]), &row, &column, &rows, &columns);
    EXPECT_EQ(std::make_pair(row, column), std::make_pair(0, 4));
    EXPECT_EQ(w->path_line().maximumWidth(), 930);
    EXPECT_EQ(w->progress().line()->maximumWidth(), 930);
    EXPECT_EQ(w->status_line().maximumWidth(), 810);
    w->resize(840, 590);
    test::spin(20);
    EXPECT_EQ(w->path_line().maximumWidth(), 770);
    EXPECT_EQ(w->status_line().maximumWidth(), 650);
}

void press_ctrl_a(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    QCoreApplication::sendEvent(target, &press);
}

TEST(SelectAll, CtrlAOnEveryTabAndInDialogs) {
    test::WindowFixture f;
    const auto w = f.open();
    w->tabs().update_list()->addItems({"NEU       A", "AKTUAL.   B"});
    w->tabs().stale_list()->addItems({"C", "D", "E"});
    for (const char* key : {"A", "B"}) w->tabs().stored().table()->addTopLevelItem(make_row(w->tabs().stored().table(), {key}));

    w->tabs().setCurrentIndex(0);
    press_ctrl_a(w->tabs().update_list());
    EXPECT_EQ(w->tabs().update_list()->selectedItems().size(), 2);
    EXPECT_EQ(w->tabs().stale_list()->selectedItems().size(), 0);

    w->tabs().setCurrentIndex(1);
    press_ctrl_a(w->tabs().stored().table());
    EXPECT_EQ(w->tabs().stored().table()->selectedItems().size(), 2);

    // A text field, spin box or text view keeps its own Ctrl+A (in a dialog
    // or anywhere else); other widgets of a dialog still select the list.
    w->tabs().setCurrentIndex(2);
    QDialog dialog(w.get());
    auto* field = new QLineEdit("text", &dialog);
    auto* spin = new QSpinBox(&dialog);
    spin->setValue(42);
    auto* view = new QPlainTextEdit("guide", &dialog);
    press_ctrl_a(field);
    press_ctrl_a(spin);
    press_ctrl_a(view);
    EXPECT_EQ(w->tabs().stale_list()->selectedItems().size(), 0);
    EXPECT_TRUE(field->hasSelectedText());
    EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText(), "42");
    EXPECT_TRUE(view->textCursor().hasSelection());
    press_ctrl_a(new QPushButton("OK", &dialog));
    EXPECT_EQ(w->tabs().stale_list()->selectedItems().size(), 3);

    // A fourth tab (the envelope's) has nothing to select.
    w->tabs().stale_list()->clearSelection();
    w->tabs().addTab(new QWidget, "Hülle");
    w->tabs().setCurrentIndex(3);
    press_ctrl_a(&w->tabs());
    EXPECT_EQ(w->tabs().stale_list()->selectedItems().size(), 0);
    EXPECT_EQ(w->tabs().update_list()->selectedItems().size(), 2);

    // The footer button does the same.
    w->tabs().setCurrentIndex(2);
    w->findChild<QPushButton*>("select_all")->click();
    EXPECT_EQ(w->tabs().stale_list()->selectedItems().size(), 3);
}

TEST(QtTexts, FollowTheInterfaceLanguage) {
    // Qt's own buttons read German in a German window, English in an English one.
    for (const auto& [language, yes, no] : {std::tuple{"de", "Ja", "Nein"}, std::tuple{"en", "Yes", "No"},
                                           std::tuple{"de", "Ja", "Nein"}}) {
        test::WindowFixture f;
        f.store_settings({{"language", language}});
        const auto w = f.open();
        QMessageBox box(QMessageBox::Question, "Larkspan", "?", QMessageBox::Yes | QMessageBox::No, w.get());
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), yes) << language;
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), no) << language;
    }
}

TEST(Startup, AFoundOrbitFileIsStoredAtOnce) {
    const std::string compact = R"({"custom_orb": "/same/CUSTOM.ORB", "extra": 1})";
    for (const bool found : {true, false}) {
        test::WindowFixture f;
        larkspan::test::write_file(f.settings_file(), compact);  // any save rewrites this form
        f.tycho.find_custom_orb = [found](const text::Json&) {
            return found ? std::optional<std::string>("/same/CUSTOM.ORB") : std::nullopt;
        };
        const auto w = f.open();
        EXPECT_EQ(w->settings()["custom_orb"], "/same/CUSTOM.ORB");
        // Stored also when the value is unchanged; left alone when nothing was found.
        EXPECT_EQ(larkspan::test::read_file(f.settings_file()) != compact, found);
        EXPECT_EQ(load_settings(f.settings_file())["extra"], 1);
    }
}

TEST(Startup, AFailedSaveStopsTheWindow) {
    test::WindowFixture f;
    f.tycho.find_custom_orb = [](const text::Json&) -> std::optional<std::string> { return "/found/CUSTOM.ORB"; };
    larkspan::test::write_file(f.dir / "blocker", "a file, not a folder");
    ApplicationSetup setup;
    setup.settings_path = f.dir / "blocker" / "settings.json";
    setup.dialogs = &f.dialogs;
    setup.tycho = f.tycho;
    setup.smoke_test = true;
    EXPECT_ANY_THROW(Application{std::move(setup)});
}

TEST(Startup, NoticeWhenTychoIsInstalledButNoFileIsFound) {
    const struct {
        std::vector<std::string> config_paths;
        bool english;
        QString expected;
    } cases[] = {
        {{"C:\\Users\\me\\Tycho\\MPCORB.CUSTOM", "D:\\other.orb"}, false, "C:\\Users\\me\\Tycho\\MPCORB.CUSTOM"},
        {{"C:\\x\\CUSTOM.ORB"}, true, "C:\\x\\CUSTOM.ORB"},
    };
    for (const auto& c : cases) {
        test::WindowFixture f;
        f.store_settings({{"language", c.english ? "en" : "de"}, {"source_url", "http://127.0.0.1:9/CUSTOM.ORB"}});
        f.tycho.find_tycho_executable = [] { return std::optional<std::string>("C:\\Tycho\\Tycho.exe"); };
        const auto paths = c.config_paths;
        f.tycho.config_custom_orb_paths = [paths] { return paths; };
        const auto w = f.open(false);
        EXPECT_TRUE(f.dialogs.shown.empty());
        ASSERT_TRUE(test::spin_until([&] { return !f.dialogs.shown.empty(); }, 10000));
        EXPECT_EQ(f.dialogs.shown[0].first, "warning");
        const QString text = f.dialogs.shown[0].second;
        EXPECT_TRUE(text.contains("\n" + c.expected + "\n")) << text.toStdString();
        EXPECT_TRUE(text.startsWith(c.english ? "The file configured in Tycho under Settings > Known Objects > "
                                                "MPCORB.CUSTOM was not found.\n\nChecked for this Windows user:\n"
                                              : "Die in Tycho unter Settings > Known Objects > MPCORB.CUSTOM "
                                                "eingetragene Datei wurde nicht gefunden.\n\nFür diesen "
                                                "Windows-Benutzer wurde geprüft:\n"))
            << text.toStdString();
        // The first check started before the notice (120 ms against 300 ms).
        EXPECT_NE(w->status(), c.english ? "Startup check is running…" : "Startprüfung läuft …");
    }
}

TEST(Startup, SmokeTestOpensIdle) {
    test::WindowFixture f;
    f.store_settings({{"language", "de"}, {"source_url", "http://127.0.0.1:9/CUSTOM.ORB"}});
    f.tycho.find_tycho_executable = [] { return std::optional<std::string>("C:\\Tycho\\Tycho.exe"); };
    qputenv("LARKSPAN_SMOKE_TEST", "1");
    ApplicationSetup setup;
    setup.settings_path = f.settings_file();
    setup.dialogs = &f.dialogs;
    setup.tycho = f.tycho;
    Application w(std::move(setup));  // the variable decides
    qunsetenv("LARKSPAN_SMOKE_TEST");
    test::spin(500);
    EXPECT_EQ(w.status(), "Startprüfung läuft …");
    EXPECT_EQ(w.progress().value(), 0);
    EXPECT_TRUE(f.dialogs.shown.empty());
}

TEST(Startup, ExpectedTychoPathWithoutStoredPaths) {
    EXPECT_EQ(expected_tycho_path({}, "C:\\Users\\me\\AppData\\Local"),
              "C:\\Users\\me\\AppData\\Local\\Tycho\\MPCORB.CUSTOM");
    EXPECT_EQ(expected_tycho_path({}, std::nullopt), "%LOCALAPPDATA%\\Tycho\\MPCORB.CUSTOM");
}

}  // namespace
}  // namespace larkspan::gui
