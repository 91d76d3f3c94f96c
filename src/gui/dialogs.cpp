#include "gui/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>

#include "text/utf8.hpp"
#include "workflow/constants.hpp"

namespace larkspan::gui {
namespace {

// Messages carry server and file text, so they are shown as plain text:
// Qt's automatic format would turn "<a href=...>" into a live link.
int show_box(QWidget* parent, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, APP_NAME, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}

class QtDialogs final : public Dialogs {
public:
    bool question(QWidget* parent, const QString& text) override {
        return show_box(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void information(QWidget* parent, const QString& text) override {
        show_box(parent, QMessageBox::Information, text, QMessageBox::Ok);
    }
    void warning(QWidget* parent, const QString& text) override {
        show_box(parent, QMessageBox::Warning, text, QMessageBox::Ok);
    }
    void error(QWidget* parent, const QString& text) override {
        show_box(parent, QMessageBox::Critical, text, QMessageBox::Ok);
    }
    QString open_file(QWidget* parent, const QString& start, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, APP_NAME, start, filter);
    }
    QString choose_file(QWidget* parent, const QString& title, const QString& start, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    }
};

}  // namespace

QString error_text(const std::exception& e) {
    return QString::fromStdString(text::shown(e.what(), std::string::npos));
}

Dialogs& system_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace larkspan::gui
