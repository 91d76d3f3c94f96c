#pragma once
// Every message box and file dialog of the window goes through this seam, so
// tests can script the answers and read the exact texts. The title is always
// the program's name.
#include <QString>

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
};

// The real boxes and dialogs of the toolkit.
Dialogs& system_dialogs();

}  // namespace larkspan::gui
