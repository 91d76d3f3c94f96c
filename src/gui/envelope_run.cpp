// The envelope run: the worker on a detached thread, its progress and
// outcome posted to the window's thread like the check's, and the result tab.
#include "gui/envelope_run.hpp"

#include <chrono>
#include <thread>

#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/envelope_dialog.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/gui_post.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/tonight_tab.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "gui/window_surface.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

// Copies of what the worker needs; it never reads the window.
struct EnvelopeInput {
    std::string when_text;
    EnvelopeChoices choices;
    std::filesystem::path html;
    std::filesystem::path json;
    Language language = Language::german;
};

}  // namespace

// The envelope run's worker: touches no widget; everything reaches the
// run through `post`.
class EnvelopeWorker {
public:
    static void run(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, EnvelopeRun* envelope);
};

void EnvelopeWorker::run(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, EnvelopeRun* envelope) {
    const auto started = std::chrono::steady_clock::now();
    try {
        // The list of observatories is read here, never on the window's thread.
        EnvelopeRequest request = envelope_request(input.choices);
        request.options.want_pictures = true;
        auto result = std::make_shared<const env::ReportResult>(env::generate_report(
            input.when_text, input.choices.cadence_seconds, request.variants_url, input.html, input.json,
            [&](const Progress& step) {
                const QString text = activity_text(step.activity, input.language);
                post->post([envelope, percent = step.percent, text] { envelope->progressed(percent, text); });
            },
            request.options));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        post->post([envelope, result = std::move(result), elapsed] { envelope->finished(result, elapsed); });
    } catch (const std::exception& e) {
        const QString message = ui_text(Tx::envelope_failed, input.language).arg(error_text(e));
        // Progress and status stay as they were: the box says what happened.
        post->post([envelope, message] { envelope->failed(message); });
    }
}

EnvelopeRun::EnvelopeRun(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post)
    : context_(context), surface_(surface), post_(std::move(post)) {}

void EnvelopeRun::open_dialog() {
    EnvelopeRunner runner{[this] { return running_; },
                          [this](const std::string& when_text, const EnvelopeChoices& choices) {
                              start(when_text, choices);
                          }};
    (new EnvelopeDialog(context_, std::move(runner)))->show();
}

void EnvelopeRun::start(const std::string& when_text, const EnvelopeChoices& choices) {
    if (!gate_) {
        begin(when_text, choices);
        return;
    }
    // Counted as running while it waits, so the dialog does not start a second.
    running_ = true;
    gate_([this, when_text, choices] { begin(when_text, choices); });
}

void EnvelopeRun::begin(const std::string& when_text, const EnvelopeChoices& choices) {
    surface_.set_status(context_.text(Tx::calculating_motion_and_pa_envelope));
    surface_.start_progress();
    surface_.set_progress(2, context_.text(Tx::preparing_envelope_calculation));
    const std::filesystem::path program = desktop_services().program_dir();
    EnvelopeInput input{when_text, choices, env::default_out(program), env::default_json(program),
                        context_.language()};
    running_ = true;
    // Detached like the check: closing the window does not wait for the run.
    std::thread([input = std::move(input), post = post_, envelope = this] {
        EnvelopeWorker::run(input, post, envelope);
    }).detach();
}

void EnvelopeRun::progressed(int percent, const QString& activity) { surface_.set_progress(percent, activity); }

void EnvelopeRun::finished(std::shared_ptr<const env::ReportResult> result, double elapsed) {
    running_ = false;
    show_shared(std::move(result), elapsed);
}

void EnvelopeRun::failed(const QString& message) {
    running_ = false;
    context_.dialogs().error(&context_.window(), message);
}

void EnvelopeRun::show_result(const env::ReportResult& result, double elapsed) {
    show_shared(std::make_shared<const env::ReportResult>(result), elapsed);
}

void EnvelopeRun::show_shared(std::shared_ptr<const env::ReportResult> result, double elapsed) {
    surface_.set_progress(100, context_.text(Tx::envelope_calculation_complete));
    surface_.set_status(context_.text(Tx::envelope_created_1_objects_2)
                            .arg(QString::number(result->objects.size()), QString::number(result->samples),
                                 QString::number(elapsed, 'f', 1)));
    // Without a plan (no site, or one without a horizon) an earlier
    // night's tab would mislead: it goes.
    TonightTab* tonight = has_tonight_plan(*result) ? new TonightTab(result, context_.language()) : nullptr;
    auto* tab = new EnvelopeTab(std::move(result), context_.language());
    surface_.tabs().show_envelope_tab(tab, context_.text(Tx::motion_and_pa_envelope));
    surface_.tabs().show_tonight_tab(tonight, context_.text(Tx::tab_tonight));
    surface_.settle_layout();
    tab->settle();
    if (tonight) tonight->settle();
}

}  // namespace larkspan::gui
