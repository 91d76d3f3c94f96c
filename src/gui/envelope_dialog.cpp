#include "gui/envelope_dialog.hpp"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/hover.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "orbit_envelope/report_checks.hpp"
#include "text/decimal.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

namespace env = orbit_envelope;

}  // namespace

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

    auto* note = new QLabel(context.text(Tx::calculates_narrower_motion_and_pa),
                            this);
    note->setWordWrap(true);
    note->setFixedWidth(430);
    note->setContentsMargins(0, 10, 0, 8);
    grid->addWidget(note, 8, 0, 1, 2, Qt::AlignLeft);

    auto* start_button = make_button(this, context.text(Tx::start),
                                     context.text(Tx::starts_envelope_calculation_and_shows));
    start_button->setObjectName("start_button");
    auto* cancel_button = make_button(this, context.text(Tx::cancel),
                                      context.text(Tx::closes_dialog_without_starting_calculation));
    cancel_button->setObjectName("cancel_button");
    grid->addWidget(start_button, 9, 0, Qt::AlignRight);
    auto* cancel_cell = new QWidget(this);
    auto* cancel_row = new QHBoxLayout(cancel_cell);
    cancel_row->setContentsMargins(6, 0, 0, 0);
    cancel_row->addWidget(cancel_button);
    grid->addWidget(cancel_cell, 9, 1, Qt::AlignLeft);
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
    // The site is checked here, so a typing slip keeps the dialog open; a
    // code is looked up in the list by the run, off this thread.
    const std::string site_text = site_entry_->text().trimmed().toStdString();
    if (!site_text.empty()) {
        try {
            env::check_site_text(site_text);
        } catch (const std::exception& e) {
            context_.dialogs().error(this, QString::fromUtf8(e.what()));
            return;
        }
    }
    if (site_text != envelope_site(context_.settings())) {
        set_envelope_site(context_.settings(), site_text);
        if (!context_.save_or_report(this)) return;
    }
    const QString when = time_entry_->text().trimmed();
    close();
    runner_.start(when.toStdString(), cadence, site_text);
}

}  // namespace larkspan::gui
