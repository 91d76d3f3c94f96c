#pragma once
// The envelope dialog: the instant, the cadence and the site of a run. The
// run itself is the window's; its result is an extra tab (envelope_tab.hpp).
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "orbit_envelope/envelope/plan.hpp"
#include "workflow/envelope_run.hpp"

class QGridLayout;
class QLineEdit;

namespace larkspan::gui {

class WindowContext;

// The window's side of a run: whether one is going, and starting one.
struct EnvelopeRunner {
    std::function<bool()> running;
    // The choices checked; a site's code not yet looked up.
    std::function<void(const std::string& when_text, const EnvelopeChoices& choices)> start;
};

class EnvelopeDialog : public QWidget {
    Q_OBJECT
public:
    EnvelopeDialog(WindowContext& context, EnvelopeRunner runner);
    // Start: checks the cadence, the site and the optics and hands the run
    // to the window. The dialog stays open when one is refused or a run is
    // still going.
    void generate();

private:
    // The group "Optik": optics and limits of the plan, remembered in the
    // settings. Reached in tests by their object names (envelope_fwhm, ...).
    void add_optics(QGridLayout* grid, int row);
    // The fields as numbers; text that is no number reads as NaN, which the
    // plan's range check refuses with its message.
    orbit_envelope::PlanSettings optics() const;

    QLineEdit* time_entry_ = nullptr;
    QLineEdit* cadence_entry_ = nullptr;
    QLineEdit* site_entry_ = nullptr;  // empty: from the Earth's centre only
    WindowContext& context_;
    EnvelopeRunner runner_;
    QLineEdit* fwhm_ = nullptr;
    QLineEdit* stack_ = nullptr;
    QLineEdit* field_width_ = nullptr;
    QLineEdit* field_height_ = nullptr;
    QLineEdit* min_altitude_ = nullptr;
    QLineEdit* sun_limit_ = nullptr;
    QLineEdit* limiting_magnitude_ = nullptr;
};

}  // namespace larkspan::gui
