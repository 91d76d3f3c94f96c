#pragma once
// Small helpers for widget tests without a real pointer or screen.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>

#include "gui/hover.hpp"

namespace larkspan::gui::test {

// Runs the event loop for `ms` milliseconds.
inline void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool spin_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A widget of a dialog by its object name. None of that name and type fails
// the test (gtest reports the exception) instead of crashing it.
template <class T>
T* named(const QObject& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::logic_error(std::string("no widget named ") + name);
    return widget;
}
inline QLineEdit* entry(const QObject& dialog, const char* name) { return named<QLineEdit>(dialog, name); }
inline QPushButton* button(const QObject& dialog, const char* name) { return named<QPushButton>(dialog, name); }
inline QCheckBox* check_box(const QObject& dialog, const char* name) { return named<QCheckBox>(dialog, name); }
inline QComboBox* choice(const QObject& dialog, const char* name) { return named<QComboBox>(dialog, name); }
inline QPlainTextEdit* text_view(const QObject& dialog, const char* name) {
    return named<QPlainTextEdit>(dialog, name);
}

// A pointer the test moves by hand; restores the real one when it ends.
struct FakePointer {
    QPoint position{100, 100};
    QWidget* under = nullptr;
    PointerProbe saved = pointer_probe();
    FakePointer() {
        pointer_probe().position = [this] { return position; };
        pointer_probe().widget_at = [this](const QPoint&) { return under; };
    }
    ~FakePointer() { pointer_probe() = saved; }
};

inline void send_enter(QWidget* w) {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &event);
}
inline void send_leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(w, &event);
}
inline void send_mouse(QWidget* w, QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

}  // namespace larkspan::gui::test
