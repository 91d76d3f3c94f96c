#pragma once
// The program's main window. It composes its parts — the menus, the control
// buttons, the tabs with their lists and the stored-orbits table, the
// progress area, the check cycle and the envelope run — and is the surface
// the last two show themselves on. The dialogs live in their own files and
// get the window's context, not the window.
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
#include "gui/window_surface.hpp"
#include "platform/clock.hpp"
#include "source/orbfeed.hpp"
#include "workflow/settings.hpp"
#include "workflow/update_manifest.hpp"

class QKeyEvent;
class QLabel;

namespace larkspan::gui {

class CheckCycle;
class ControlButtons;
class Dialogs;
class EnvelopeRun;
class GuiPost;
class NightWatch;
class Notifier;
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
    // The night watch's notifications; empty: the system tray's.
    Notifier* notifier = nullptr;
    // The night watch's clock; empty: the system's.
    std::function<platform::Instant()> clock;
};

inline constexpr int FIRST_CHECK_DELAY_MS = 120;
inline constexpr int NOTICE_DELAY_MS = 300;

class Application : public QMainWindow, private WindowSurface {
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
    OrbitTabs& tabs() const override { return *tabs_; }
    const ProgressArea& progress() const { return *progress_; }
    const QLabel& status_line() const { return *status_label_; }
    const QLabel& path_line() const { return *path_label_; }
    QString status() const { return status_text_; }
    // The check with applying and removing orbits, and the envelope run;
    // both keep their state across rebuild().
    CheckCycle& check_cycle() const { return *check_; }
    EnvelopeRun& envelope_run() const { return *envelope_; }
    NightWatch& night_watch() const { return *watch_; }

    // ---- commands ----
    void choose_custom();
    void search_custom();
    void select_all();
    // Ctrl+A anywhere in the program: select_all, and the key goes no further.
    bool select_all_shortcut(const QKeyEvent& key);
    void settings_dialog();
    void schedule();
    void unschedule();
    void show_help();
    void check_updates();
    void open_website();
    void about();
    void set_status(const QString& message) override;
    // Forward, with the object selected in the Tonight tab when it has one.
    void show_object(const std::string& designation);
    // Builds every part anew in the current language; the state survives.
    void rebuild();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowSurface& surface() { return *this; }
    void show_update_answer(const UpdateManifest& manifest);
    void start_progress() override;
    void set_progress(double percent, const QString& activity) override;
    void settle_layout() override;
    void missing_tycho_path_notice();
    void classic_style();
    void build_parts();
    void responsive_layout(int width);

    ApplicationSetup setup_;
    TychoLookup tycho_;
    std::unique_ptr<WindowContext> context_;
    std::shared_ptr<GuiPost> post_;
    std::unique_ptr<CheckCycle> check_;
    std::unique_ptr<EnvelopeRun> envelope_;
    std::unique_ptr<Notifier> own_notifier_;
    std::unique_ptr<NightWatch> watch_;
    QPixmap logo_;
    // The parts; owned by the widget tree and made anew by rebuild().
    MenuActions menu_actions_;
    ControlButtons* controls_ = nullptr;
    OrbitTabs* tabs_ = nullptr;
    ProgressArea* progress_ = nullptr;
    QLabel* status_label_ = nullptr;
    QLabel* path_label_ = nullptr;
    QString status_text_;
};

}  // namespace larkspan::gui
