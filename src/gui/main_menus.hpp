#pragma once
// The window's menu bar: every item made and connected to its command here,
// in menu order, and enabled from the start.
#include <functional>

#include "text/language.hpp"

class QAction;
class QMainWindow;

namespace larkspan::gui {

// The command behind each item.
struct MenuCommands {
    std::function<void()> choose, exit;
    std::function<void()> load, apply, remove, envelope;
    // The night watch's checkable item: turned on or off, and how it starts.
    std::function<void(bool)> watch;
    bool watch_on = false;
    std::function<void()> settings, task, task_remove;
    std::function<void()> manual, updates, website, about;
};

// The items, owned by the bar.
struct MenuActions {
    QAction* choose = nullptr;
    QAction* exit = nullptr;
    QAction* load = nullptr;
    QAction* apply = nullptr;
    QAction* remove = nullptr;
    QAction* envelope = nullptr;
    QAction* watch = nullptr;
    QAction* settings = nullptr;
    QAction* task = nullptr;
    QAction* task_remove = nullptr;
    QAction* manual = nullptr;
    QAction* updates = nullptr;
    QAction* website = nullptr;
    QAction* about = nullptr;
};

// A new menu bar for `window` in the language asked for; it replaces and
// deletes any earlier one.
MenuActions install_menus(QMainWindow& window, Language language, const MenuCommands& commands);

}  // namespace larkspan::gui
