#pragma once
// The desktop's ways to call the observer: a notification (the system
// tray's message on Windows), the flashing taskbar entry and the system
// sound. The window uses the tray; tests hand in a recorder.
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace larkspan::gui {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows a notification; a click on it runs `clicked`.
    virtual void notify(const QString& title, const QString& message, std::function<void()> clicked) = 0;
    // Flashes the window's taskbar entry until the user turns to it.
    virtual void alert(QWidget& window) = 0;
    virtual void beep() = 0;
};

// The system tray's message, QApplication::alert and QApplication::beep.
std::unique_ptr<Notifier> tray_notifier();

}  // namespace larkspan::gui
