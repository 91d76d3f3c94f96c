#pragma once
// The night watch in the window: rounds of the watch on a worker, one at a
// time, at the interval of the settings; each round's lists, envelope and
// plan shown as after a check or an envelope run; its events in their own
// tab; new and newly observable objects announced on the desktop. A check
// or an envelope run asked for during a round waits for its end, and a
// round due while one of them runs waits for theirs.
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/orbit_file.hpp"
#include "gui/texts.hpp"
#include "platform/clock.hpp"
#include "source/orbfeed.hpp"
#include "workflow/update_run.hpp"
#include "workflow/watch.hpp"

class QTimer;
class QTreeWidget;

namespace larkspan::gui {

class GuiPost;
class Notifier;
class WindowContext;
class WindowSurface;

// What the watch asks of the window around it.
struct NightWatchHooks {
    // A check or an envelope run is under way: the round waits.
    std::function<bool()> others_busy;
    // The lists of a round whose CUSTOM.ORB came anew, against the orbit
    // file as it read after the round.
    std::function<void(UpdateRun)> show_update;
    // The round's report (also one without a plan) and how long the round took.
    std::function<void(std::shared_ptr<const orbit_envelope::ReportResult>, double)> show_report;
    // Brings the window forward with the object selected in the Tonight tab.
    std::function<void(const std::string&)> show_object;
};

class NightWatch {
public:
    NightWatch(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post,
               DownloadOptions download, Notifier& notifier, std::function<platform::Instant()> clock,
               NightWatchHooks hooks);
    // Cancels a round in flight and waits for it.
    ~NightWatch();

    // Turns the watch on (the first round starts at once) or off, and stores it.
    void set_on(bool on);
    bool on() const { return on_; }
    // The settings changed: the watch starts afresh with them.
    void restart();
    // Starts the next round now instead of at its time.
    void round_now();
    bool round_running() const { return running_; }
    // Runs `call` now, or once the round in flight has ended.
    void when_idle(std::function<void()> call);
    // The latest round's first; each round's in their order (gone, changed,
    // new, observable).
    const std::vector<WatchEvent>& events() const { return events_; }
    // The events tab anew (after the window rebuilt its tabs).
    void show_events();

private:
    struct Outcome;
    void start_round();
    void round_done(unsigned session, std::shared_ptr<Outcome> outcome);
    void announce(const WatchEvent& event);
    void schedule_next();
    QString text(Tx id) const;

    WindowContext& context_;
    WindowSurface& surface_;
    std::shared_ptr<GuiPost> post_;
    DownloadOptions download_;
    Notifier& notifier_;
    std::function<platform::Instant()> clock_;
    NightWatchHooks hooks_;
    std::unique_ptr<QTimer> timer_;
    bool on_ = false;
    bool running_ = false;
    // Counts the times the watch was turned on; a round of an earlier one is dropped.
    unsigned session_ = 0;
    // The watch of this session, made by its first round on the worker.
    std::shared_ptr<std::optional<Watch>> watch_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::thread worker_;
    std::vector<std::function<void()>> waiting_;
    std::vector<WatchEvent> events_;
    QPointer<QTreeWidget> events_tab_;
    QString last_round_;
};

// One row of the events tab: time, event, object, priority.
QStringList event_cells(const WatchEvent& event, Language language);

}  // namespace larkspan::gui
