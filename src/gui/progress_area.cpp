#include "gui/progress_area.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "gui/progress.hpp"
#include "gui/texts.hpp"
#include "platform/clock.hpp"

namespace larkspan::gui {

ProgressArea::ProgressArea(Language language, QWidget* parent)
    : QWidget(parent), language_(language), bar_(new QProgressBar(this)), line_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    column->addWidget(bar_);
    column->addSpacing(2);
    line_->setText(ui_text(Tx::ready_line, language));
    line_->setTextFormat(Qt::PlainText);  // activities carry outside text
    set_wrap_width(780);
    column->addWidget(line_);
}

void ProgressArea::start() { started_ = std::chrono::steady_clock::now(); }

void ProgressArea::show_step(double percent, const QString& activity) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const ProgressDisplay shown =
        progress_display(percent, activity.toStdString(), elapsed, platform::utc_now(), language_);
    bar_->setValue(shown.value);
    line_->setText(QString::fromStdString(shown.text));
}

void ProgressArea::set_wrap_width(int pixels) {
    line_->setWordWrap(true);
    line_->setMaximumWidth(pixels);
}

int ProgressArea::value() const { return bar_->value(); }
QString ProgressArea::text() const { return line_->text(); }

}  // namespace larkspan::gui
