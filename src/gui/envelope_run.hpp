#pragma once
// The window's envelope run: the dialog that asks for it, the worker that
// writes the report files, and the result tab. The window composes one; it
// outlives the widgets rebuilt with the language.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "orbit_envelope/report/report.hpp"
#include "workflow/envelope_run.hpp"

namespace larkspan::gui {

class GuiPost;
class WindowContext;
class WindowSurface;

class EnvelopeRun {
public:
    EnvelopeRun(WindowContext& context, WindowSurface& surface, std::shared_ptr<GuiPost> post);

    // The dialog for the time, the cadence and the site; its Start begins a run.
    void open_dialog();
    // The choices as the dialog checked them; a site's code is looked up by
    // the worker.
    void start(const std::string& when_text, const EnvelopeChoices& choices = {});
    // One run at a time writes the report files.
    bool running() const { return running_; }
    // The result tab from the rows the report files were written from.
    void show_result(const orbit_envelope::ReportResult& result, double elapsed);
    void show_shared(std::shared_ptr<const orbit_envelope::ReportResult> result, double elapsed);
    // Starts runs through `gate` (which may hold one back until the night
    // watch's round ends) instead of at once.
    void set_gate(std::function<void(std::function<void()>)> gate) { gate_ = std::move(gate); }

private:
    // The worker hands its results back through these, posted to the
    // window's thread.
    friend class EnvelopeWorker;
    void progressed(int percent, const QString& activity);
    void finished(std::shared_ptr<const orbit_envelope::ReportResult> result, double elapsed);
    void begin(const std::string& when_text, const EnvelopeChoices& choices);
    void failed(const QString& message);

    WindowContext& context_;
    WindowSurface& surface_;
    std::shared_ptr<GuiPost> post_;
    bool running_ = false;
    std::function<void(std::function<void()>)> gate_;
};

}  // namespace larkspan::gui
