#pragma once
// The two dialogs of the scheduled update task: view, create or change it,
// and remove it. Neither is modal; each menu use opens another one.
#include <QAbstractSpinBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "text/language.hpp"

class QComboBox;
class QLineEdit;

namespace larkspan::gui {

class WindowContext;

inline constexpr int FACTOR_MIN = 1;
inline constexpr int FACTOR_MAX = 1440;

// The factor as typed: a decimal number cut to its whole part. Throws Error
// for any other text.
long long read_factor(const QString& text);

// The task listing for the details view; when the Task Scheduler tool cannot
// be started at all, its error stands there instead.
QString task_details_text(Language language);

// A spin box whose arrows stay within 1 to 1440 but whose text takes
// anything: the factor is read from the text when the task is saved.
class FactorSpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit FactorSpinBox(QWidget* parent);
    using QAbstractSpinBox::lineEdit;  // the dialog sets the stored factor as text
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    long long current() const;  // the text's factor, or the lower limit
};

class TaskDialog : public QWidget {
    Q_OBJECT
public:
    // `report_status` shows a line in the window's status bar.
    TaskDialog(WindowContext& context, std::function<void(const QString&)> report_status);
    // The save button: create or replace the task, remember the values.
    void save_task();

private:
    QComboBox* recurrence_ = nullptr;
    QLineEdit* start_time_ = nullptr;
    FactorSpinBox* factor_ = nullptr;
    WindowContext& context_;
    std::function<void(const QString&)> report_status_;
};

class RemoveTaskDialog : public QWidget {
    Q_OBJECT
public:
    RemoveTaskDialog(WindowContext& context, std::function<void(const QString&)> report_status);
    // The remove button: the shown details were the confirmation.
    void confirm_remove();

private:
    WindowContext& context_;
    std::function<void(const QString&)> report_status_;
};

}  // namespace larkspan::gui
