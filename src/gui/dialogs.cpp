#include "gui/dialogs.hpp"

#include <QFileDialog>
#include <QMessageBox>

#include "app/constants.hpp"

namespace larkspan::gui {
namespace {

class QtDialogs final : public Dialogs {
public:
    bool question(QWidget* parent, const QString& text) override {
        return QMessageBox::question(parent, APP_NAME, text) == QMessageBox::Yes;
    }
    void information(QWidget* parent, const QString& text) override {
        QMessageBox::information(parent, APP_NAME, text);
    }
    void warning(QWidget* parent, const QString& text) override { QMessageBox::warning(parent, APP_NAME, text); }
    void error(QWidget* parent, const QString& text) override { QMessageBox::critical(parent, APP_NAME, text); }
    QString open_file(QWidget* parent, const QString& start, const QString& filter) override {
        return QFileDialog::getOpenFileName(parent, APP_NAME, start, filter);
    }
};

}  // namespace

Dialogs& system_dialogs() {
    static QtDialogs dialogs;
    return dialogs;
}

}  // namespace larkspan::gui
