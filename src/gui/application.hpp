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
class ProgressArea;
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

    // ---- widgets (rebuilt with the language) ----
    QLabel* status_label = nullptr;
    QLabel* path_label = nullptr;
    QWidget* controls = nullptr;
    std::array<QPushButton*, 5> control_buttons{};
    QTabWidget* notebook = nullptr;
    QListWidget* update_list = nullptr;
    QTreeWidget* stored_list = nullptr;
    QListWidget* stale_list = nullptr;
    QPushButton* width_button = nullptr;
    QPushButton* select_all_button = nullptr;

    // Menu items, each connected to its command where it is made.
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

    // The last check, with the edits made from it; none before the first.
    const UpdateRun* last_check() const { return update_ ? &*update_ : nullptr; }
    QString status() const;
    const ProgressArea& progress() const { return *progress_; }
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
    bool select_all_shortcut(const QKeyEvent& key);
    void set_status(const QString& message);
    void set_progress(double percent, const QString& activity);
    void show_check_result(UpdateRun run);
    void layout_control_buttons(int width);

    // Builds every widget and menu anew in the current language.
    void rebuild();

    // ---- what the workers hand back through the queued post; `generation`
    //      names the check, so an overtaken one's results are dropped ----
    void check_progressed(unsigned generation, int percent, const QString& activity);
    void check_succeeded(unsigned generation, UpdateRun run);
    void check_failed(unsigned generation, const QString& finished, const QString& message);
    void envelope_finished(const orbit_envelope::ReportResult& result, double elapsed);
    void envelope_failed(const QString& message);

    // ---- scheduled task, envelope and help: task_dialogs.cpp, envelope_dialog.cpp, help_dialogs.cpp ----
    // The result tab; absent until the first result.
    QWidget* envelope_tab() const { return envelope_tab_; }
    // One run at a time writes the report files.
    bool envelope_running() const { return envelope_running_; }
    void schedule();
    void unschedule();
    void envelope_dialog();
    void start_envelope(const std::string& when_text, double cadence,
                         const std::optional<orbit_envelope::Site>& site = std::nullopt);
    // The result tab from the rows the report files were written from.
    void show_envelope_result(const orbit_envelope::ReportResult& result, double elapsed);
    void show_help();
    void check_updates();
    // The manifest's `bytes`, or why it could not be read.
    void show_update_answer(const std::string& bytes, const std::string& failure, bool local);
    void open_website();
    void about();
    void save_settings_file(const Settings& values);
    // ---- editing CUSTOM.ORB, choosing it, the settings dialog
    //      (apply_remove.cpp, orbit_file_dialogs.cpp, settings_dialog.cpp) ----
    std::vector<std::string> selected_update_keys() const;
    void apply_selected(bool confirm = true);
    void apply_selected_confirmed();
    void remove_selected();
    void choose_custom();
    void search_custom();
    void settings_dialog();
    // Saves the settings; false after an error box (over `parent`, else the
    // window) naming the reason.
    bool save_settings_or_report(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False when the stored results came from another file than custom_orb
    // names now, or the file changed since the check read it; then a check of
    // the file starts (after a warning with `tell`).
    bool results_match_orb_file(bool tell);
    // The error box of an edit whose write failed; false.
    bool report_write_failure(const std::exception& e);
    void missing_tycho_path_notice();
    void toggle_optimal_widths(QTreeWidget* tree, QPushButton* button);
    QPushButton* button(QWidget* parent, const QString& text, const QString& help_text);
    void classic_style();
    void menus();
    void widgets();
    QListWidget* list_tab(const QString& title, const QString& hint);
    QTreeWidget* orbit_table_tab(const QString& title, const QString& hint);
    void responsive_layout(int width);
    void fill_update_lists();

    ApplicationSetup setup_;
    Dialogs* dialogs_;
    TychoLookup tycho_;
    std::shared_ptr<GuiPost> post_;
    QPixmap logo_;
    ProgressArea* progress_ = nullptr;
    QPointer<QWidget> envelope_tab_;
    // The last check and the edits made from it; empty before the first.
    std::optional<UpdateRun> update_;
    // Counts the checks started; results of an overtaken one are dropped.
    unsigned check_generation_ = 0;
    bool envelope_running_ = false;
    QString status_text_;
};

}  // namespace larkspan::gui
