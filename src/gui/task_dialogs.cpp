// The scheduled-task dialogs. The Task Scheduler tool runs on the GUI thread
// and is waited for; the window does not respond meanwhile.
#include "gui/task_dialogs.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/desktop.hpp"
#include "gui/dialogs.hpp"
#include "gui/hover.hpp"
#include "gui/texts.hpp"
#include "gui/window_context.hpp"
#include "tasks/scheduled_task.hpp"
#include "tasks/task_details.hpp"
#include "text/decimal.hpp"
#include "text/error.hpp"
#include "workflow/settings.hpp"

namespace larkspan::gui {
namespace {

struct Recurrence {
    Tx text;
    const char* code;  // schtasks' word
};
constexpr Recurrence RECURRENCES[] = {
    {Tx::daily, "DAILY"},
    {Tx::hourly, "HOURLY"},
    {Tx::every_minute, "MINUTE"},
};

QPlainTextEdit* details_view(QWidget* parent, Language language) {
    auto* view = new QPlainTextEdit(parent);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(fixed_font(9));
    view->setPlainText(task_details_text(language));
    view->setReadOnly(true);
    return view;
}


// Owned by the main window and kept above it, but not modal.
void make_tool_window(QWidget* dialog, const QString& title) {
    dialog->setWindowFlag(Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
}

}  // namespace

long long read_factor(const QString& text) {
    static constexpr text::DecimalSyntax FACTOR{.spaces = text::Spaces::ascii,
                                                .out_of_range = text::OutOfRange::saturate};
    const auto number = text::read_decimal(text.toStdString(), FACTOR);
    if (!number) throw Error("Der Intervallfaktor ist keine Zahl: '" + text.toStdString() + "'");
    const double value = std::trunc(*number);
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        throw Error("Der Intervallfaktor ist zu groß: '" + text.trimmed().toStdString() + "'");
    }
    return static_cast<long long>(value);
}

QString task_details_text(Language language) {
    try {
        return QString::fromStdString(localized_task_details(task_details(), language));
    } catch (const std::exception& e) {
        return error_text(e);
    }
}

// ---- FactorSpinBox ----

FactorSpinBox::FactorSpinBox(QWidget* parent) : QAbstractSpinBox(parent) { lineEdit()->setText("1"); }

QValidator::State FactorSpinBox::validate(QString&, int&) const { return QValidator::Acceptable; }

long long FactorSpinBox::current() const {
    try {
        return read_factor(text());
    } catch (const Error&) {
        return FACTOR_MIN;
    }
}

void FactorSpinBox::stepBy(int steps) {
    const long long next = std::clamp<long long>(current() + steps, FACTOR_MIN, FACTOR_MAX);
    lineEdit()->setText(QString::number(next));
}

QAbstractSpinBox::StepEnabled FactorSpinBox::stepEnabled() const {
    const long long value = current();
    StepEnabled enabled = StepNone;
    if (value < FACTOR_MAX) enabled |= StepUpEnabled;
    if (value > FACTOR_MIN) enabled |= StepDownEnabled;
    return enabled;
}

// ---- TaskDialog ----

TaskDialog::TaskDialog(WindowContext& context, std::function<void(const QString&)> report_status)
    : QWidget(&context.window()), context_(context), report_status_(std::move(report_status)) {
    make_tool_window(this, context.text(Tx::task_dialog_title));
    const Settings& settings = context.settings();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(this);
    outer->addWidget(frame);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);

    auto* details = details_view(frame, context.language());
    details->setObjectName("details");
    const QFontMetrics metrics(details->font());
    details->setMinimumSize(metrics.horizontalAdvance(QString(78, 'M')) + 2 * details->frameWidth() + 8,
                            metrics.lineSpacing() * 18 + 2 * details->frameWidth() + 8);
    // Cells with margins give the spaces around the details and above the buttons.
    auto cell = [&](QWidget* widget, QMargins margins) {
        auto* box = new QWidget(frame);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(margins);
        layout->addWidget(widget);
        return box;
    };
    grid->addWidget(cell(details, {0, 0, 0, 10}), 0, 0, 1, 4);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(3, 1);

    auto label = [&](Tx text, int column) {
        auto* l = new QLabel(context.text(text), frame);
        l->setContentsMargins(column == 0 ? 0 : 8, 0, 0, 0);
        grid->addWidget(l, 1, column, Qt::AlignLeft);
    };
    label(Tx::recurrence, 0);
    label(Tx::start_time, 1);
    label(Tx::interval_factor, 2);

    const QFontMetrics ui(font());
    recurrence_ = new QComboBox(frame);
    recurrence_->setObjectName("recurrence");
    recurrence_->setEditable(false);
    for (const Recurrence& r : RECURRENCES) recurrence_->addItem(context.text(r.text), r.code);
    recurrence_->setMinimumWidth(ui.averageCharWidth() * 14 + 30);
    new HoverHelp(recurrence_, context.text(Tx::recurrence_hint));
    const TaskSettings task = task_settings(settings);
    const int stored = recurrence_->findData(QString::fromStdString(task.schedule));
    recurrence_->setCurrentIndex(stored < 0 ? 0 : stored);
    grid->addWidget(recurrence_, 2, 0, Qt::AlignLeft);

    // Each entry 8 px from its left neighbour.
    auto padded = [&](QWidget* widget, int column) {
        grid->addWidget(cell(widget, {8, 0, 0, 0}), 2, column, Qt::AlignLeft);
    };
    start_time_ = new QLineEdit(QString::fromStdString(task.time), frame);
    start_time_->setObjectName("start_time");
    start_time_->setFixedWidth(ui.averageCharWidth() * 10 + 12);
    padded(start_time_, 1);
    factor_ = new FactorSpinBox(frame);
    factor_->setObjectName("factor");
    factor_->lineEdit()->setText(QString::number(task.modifier));
    factor_->setFixedWidth(ui.averageCharWidth() * 8 + 30);
    padded(factor_, 2);

    auto* save_button = make_button(frame, context.text(Tx::save_change), context.text(Tx::save_change_hint));
    save_button->setObjectName("save_button");
    auto* close_button = make_button(frame, context.text(Tx::close), context.text(Tx::close_preview_hint));
    close_button->setObjectName("close_button");
    grid->addWidget(cell(save_button, {0, 12, 0, 0}), 3, 2, Qt::AlignRight);
    grid->addWidget(cell(close_button, {0, 12, 0, 0}), 3, 3, Qt::AlignRight);
    connect(save_button, &QPushButton::clicked, this, &TaskDialog::save_task);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
}

void TaskDialog::save_task() {
    try {
        const std::string code = recurrence_->currentData().toString().toStdString();
        const std::string at_time = start_time_->text().trimmed().toStdString();
        const long long modifier = read_factor(factor_->text());
        create_task(context_.orbit_path(), at_time, code, modifier);
        // The window keeps its values until the file has them too.
        Settings changed = context_.settings();
        set_task_settings(changed, {at_time, code, modifier});
        context_.replace(std::move(changed));
        close();
        report_status_(context_.text(Tx::scheduled_update_task_created_or));
    } catch (const std::exception& e) {
        context_.dialogs().error(this, context_.text(Tx::task_could_not_be_created)
                                          .arg(error_text(e)));
    }
}

// ---- RemoveTaskDialog ----

RemoveTaskDialog::RemoveTaskDialog(WindowContext& context, std::function<void(const QString&)> report_status)
    : QWidget(&context.window()), context_(context), report_status_(std::move(report_status)) {
    make_tool_window(this, context.text(Tx::remove_task_title));
    resize(760, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);
    column->addWidget(new QLabel(context.text(Tx::task_configured), this), 0, Qt::AlignLeft);
    column->addSpacing(4);
    auto* details = details_view(this, context.language());
    details->setObjectName("details");
    column->addWidget(details, 1);
    column->addSpacing(10);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel_button = make_button(this, context.text(Tx::cancel), context.text(Tx::close_unchanged_hint));
    cancel_button->setObjectName("cancel_button");
    auto* remove_button = make_button(this, context.text(Tx::remove_task), context.text(Tx::remove_task_hint));
    remove_button->setObjectName("remove_button");
    buttons->addWidget(cancel_button);
    buttons->addWidget(remove_button);
    column->addLayout(buttons);
    column->addSpacing(10);
    connect(remove_button, &QPushButton::clicked, this, &RemoveTaskDialog::confirm_remove);
    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
}

void RemoveTaskDialog::confirm_remove() {
    try {
        remove_task();
    } catch (const std::exception& e) {
        context_.dialogs().error(this, context_.text(Tx::task_could_not_be_removed)
                                          .arg(error_text(e)));
        return;
    }
    close();
    report_status_(context_.text(Tx::scheduled_update_task_removed));
}

}  // namespace larkspan::gui
