#pragma once
// The program's main window: menus, the five control buttons, the three tabs,
// progress, status and path lines, and the check cycle. Its methods are the
// commands; dialogs live in their own files and take the window.
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "app/update_run.hpp"
#include "catalogue/orbit_file.hpp"
#include "orbit_envelope/envelope.hpp"
#include "orbit_envelope/report.hpp"
#include "gui/texts.hpp"
#include "gui/tycho_lookup.hpp"
#include "platform/files.hpp"
#include "source/orbfeed.hpp"

class QAction;
class QKeyEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace larkspan::gui {

class Dialogs;
class GuiPost;

// Where the window finds its world; tests replace the parts they script.
struct ApplicationSetup {
    std::filesystem::path settings_path;  // empty: settings.json beside the program
    Dialogs* dialogs = nullptr;           // empty: the toolkit's boxes
    std::optional<TychoLookup> tycho;     // empty: the real probes
    DownloadOptions download;
    // Opens the window idle: no first check, no startup notice. Empty: the
    // environment variable LARKSPAN_SMOKE_TEST decides.
    std::optional<bool> smoke_test;
    // The search that may look into Tycho's dialog. Empty: the scripted
    // `tycho`'s quiet search when one is given, else the real search.
    std::function<std::optional<std::string>(const text::Json& settings)> search_custom_orb;
};

inline constexpr int FIRST_CHECK_DELAY_MS = 120;
inline constexpr int NOTICE_DELAY_MS = 300;

// Columns of the control-button grid for a window width.
int control_columns(int width);

// One line of the first tab: the tag padded to 9 characters, a blank, the key.
QString update_line(const std::string& key, bool is_new, bool english);

class Application : public QMainWindow {
    Q_OBJECT
public:
    explicit Application(ApplicationSetup setup = {});
    ~Application() override;

    // ---- state owned by the window ----
    Settings settings;
    // The last check and the edits made from it; empty before the first.
    std::optional<UpdateRun> update_;
    // Start of the running check or envelope run: the base of the ETA.
    std::chrono::steady_clock::time_point _progress_started = std::chrono::steady_clock::now();

    // ---- widgets (rebuilt with the language) ----
    QLabel* status_label = nullptr;
    QLabel* path_label = nullptr;
    QLabel* progress_label = nullptr;
    QWidget* controls = nullptr;
    std::array<QPushButton*, 5> control_buttons{};
    QTabWidget* notebook = nullptr;
    QListWidget* update_list = nullptr;
    QTreeWidget* stored_list = nullptr;
    QListWidget* stale_list = nullptr;
    QProgressBar* progress_bar = nullptr;
    QPushButton* width_button = nullptr;
    QPushButton* select_all_button = nullptr;

    // Menu items; those whose commands come later are shown disabled until
    // the command is connected.
    struct MenuActions {
        QAction* choose = nullptr;
        QAction* exit = nullptr;
        QAction* load = nullptr;
        QAction* apply = nullptr;
        QAction* remove = nullptr;
        QAction* envelope = nullptr;
        QAction* settings = nullptr;
        QAction* task = nullptr;
        QAction* task_remove = nullptr;
        QAction* manual = nullptr;
        QAction* updates = nullptr;
        QAction* website = nullptr;
        QAction* about = nullptr;
    } menu_actions;

    QString status() const;
    QString progress_text() const;
    int progress_value() const;
    bool english() const;
    Dialogs& dialogs() const { return *dialogs_; }

    // A text of the window in its language.
    QString text(Tx id) const { return ui_text(id, english()); }

    // ---- commands ----
    void refresh();
    void select_all();
    // Ctrl+A anywhere in the program: select_all, and the key goes no further.
    bool _select_all_shortcut(const QKeyEvent& key);
    void _set_status(const QString& message);
    void _set_progress(double percent, const QString& activity);
    void _show_comparison(UpdateRun run);
    void _missing_tycho_path_notice();
    void _toggle_optimal_widths(QTreeWidget* tree, QPushButton* button);
    void _layout_control_buttons(int width);

    // Builds every widget and menu anew in the current language.
    void rebuild();

    // ---- scheduled task, envelope and help: task_dialogs.cpp, envelope_dialog.cpp, help_dialogs.cpp ----
    QPointer<QWidget> envelope_tab;  // the result tab; absent until the first result
    bool envelope_running = false;   // one run at a time writes the report files
    void schedule();
    void unschedule();
    void envelope_dialog();
    void _start_envelope(const std::string& when_text, double cadence,
                         const std::optional<orbit_envelope::Site>& site = std::nullopt);
    // The result tab from the rows the report files were written from.
    void _show_envelope_table(const orbit_envelope::ReportResult& result, double elapsed);
    void show_help();
    void check_updates();
    // The manifest's `bytes`, or why it could not be read.
    void _show_update_answer(const std::string& bytes, const std::string& failure, bool local);
    void open_website();
    void about();
    void _save_settings_file(const Settings& values);
    void _connect_dialog_commands();
    // ---- editing CUSTOM.ORB, choosing it, the settings dialog
    //      (apply_remove.cpp, orbit_file_dialogs.cpp, settings_dialog.cpp) ----
    // Counts the checks started; results of an overtaken one are dropped.
    unsigned _check_generation = 0;
    std::vector<std::string> selected_update_keys() const;
    void apply_selected(bool confirm = true);
    void apply_selected_confirmed();
    void remove_selected();
    void choose_custom();
    void search_custom();
    void settings_dialog();
    // Saves the settings; false after an error box (over `parent`, else the
    // window) naming the reason.
    bool _save_settings_or_report(QWidget* parent = nullptr);
    void _connect_edit_commands();
    // False when the stored results came from another file than custom_orb
    // names now, or the file changed since the check read it; then a check of
    // the file starts (after a warning with `tell`).
    bool _results_match_orb_file(bool tell);
    // The error box of an edit whose write failed; false.
    bool _report_write_failure(const std::exception& e);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* _button(QWidget* parent, const QString& text, const QString& help_text);
    void _classic_style();
    void _menus();
    void _widgets();
    QListWidget* _list_tab(const QString& title, const QString& hint);
    QTreeWidget* _orbit_table_tab(const QString& title, const QString& hint);
    void _responsive_layout(int width);
    void _fill_update_lists();

    ApplicationSetup setup_;
    Dialogs* dialogs_;
    TychoLookup tycho_;
    std::shared_ptr<GuiPost> post_;
    QPixmap logo_;
    QString status_text_;
};

}  // namespace larkspan::gui
