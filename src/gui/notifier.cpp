#include "gui/notifier.hpp"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>

namespace larkspan::gui {
namespace {

class TrayNotifier : public Notifier {
public:
    void notify(const QString& title, const QString& message, std::function<void()> clicked) override {
        clicked_ = std::move(clicked);
        if (!tray_) {
            // Made on first use: a watch that never notifies leaves no icon in the tray.
            tray_ = std::make_unique<QSystemTrayIcon>();
            QIcon icon = QApplication::windowIcon();
            if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            tray_->setIcon(icon);
            QObject::connect(tray_.get(), &QSystemTrayIcon::messageClicked, [this] {
                if (clicked_) clicked_();
            });
            tray_->show();
        }
        tray_->showMessage(title, message, QSystemTrayIcon::Information);
    }
    void alert(QWidget& window) override { QApplication::alert(&window); }
    void beep() override { QApplication::beep(); }

private:
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::function<void()> clicked_;
};

}  // namespace

std::unique_ptr<Notifier> tray_notifier() { return std::make_unique<TrayNotifier>(); }

}  // namespace larkspan::gui
