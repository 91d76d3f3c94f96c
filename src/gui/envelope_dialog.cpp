#include "gui/envelope_dialog.hpp"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/hover.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "orbit_envelope/report/report_checks.hpp"
#include "text/decimal.hpp"
#include "workflow/constants.hpp"
#include "workflow/settings.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

QString number_text(double value) { return QString::number(value, 'g', 12); }

double number_of(const QLineEdit* entry) {
    const auto value = text::read_decimal(entry->text().trimmed().toStdString(), {.words = true});
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

void EnvelopeDialog::add_optics(QGridLayout* grid, int row) {
    const env::PlanSettings stored = envelope_optics(context_.settings(), OnOtherType::empty);
    auto* box = new QGroupBox(context_.text(Tx::optics), this);
    box->setObjectName("envelope_optics");
    new HoverHelp(box, context_.text(Tx::optics_explained));
    auto* layout = new QGridLayout(box);
    layout->setHorizontalSpacing(6);
    const QFontMetrics metrics(font());
    const auto entry = [&](const char* name, double value) {
        auto* e = new QLineEdit(number_text(value), box);
        e->setObjectName(name);
        e->setFixedWidth(metrics.averageCharWidth() * 8 + 12);
        return e;
    };
    const auto line = [&](int at, Tx label, QWidget* first, QWidget* second = nullptr) {
        layout->addWidget(new QLabel(context_.text(label), box), at, 0, Qt::AlignLeft);
        layout->addWidget(first, at, 1, Qt::AlignLeft);
        if (second) layout->addWidget(second, at, 2, Qt::AlignLeft);
    };
    fwhm_ = entry("envelope_fwhm", stored.fwhm_arcsec);
    stack_ = entry("envelope_stack_minutes", stored.stack_minutes);
    field_width_ = entry("envelope_field_width", stored.field_width_arcmin);
    field_height_ = entry("envelope_field_height", stored.field_height_arcmin);
    min_altitude_ = entry("envelope_min_altitude", stored.min_altitude_deg);
    sun_limit_ = entry("envelope_sun_limit", stored.sun_limit_deg);
    limiting_magnitude_ = entry("envelope_limiting_magnitude", stored.limiting_magnitude);
    line(0, Tx::star_fwhm_arcsec, fwhm_);
    line(1, Tx::stack_length_minutes, stack_);
    line(2, Tx::camera_field_arcmin, field_width_, field_height_);
    line(3, Tx::minimum_altitude_deg, min_altitude_);
    line(4, Tx::sun_at_most_deg, sun_limit_);
    line(5, Tx::limiting_magnitude_v, limiting_magnitude_);
    layout->setColumnStretch(3, 1);
    grid->addWidget(box, row, 0, 1, 2);
}

env::PlanSettings EnvelopeDialog::optics() const {
    // By name: a member added to the settings must not fall back to its default here.
    return {.fwhm_arcsec = number_of(fwhm_),
            .stack_minutes = number_of(stack_),
            .field_width_arcmin = number_of(field_width_),
            .field_height_arcmin = number_of(field_height_),
            .min_altitude_deg = number_of(min_altitude_),
            .sun_limit_deg = number_of(sun_limit_),
            .limiting_magnitude = number_of(limiting_magnitude_)};
}

EnvelopeDialog::EnvelopeDialog(WindowContext& context, EnvelopeRunner runner)
    : QWidget(&context.window()), context_(context), runner_(std::move(runner)) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(context.text(Tx::motion_and_pa_envelope));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

    grid->addWidget(new QLabel(context.text(Tx::utc_time_yyyy_mm_dd),
                               this),
                    0, 0, 1, 2, Qt::AlignLeft);
    const QFontMetrics metrics(font());
    time_entry_ = new QLineEdit(QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss"), this);
    time_entry_->setObjectName("time_entry");
    time_entry_->setMinimumWidth(metrics.averageCharWidth() * 30 + 12);
    grid->addWidget(time_entry_, 1, 0, 1, 2);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(new QLabel(context.text(Tx::difference_step_seconds), this), 3,
                    0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    cadence_entry_ = new QLineEdit("60", this);
    cadence_entry_->setObjectName("cadence_entry");
    cadence_entry_->setFixedWidth(metrics.averageCharWidth() * 12 + 12);
    grid->addWidget(cadence_entry_, 4, 0, 1, 2, Qt::AlignLeft);

    grid->setRowMinimumHeight(5, 8);
    grid->addWidget(new QLabel(context.text(Tx::site_mpc_code_or_lon),
                               this),
                    6, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    site_entry_ = new QLineEdit(QString::fromStdString(envelope_site(context.settings())), this);
    site_entry_->setObjectName("site_entry");
    site_entry_->setMinimumWidth(metrics.averageCharWidth() * 30 + 12);
    new HoverHelp(site_entry_, context.text(Tx::mpc_observatory_code_such_as));
    grid->addWidget(site_entry_, 7, 0, 1, 2);
    grid->setRowMinimumHeight(8, 8);
    add_optics(grid, 9);

    auto* note = new QLabel(context.text(Tx::calculates_narrower_motion_and_pa),
                            this);
    note->setWordWrap(true);
    note->setFixedWidth(430);
    note->setContentsMargins(0, 10, 0, 8);
    grid->addWidget(note, 10, 0, 1, 2, Qt::AlignLeft);

    auto* start_button = make_button(this, context.text(Tx::start),
                                     context.text(Tx::starts_envelope_calculation_and_shows));
    start_button->setObjectName("start_button");
    auto* cancel_button = make_button(this, context.text(Tx::cancel),
                                      context.text(Tx::closes_dialog_without_starting_calculation));
    cancel_button->setObjectName("cancel_button");
    grid->addWidget(start_button, 11, 0, Qt::AlignRight);
    auto* cancel_cell = new QWidget(this);
    auto* cancel_row = new QHBoxLayout(cancel_cell);
    cancel_row->setContentsMargins(6, 0, 0, 0);
    cancel_row->addWidget(cancel_button);
    grid->addWidget(cancel_cell, 11, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    connect(start_button, &QPushButton::clicked, this, &EnvelopeDialog::generate);
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
}

void EnvelopeDialog::generate() {
    // Read as the toolkit reads an entry: "inf" is a number and is told the
    // range below; a value beyond the double's range is none.
    const auto number = text::read_decimal(cadence_entry_->text().trimmed().toStdString(), {.words = true});
    if (!number || !(*number > 0)) {
        context_.dialogs().error(this, context_.text(Tx::cadence_must_be_positive));
        return;
    }
    const double cadence = *number;
    if (!std::isfinite(cadence) || cadence < env::MIN_CADENCE_SECONDS || cadence > env::MAX_CADENCE_SECONDS) {
        context_.dialogs().error(this, context_.text(Tx::cadence_between_1_and_86400));
        return;
    }
    // Two runs would write the same report files; the second waits for the user.
    if (runner_.running()) {
        context_.dialogs().error(this, context_.text(Tx::envelope_calculation_is_already_running));
        return;
    }
    // The site and the optics are checked here, so a typing slip keeps the
    // dialog open; a code is looked up in the list by the run, off this thread.
    const EnvelopeOverrides typed{.site = site_entry_->text().toStdString(), .cadence_seconds = cadence, .plan = optics()};
    EnvelopeChoices choices;
    try {
        choices = envelope_choices(context_.settings(), typed);
    } catch (const std::exception& e) {
        context_.dialogs().error(this, QString::fromUtf8(e.what()));
        return;
    }
    const bool optics_changed = choices.plan != envelope_optics(context_.settings(), OnOtherType::empty);
    if (choices.site_text != envelope_site(context_.settings()) || optics_changed) {
        set_envelope_site(context_.settings(), choices.site_text);
        if (optics_changed) set_envelope_optics(context_.settings(), choices.plan);
        if (!context_.save_or_report(this)) return;
    }
    const QString when = time_entry_->text().trimmed();
    close();
    runner_.start(when.toStdString(), choices);
}

}  // namespace larkspan::gui
