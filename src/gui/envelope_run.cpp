// The envelope run: the worker on a detached thread, its progress and
// outcome posted to the window like the check's, and the result tab.
#include <QLayout>
#include <chrono>
#include <thread>

#include "workflow/constants.hpp"
#include "gui/application.hpp"
#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/envelope_dialog.hpp"
#include "gui/envelope_tab.hpp"
#include "gui/gui_post.hpp"
#include "gui/orbit_tabs.hpp"
#include "gui/progress_area.hpp"
#include "gui/texts.hpp"
#include "orbit_envelope/report.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

// Copies of what the worker needs; it never reads the window.
struct EnvelopeInput {
    std::string when_text;
    double cadence = 60;
    std::string source_url;
    std::filesystem::path html;
    std::filesystem::path json;
    Language language = Language::german;
    std::string site_text;  // empty: none
    std::filesystem::path observatory_list;
    orbit_envelope::PlanSettings plan;
};

}  // namespace

// The envelope run's worker: touches no widget; everything reaches the
// window through `post`.
class EnvelopeWorker {
public:
    static void run(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, Application* window);
};

void EnvelopeWorker::run(const EnvelopeInput& input, const std::shared_ptr<GuiPost>& post, Application* window) {
    const auto started = std::chrono::steady_clock::now();
    try {
        env::ReportOptions options;
        // The list is read here, never on the window's thread.
        if (!input.site_text.empty()) options.site = env::parse_site(input.site_text, input.observatory_list);
        options.want_pictures = true;
        options.plan = input.plan;
        const env::ReportResult result = env::generate_report(
            input.when_text, input.cadence, input.source_url, input.html, input.json,
            [&](const Progress& step) {
                const QString text = activity_text(step.activity, input.language);
                post->post([window, percent = step.percent, text] { window->envelope_progressed(percent, text); });
            },
            options);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        post->post([window, result, elapsed] {
            window->envelope_finished(result, elapsed);
        });
    } catch (const std::exception& e) {
        const QString message = ui_text(Tx::envelope_failed, input.language).arg(error_text(e));
        // Progress and status stay as they were: the box says what happened.
        post->post([window, message] {
            window->envelope_failed(message);
        });
    }
}

void Application::envelope_dialog() {
    EnvelopeRunner runner{[this] { return envelope_running_; },
                          [this](const std::string& when_text, double cadence, const std::string& site_text,
                                 const env::PlanSettings& plan) { start_envelope(when_text, cadence, site_text, plan); }};
    (new EnvelopeDialog(*context_, std::move(runner)))->show();
}

void Application::start_envelope(const std::string& when_text, double cadence, const std::string& site_text,
                                 const env::PlanSettings& plan) {
    set_status(text(Tx::calculating_motion_and_pa_envelope));
    progress_->start();
    set_progress(2, text(Tx::preparing_envelope_calculation));
    const std::filesystem::path program = desktop_services().program_dir();
    EnvelopeInput input{when_text,         cadence,   env::default_url(), env::default_out(program),
                        env::default_json(program), language(), site_text,
                        resource_dir() / env::OBSERVATORY_LIST_NAME, plan};
    envelope_running_ = true;
    // Detached like the check: closing the window does not wait for the run.
    std::thread([input = std::move(input), post = post_, window = this] { EnvelopeWorker::run(input, post, window); })
        .detach();
}

void Application::envelope_progressed(int percent, const QString& activity) { set_progress(percent, activity); }

void Application::envelope_finished(const env::ReportResult& result, double elapsed) {
    envelope_running_ = false;
    show_envelope_result(result, elapsed);
}

void Application::envelope_failed(const QString& message) {
    envelope_running_ = false;
    dialogs().error(this, message);
}

void Application::show_envelope_result(const env::ReportResult& result, double elapsed) {
    set_progress(100, text(Tx::envelope_calculation_complete));
    set_status(text(Tx::envelope_created_1_objects_2)
                    .arg(QString::number(result.objects), QString::number(result.variants),
                         QString::number(elapsed, 'f', 1)));
    auto* tab = new EnvelopeTab(result, language());
    tabs_->show_envelope_tab(tab, text(Tx::motion_and_pa_envelope));
    if (QLayout* outer = centralWidget()->layout()) outer->activate();
    tab->settle();
}

}  // namespace larkspan::gui
