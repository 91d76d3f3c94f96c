// The night watch's rounds on a worker thread, posted back like the check's.
#include "gui/night_watch.hpp"

#include <QDateTime>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>

#include "gui/gui_post.hpp"
#include "gui/notifier.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/desktop.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "gui/window_surface.hpp"
#include "platform/system.hpp"
#include "platform/utc_time.hpp"
#include "workflow/envelope_run.hpp"

namespace larkspan::gui {
namespace env = orbit_envelope;

// What a round hands back to the window.
struct NightWatch::Outcome {
    WatchRound round;
    Settings settings;                // the copy the round may have stamped
    // The lists against the user's file as it reads after the round, when
    // CUSTOM.ORB came anew; an apply or removal goes on from them.
    std::optional<UpdateRun> update;
    double elapsed = 0;
};

namespace {

// Copies of what the worker reads: the window may change its settings meanwhile.
struct RoundInput {
    Settings settings;
    std::string orbit_path;
    std::filesystem::path program_dir;
    DownloadOptions download;
    platform::Instant now;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<std::optional<Watch>> watch;
};

// The options as the command line builds them from the stored settings,
// with the envelope dialog's site and optics.
WatchOptions watch_options(const RoundInput& in) {
    WatchOptions w;
    w.source_url = shown_source_url(in.settings);
    w.orbit_path = in.orbit_path;
    w.apply = watch_settings(in.settings).apply && !in.orbit_path.empty();
    w.download = in.download;
    w.cancelled = [flag = in.cancelled] { return flag->load(); };
    const EnvelopeChoices choices = envelope_choices(in.settings);
    if (!choices.site_text.empty()) {
        EnvelopeRequest request = envelope_request(choices);
        request.options.want_pictures = true;  // the Tonight tab shows them
        w.variants_url = request.variants_url;
        w.cadence_seconds = choices.cadence_seconds;
        w.envelope = request.options;
        w.report_html = env::default_out(in.program_dir);
        w.report_json = env::default_json(in.program_dir);
    }
    return w;
}

// Never touches a widget or the watch's fields.
void run_round(RoundInput in, Settings& settings_out, WatchRound& out, std::optional<UpdateRun>& update) {
    try {
        // Made here: the site's code is looked up in a file.
        if (!*in.watch) in.watch->emplace(watch_options(in));
        out = (*in.watch)->round(in.now, in.settings);
    } catch (const std::exception& e) {
        // Settings the watch cannot start from: a failed round, as any other.
        out = {};
        out.failed = true;
        WatchEvent failed;
        failed.kind = WatchEvent::Kind::failed;
        failed.utc = in.now;
        failed.reason = e.what();
        out.events.push_back(failed);
    }
    if (out.current) {
        try {
            update = UpdateRun::against_file(*out.current, out.source_detail, in.orbit_path, /*guard_file=*/true);
        } catch (const std::exception&) {
            // Unreadable now: the lists stay as they were, the next edit checks first.
        }
    }
    settings_out = std::move(in.settings);
}

QString hhmm(const QDateTime& t) { return t.toString("HH:mm"); }

}  // namespace

QStringList event_cells(const WatchEvent& e, Language language) {
    const std::string iso = iso_utc(e.utc);
    const QString time = QString::fromStdString(iso.substr(0, 10) + " " + iso.substr(11, 5));
    QString kind;
    switch (e.kind) {
        case WatchEvent::Kind::new_object: kind = ui_text(Tx::event_new, language); break;
        case WatchEvent::Kind::changed: kind = ui_text(Tx::event_changed, language); break;
        case WatchEvent::Kind::gone: kind = ui_text(Tx::event_gone, language); break;
        case WatchEvent::Kind::observable: kind = ui_text(Tx::event_observable, language); break;
        case WatchEvent::Kind::failed:
            kind = ui_text(Tx::event_failed, language).arg(QString::fromStdString(e.reason));
            break;
    }
    return {time, kind, QString::fromStdString(e.designation),
            e.priority ? QString::number(*e.priority) : QString()};
}

NightWatch::NightWatch(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post,
                       DownloadOptions download, Notifier& notifier, std::function<platform::Instant()> clock,
                       NightWatchHooks hooks)
    : context_(context),
      surface_(surface),
      post_(std::move(post)),
      download_(std::move(download)),
      notifier_(notifier),
      clock_(std::move(clock)),
      hooks_(std::move(hooks)),
      timer_(std::make_unique<QTimer>()) {
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { start_round(); });
}

NightWatch::~NightWatch() {
    timer_->stop();
    if (cancelled_) cancelled_->store(true);
    // Its writes are atomic, but a round is let finish so none is left behind.
    if (worker_.joinable()) worker_.join();
}

QString NightWatch::text(Tx id) const { return context_.text(id); }

void NightWatch::set_on(bool on) {
    WatchSettings stored = watch_settings(context_.settings());
    if (stored.enabled != on) {
        stored.enabled = on;
        set_watch_settings(context_.settings(), stored);
        context_.save_or_report();
    }
    if (on == on_) return;
    on_ = on;
    timer_->stop();
    if (cancelled_) cancelled_->store(true);
    ++session_;
    if (!on) {
        surface_.set_status(text(Tx::watch_stopped));
        return;
    }
    watch_ = std::make_shared<std::optional<Watch>>();
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    surface_.set_status(text(Tx::watch_started));
    // A round of the earlier session still running starts this one when it ends.
    if (!running_) start_round();
}

void NightWatch::restart() {
    if (!on_) return;
    set_on(false);
    set_on(true);
}

void NightWatch::round_now() {
    if (!on_ || running_) return;
    timer_->stop();
    start_round();
}

void NightWatch::when_idle(std::function<void()> call) {
    if (!running_) {
        call();
        return;
    }
    surface_.set_status(text(Tx::watch_waits_for_round));
    waiting_.push_back(std::move(call));
}

void NightWatch::start_round() {
    if (!on_ || running_) return;
    if (hooks_.others_busy && hooks_.others_busy()) {
        // A check or envelope run is writing or showing: try again shortly.
        timer_->start(300);
        return;
    }
    running_ = true;
    RoundInput input{context_.settings(), context_.orbit_path(), desktop_services().program_dir(),
                     download_, clock_(), cancelled_, watch_};
    if (worker_.joinable()) worker_.join();  // the last one has posted its end
    worker_ = std::thread([input = std::move(input), post = post_, self = this, session = session_]() mutable {
        const auto started = std::chrono::steady_clock::now();
        auto outcome = std::make_shared<Outcome>();
        run_round(std::move(input), outcome->settings, outcome->round, outcome->update);
        outcome->elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        post->post([self, session, outcome] { self->round_done(session, outcome); });
    });
}

void NightWatch::round_done(unsigned session, std::shared_ptr<Outcome> outcome) {
    running_ = false;
    if (worker_.joinable()) worker_.join();
    if (session == session_ && on_) {
        const WatchRound& round = outcome->round;
        // A round cut short by turning the watch off is no failure to tell.
        if (!(round.failed && cancelled_->load())) {
            // Rounds newest first; a round's own events in the order they came.
            events_.insert(events_.begin(), round.events.begin(), round.events.end());
            show_events();
            if (outcome->update && hooks_.show_update) hooks_.show_update(std::move(*outcome->update));
            if (round.report && hooks_.show_report) hooks_.show_report(round.report, outcome->elapsed);
            for (const WatchEvent& e : round.events) announce(e);
            // An apply stamped the copy: the window's settings take the stamp.
            const std::string stamp = last_orbit_refresh(outcome->settings);
            if (round.applied > 0 && !stamp.empty() && stamp != last_orbit_refresh(context_.settings())) {
                stamp_orbit_refresh(context_.settings(), stamp);
                context_.save_or_report();
            }
        }
        last_round_ = hhmm(QDateTime::currentDateTime());
        schedule_next();
    } else if (on_) {
        start_round();  // turned off and on again during the round
    }
    // What waited for the round runs now, in the order asked.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& call : waiting) call();
}

void NightWatch::schedule_next() {
    const std::chrono::seconds interval(60LL * watch_settings(context_.settings()).interval_minutes);
    const std::chrono::seconds wait = (*watch_) ? (*watch_)->next_wait(interval) : interval;
    timer_->start(std::chrono::milliseconds(wait));
    const QString next = hhmm(QDateTime::currentDateTime().addSecs(wait.count()));
    surface_.set_status(text(Tx::watch_status).arg(last_round_, next));
}

void NightWatch::announce(const WatchEvent& e) {
    const WatchSettings s = watch_settings(context_.settings());
    const bool is_new = e.kind == WatchEvent::Kind::new_object;
    // Without a site there is no priority to judge by: every new object is told.
    const bool loud = (is_new && (!e.priority || *e.priority >= s.notify_priority)) ||
                      e.kind == WatchEvent::Kind::observable;
    if (!loud) return;
    const QString name = QString::fromStdString(e.designation);
    const QString title = text(is_new ? Tx::notification_title_new : Tx::notification_title_observable).arg(name);
    const QString priority = e.priority ? text(Tx::notification_priority).arg(*e.priority)
                                        : text(Tx::notification_no_priority);
    const auto clock = [](const std::string& iso) { return QString::fromStdString(iso.substr(11, 5)); };
    QString visible = text(Tx::notification_not_visible);
    if (!e.visible_from_utc.empty() && !e.visible_until_utc.empty()) {
        visible = text(Tx::notification_visible).arg(clock(e.visible_from_utc), clock(e.visible_until_utc));
    } else if (!e.priority) {
        visible.clear();  // nothing planned, so nothing to say about the night
    }
    const QString message = visible.isEmpty() ? priority : priority + ", " + visible;
    notifier_.notify(title, message, [this, designation = e.designation] {
        if (hooks_.show_object) hooks_.show_object(designation);
    });
    notifier_.alert(context_.window());
    if (s.sound) notifier_.beep();
}

void NightWatch::show_events() {
    if (events_.empty() && !on_) return;
    const Language language = context_.language();
    auto* tree = new QTreeWidget();
    tree->setObjectName("watch_events");
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setHeaderLabels({text(Tx::event_time), text(Tx::event_kind), text(Tx::event_object),
                           text(Tx::event_priority)});
    tree->setToolTip(text(Tx::events_hint));
    QList<QTreeWidgetItem*> items;
    for (const WatchEvent& e : events_) {
        auto* item = new QTreeWidgetItem(event_cells(e, language));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    tree->addTopLevelItems(items);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c : {0, 2, 3}) tree->resizeColumnToContents(c);
    tree->setColumnWidth(0, std::max(tree->columnWidth(0), 130));
    tree->setColumnWidth(2, std::max(tree->columnWidth(2), 110));
    tree->setColumnWidth(3, std::max(tree->columnWidth(3), 70));
    surface_.tabs().show_events_tab(tree, text(Tx::tab_events));
    events_tab_ = tree;
}

}  // namespace larkspan::gui
