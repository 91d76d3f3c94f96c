// The check: download through the freshness gate, read the local file and
// compare, on a worker thread; progress and the outcome reach the window
// through queued calls.
#include <QLayout>
#include <thread>

#include "gui/application.hpp"
#include "gui/dialogs.hpp"
#include "gui/gui_post.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/progress_area.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"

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

// The check's worker; never touches a widget or a field of the window.
class CheckWorker {
public:
    static void run(const CheckInput& input, const std::shared_ptr<GuiPost>& post, Application* window);

private:
    static void progress(GuiPost& post, Application* window, const CheckInput& input, const Progress& step);
};

// Any thread; worded in the interface language and posted without waiting.
void CheckWorker::progress(GuiPost& post, Application* window, const CheckInput& input, const Progress& step) {
    const QString text = activity_text(step.activity, input.language);
    post.post([window, percent = step.percent, text, generation = input.generation] {
        window->check_progressed(generation, percent, text);
    });
}

void CheckWorker::run(const CheckInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    try {
        UpdateRun run = UpdateRun::check(
            input.source_url, input.custom_orb,
            [&](const Progress& step) { progress(*post, window, input, step); },
            input.download, /*guard_file=*/true);
        post->post([window, run = std::move(run), generation = input.generation]() mutable {
            window->check_succeeded(generation, std::move(run));
        });
    } catch (const std::exception& e) {
        const QString error = error_text(e);
        const QString message = ui_text(Tx::check_failed, input.language).arg(error);
        const QString finished = ui_text(Tx::check_finished, input.language);
        post->post([window, finished, message, generation = input.generation] {
            window->check_failed(generation, finished, message);
        });
    }
}

void Application::refresh() {
    set_status(text(Tx::checking_current_orbits));
    progress_->start();
    set_progress(2, text(Tx::preparing_check));
    CheckInput input{source_url(settings(), OnOtherType::empty), context_->orbit_path(), language(),
                     setup_.download, ++check_generation_};
    // Detached: closing the window ends the program without waiting for a download.
    std::thread([input = std::move(input), post = post_, window = this] { CheckWorker::run(input, post, window); })
        .detach();
}

// A newer check is on its way when the generation differs: the older one's
// results are dropped.
void Application::check_progressed(unsigned generation, int percent, const QString& activity) {
    if (generation == check_generation_) set_progress(percent, activity);
}

void Application::check_succeeded(unsigned generation, UpdateRun run) {
    if (generation == check_generation_) show_check_result(std::move(run));
}

void Application::check_failed(unsigned generation, const QString& finished, const QString& message) {
    if (generation != check_generation_) return;
    set_progress(100, finished);
    set_status(message);
}

void Application::set_progress(double percent, const QString& activity) { progress_->show_step(percent, activity); }

void Application::show_check_result(UpdateRun run) {
    update_ = std::move(run);
    const OrbitFile& existing = update_->local();
    const OrbitFile& current = update_->current();
    const Comparison& cmp = update_->comparison();
    set_progress(100, text(Tx::check_complete));
    tabs_->show_comparison(cmp);
    // The table's width must be current before the columns are shared out.
    if (QLayout* layout = centralWidget()->layout()) layout->activate();
    tabs_->show_stored(existing);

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
    set_status(summary + " " + prefix + ": " + format_text);

    // Immediate update: everything listed goes in without a question.
    if (update_->applies_immediately(settings())) {
        tabs_->select_all_updates();
        apply_selected(false);
    }
}

}  // namespace larkspan::gui
