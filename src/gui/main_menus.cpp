#include "gui/main_menus.hpp"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

#include "gui/texts.hpp"

namespace larkspan::gui {

MenuActions install_menus(QMainWindow& window, Language language, const MenuCommands& commands) {
    auto* bar = new QMenuBar(&window);
    window.setMenuBar(bar);
    MenuActions m;
    const auto add = [&](QMenu* menu, Tx title, const std::function<void()>& command) {
        QAction* action = menu->addAction(ui_text(title, language));
        QObject::connect(action, &QAction::triggered, &window, [command] { command(); });
        return action;
    };

    QMenu* file = bar->addMenu(ui_text(Tx::file, language));
    m.choose = add(file, Tx::choose, commands.choose);
    file->addSeparator();
    m.exit = add(file, Tx::exit, commands.exit);

    QMenu* actions = bar->addMenu(ui_text(Tx::actions, language));
    m.load = add(actions, Tx::load, commands.load);
    m.apply = add(actions, Tx::apply_menu, commands.apply);
    m.remove = add(actions, Tx::remove_menu, commands.remove);
    actions->addSeparator();
    m.envelope = add(actions, Tx::envelope, commands.envelope);
    actions->addSeparator();
    m.watch = actions->addAction(ui_text(Tx::night_watch, language));
    m.watch->setObjectName("night_watch");
    m.watch->setCheckable(true);
    m.watch->setChecked(commands.watch_on);
    QObject::connect(m.watch, &QAction::toggled, &window, [command = commands.watch](bool on) { command(on); });

    QMenu* settings = bar->addMenu(ui_text(Tx::settings, language));
    m.settings = add(settings, Tx::settings_open, commands.settings);
    settings->addSeparator();
    m.task = add(settings, Tx::task, commands.task);
    m.task_remove = add(settings, Tx::task_remove, commands.task_remove);

    QMenu* help = bar->addMenu(ui_text(Tx::help, language));
    m.manual = add(help, Tx::manual, commands.manual);
    m.updates = add(help, Tx::updates, commands.updates);
    m.website = add(help, Tx::website, commands.website);
    help->addSeparator();
    m.about = add(help, Tx::about, commands.about);
    return m;
}

}  // namespace larkspan::gui
