#pragma once
// Every message box and file dialog of the window goes through this seam, so
// tests can script the answers and read the exact texts. The title is always
// the program's name.
#include <QString>
#include <exception>

class QWidget;

namespace larkspan::gui {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // True for yes.
    virtual bool question(QWidget* parent, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& text) = 0;
    // The chosen file, or an empty text when the user cancels.
    virtual QString open_file(QWidget* parent, const QString& start, const QString& filter) = 0;
    // The same with its own title; `start` may end in a file name to preselect.
    virtual QString choose_file(QWidget* parent, const QString& title, const QString& start, const QString& filter) {
        (void)title;
        return open_file(parent, start, filter);
    }
};

// The real boxes and dialogs of the toolkit.
Dialogs& system_dialogs();

// An error's message for a box or the status line: control characters of
// outside text escaped, so it cannot break the line or reach a terminal.
QString error_text(const std::exception& e);

}  // namespace larkspan::gui
