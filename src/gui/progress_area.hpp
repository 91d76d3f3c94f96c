#pragma once
// The window's progress area: the bar and the line under it for the running
// check or envelope run (activity, percent, time left, expected end).
#include <QString>
#include <QWidget>
#include <chrono>

#include "text/language.hpp"

class QLabel;
class QProgressBar;

namespace larkspan::gui {

class ProgressArea : public QWidget {
    Q_OBJECT
public:
    ProgressArea(Language language, QWidget* parent);

    // A run begins: the time left is reckoned from now.
    void start();
    void show_step(double percent, const QString& activity);
    // The line breaks at `pixels`.
    void set_wrap_width(int pixels);

    int value() const;
    QString text() const;
    const QLabel* line() const { return line_; }

private:
    Language language_;
    QProgressBar* bar_;
    QLabel* line_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace larkspan::gui
