#pragma once
// The program's main window. It composes its parts — the menus, the control
// buttons, the tabs with their lists and the stored-orbits table, the
// progress area — and runs the workflow between them: the check, applying
// and removing orbits, the envelope run. The dialogs live in their own files
// and get the window's context, not the window.
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/main_menus.hpp"
#include "gui/texts.hpp"
#include "gui/tycho_lookup.hpp"
#include "orbit_envelope/report.hpp"
#include "source/orbfeed.hpp"
#include "workflow/settings.hpp"
#include "workflow/update_manifest.hpp"
#include "workflow/update_run.hpp"

class QKeyEvent;
class QLabel;

namespace larkspan::gui {

class ControlButtons;
class Dialogs;
class GuiPost;
class OrbitTabs;
class ProgressArea;
class WindowContext;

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

class Application : public QMainWindow {
    Q_OBJECT
public:
    explicit Application(ApplicationSetup setup = {});
    ~Application() override;

    // ---- the parts (rebuilt with the language) and what they show ----
    Settings& settings();
    const Settings& settings() const;
    Language language() const;
    // A text of the window in its language.
    QString text(Tx id) const { return ui_text(id, language()); }
    Dialogs& dialogs() const;
    const MenuActions& menu_actions() const { return menu_actions_; }
    ControlButtons& controls() const { return *controls_; }
    OrbitTabs& tabs() const { return *tabs_; }
    const ProgressArea& progress() const { return *progress_; }
    const QLabel& status_line() const { return *status_label_; }
    const QLabel& path_line() const { return *path_label_; }
    QString status() const { return status_text_; }
    // The last check, with the edits made from it; none before the first.
    const UpdateRun* last_check() const { return update_ ? &*update_ : nullptr; }
    // One envelope run at a time writes the report files.
    bool envelope_running() const { return envelope_running_; }

    // ---- commands ----
    void refresh();
    void apply_selected(bool confirm = true);
    void remove_selected();
    void choose_custom();
    void search_custom();
    void select_all();
    // Ctrl+A anywhere in the program: select_all, and the key goes no further.
    bool select_all_shortcut(const QKeyEvent& key);
    void settings_dialog();
    void schedule();
    void unschedule();
    void envelope_dialog();
    // `site_text` as the dialog checked it, looked up by the worker.
    void start_envelope(const std::string& when_text, double cadence, const std::string& site_text = {},
                        const orbit_envelope::PlanSettings& plan = {});
    void show_help();
    void check_updates();
    void open_website();
    void about();
    void set_status(const QString& message);
    // Builds every part anew in the current language; the state survives.
    void rebuild();
    // The lists and the table from a check, and the immediate update when set.
    void show_check_result(UpdateRun run);
    // The result tab from the rows the report files were written from.
    void show_envelope_result(const orbit_envelope::ReportResult& result, double elapsed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The workers of the check and the envelope run; they hand their results
    // back through the members below, posted to the window's thread.
    friend class CheckWorker;
    friend class EnvelopeWorker;
    // `generation` names the check, so an overtaken one's results are dropped.
    void check_progressed(unsigned generation, int percent, const QString& activity);
    void check_succeeded(unsigned generation, UpdateRun run);
    void check_failed(unsigned generation, const QString& finished, const QString& message);
    void envelope_progressed(int percent, const QString& activity);
    void envelope_finished(const orbit_envelope::ReportResult& result, double elapsed);
    void envelope_failed(const QString& message);
    void show_update_answer(const UpdateManifest& manifest);

    void set_progress(double percent, const QString& activity);
    // False when the stored results came from another file than custom_orb
    // names now, or the file changed since the check read it; then a check of
    // the file starts (after a warning with `tell`).
    bool results_match_orb_file(bool tell);
    // The error box of an edit whose write failed.
    void report_write_failure(const std::exception& e);
    void missing_tycho_path_notice();
    void classic_style();
    void build_parts();
    void responsive_layout(int width);

    ApplicationSetup setup_;
    TychoLookup tycho_;
    std::unique_ptr<WindowContext> context_;
    std::shared_ptr<GuiPost> post_;
    QPixmap logo_;
    // The parts; owned by the widget tree and made anew by rebuild().
    MenuActions menu_actions_;
    ControlButtons* controls_ = nullptr;
    OrbitTabs* tabs_ = nullptr;
    ProgressArea* progress_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* path_label_ = nullptr;
    // The last check and the edits made from it; empty before the first.
    std::optional<UpdateRun> update_;
    // Counts the checks started; results of an overtaken one are dropped.
    unsigned check_generation_ = 0;
    bool envelope_running_ = false;
    QString status_text_;
};

}  // namespace larkspan::gui
