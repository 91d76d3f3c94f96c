#pragma once
// The window's check cycle: the check on a worker thread, its result in the
// tabs and the status line, the immediate update, and applying and removing
// the selected orbits, each followed by a new check. The window composes
// one; it outlives the widgets rebuilt with the language.
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "gui/texts.hpp"
#include "source/orbfeed.hpp"
#include "workflow/update_run.hpp"

namespace larkspan::gui {

class GuiPost;
class WindowContext;
class WindowSurface;

class CheckCycle {
public:
    // `choose_orbit_file` runs when orbits are to be applied while no orbit
    // file is set.
    CheckCycle(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post,
               DownloadOptions download, std::function<void()> choose_orbit_file);

    // Starts a check (through the gate when one is set); the results of one
    // it overtakes are dropped.
    void refresh();
    // Starts checks through `gate`, which may hold one back until the night
    // watch's round ends.
    void set_gate(std::function<void(std::function<void()>)> gate) { gate_ = std::move(gate); }
    // Writes the selected new and updated orbits into the orbit file (after
    // a question when `confirm`) and checks again.
    void apply_selected(bool confirm = true);
    // Removes the selected stale orbits after a question and checks again.
    void remove_selected();
    // The lists and the table from a check, and the immediate update when set.
    void show_result(UpdateRun run);
    // The last check, with the edits made from it; none before the first.
    const UpdateRun* last_check() const { return update_ ? &*update_ : nullptr; }
    // A check is on its way.
    bool running() const { return running_; }
    // The lists and the table from a round of the night watch; an apply or
    // a removal goes on from them as from a check's (the watch applies by
    // itself when asked, so no immediate update here).
    void show_watch_round(UpdateRun run);

private:
    // The worker hands its results back through these, posted to the
    // window's thread; `generation` names the check.
    friend class CheckWorker;
    void progressed(unsigned generation, int percent, const QString& activity);
    void succeeded(unsigned generation, UpdateRun run);
    void failed(unsigned generation, const QString& finished, const QString& message);

    // False when the stored results came from another file than the orbit
    // file setting names now, or the file changed since the check read it;
    // then a check of the file starts (after a warning with `tell`).
    bool results_match_orb_file(bool tell);
    // The error box of an edit whose write failed.
    void report_write_failure(const std::exception& e);
    void begin_check();
    QString text(Tx id) const;

    WindowContext& context_;
    WindowSurface& surface_;
    std::shared_ptr<GuiPost> post_;
    DownloadOptions download_;
    std::function<void()> choose_orbit_file_;
    std::optional<UpdateRun> update_;
    // Counts the checks started.
    unsigned generation_ = 0;
    bool running_ = false;
    std::function<void(std::function<void()>)> gate_;
};

}  // namespace larkspan::gui
