#include "gui/run_window.hpp"

#include <QApplication>

#include "gui/application.hpp"

namespace larkspan::gui {

int run_window() {
    static int argc = 1;
    static char name[] = "larkspan";
    static char* argv[] = {name, nullptr};
    QApplication toolkit(argc, argv);
    Application window;
    window.show();
    toolkit.exec();
    return 0;
}

}  // namespace larkspan::gui
