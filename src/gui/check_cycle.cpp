// The check: download through the freshness gate, read the local file and
// compare, on a worker thread; progress and the outcome reach the cycle
// through queued calls.
#include "gui/check_cycle.hpp"

#include <thread>

#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/window_context.hpp"
#include "gui/window_surface.hpp"

namespace larkspan::gui {
namespace {

// Copies of what the worker reads, so the window may change its settings meanwhile.
struct CheckInput {
    std::string source_url;
    std::string custom_orb;
    Language language = Language::german;
    DownloadOptions download;
    unsigned generation = 0;
};

}  // namespace

// The check's worker; never touches a widget or a field of the cycle.
class CheckWorker {
public:
    static void run(const CheckInput& input, const std::shared_ptr<GuiPost>& post, CheckCycle* cycle);

private:
    static void progress(GuiPost& post, CheckCycle* cycle, const CheckInput& input, const Progress& step);
};

// Any thread; worded in the interface language and posted without waiting.
void CheckWorker::progress(GuiPost& post, CheckCycle* cycle, const CheckInput& input, const Progress& step) {
    const QString text = activity_text(step.activity, input.language);
    post.post([cycle, percent = step.percent, text, generation = input.generation] {
        cycle->progressed(generation, percent, text);
    });
}

void CheckWorker::run(const CheckInput& input, const std::shared_ptr<GuiPost>& post, CheckCycle* cycle) {
    try {
        UpdateRun run = UpdateRun::check(
            input.source_url, input.custom_orb,
            [&](const Progress& step) { progress(*post, cycle, input, step); },
            input.download, /*guard_file=*/true);
        post->post([cycle, run = std::move(run), generation = input.generation]() mutable {
            cycle->succeeded(generation, std::move(run));
        });
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        const QString message = ui_text(Tx::check_failed, input.language).arg(error);
        const QString finished = ui_text(Tx::check_finished, input.language);
        post->post([cycle, finished, message, generation = input.generation] {
            cycle->failed(generation, finished, message);
        });
    }
}

CheckCycle::CheckCycle(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post,
                       DownloadOptions download, std::function<void()> choose_orbit_file)
    : context_(context),
      surface_(surface),
      post_(std::move(post)),
      download_(std::move(download)),
      choose_orbit_file_(std::move(choose_orbit_file)) {}

QString CheckCycle::text(Tx id) const { return context_.text(id); }

void CheckCycle::refresh() {
    if (!gate_) {
        begin_check();
        return;
    }
    // Counted as running while it waits, so no round starts before it.
    running_ = true;
    gate_([this] { begin_check(); });
}

void CheckCycle::begin_check() {
    surface_.set_status(text(Tx::checking_current_orbits));
    surface_.start_progress();
    surface_.set_progress(2, text(Tx::preparing_check));
    running_ = true;
    CheckInput input{source_url(context_.settings(), OnOtherType::empty), context_.orbit_path(),
                     context_.language(), download_, ++generation_};
    // Detached: closing the window ends the program without waiting for a download.
    std::thread([input = std::move(input), post = post_, cycle = this] { CheckWorker::run(input, post, cycle); })
        .detach();
}

// A newer check is on its way when the generation differs: the older one's
// results are dropped.
void CheckCycle::progressed(unsigned generation, int percent, const QString& activity) {
    if (generation == generation_) surface_.set_progress(percent, activity);
}

void CheckCycle::succeeded(unsigned generation, UpdateRun run) {
    if (generation != generation_) return;
    running_ = false;
    show_result(std::move(run));
}

void CheckCycle::failed(unsigned generation, const QString& finished, const QString& message) {
    if (generation != generation_) return;
    running_ = false;
    surface_.set_progress(100, finished);
    surface_.set_status(message);
}

void CheckCycle::show_result(UpdateRun run) {
    update_ = std::move(run);
    const OrbitFile& existing = update_->local();
    const OrbitFile& current = update_->current();
    const Comparison& cmp = update_->comparison();
    surface_.set_progress(100, text(Tx::check_complete));
    OrbitTabs& tabs = surface_.tabs();
    tabs.show_comparison(cmp);
    // The table's width must be current before the columns are shared out.
    surface_.settle_layout();
    tabs.show_stored(existing);

    const std::optional<FormatCheck> format = update_->format_check();
    const bool format_ok = !format || format->agrees;
    const QString format_text =
        format ? QString::fromStdString(format->message) : text(Tx::tycho_file_is_still_empty);
    const QString prefix = text(format_ok ? Tx::format_ok : Tx::format_warning);
    const QString summary =
        text(Tx::check_summary)
            // One pass, so a "%" in the detail text is never taken for a place holder.
            .arg(QString::fromStdString(update_->source_detail()), QString::number(current.size()),
                 QString::number(existing.size()), QString::number(cmp.new_keys.size()),
                 QString::number(cmp.changed.size()), QString::number(cmp.stale.size()));
    surface_.set_status(summary + " " + prefix + ": " + format_text);

    // Immediate update: everything listed goes in without a question.
    if (update_->applies_immediately(context_.settings())) {
        tabs.select_all_updates();
        apply_selected(false);
    }
}

void CheckCycle::show_watch_round(UpdateRun run) {
    update_ = std::move(run);
    OrbitTabs& tabs = surface_.tabs();
    tabs.show_comparison(update_->comparison());
    surface_.settle_layout();
    tabs.show_stored(update_->local());
}

}  // namespace larkspan::gui
