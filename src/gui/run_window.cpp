#include "gui/run_window.hpp"

#include <QApplication>

#include "gui/application.hpp"
#include "platform/system.hpp"
#include "text/error.hpp"

namespace larkspan::gui {

bool display_reachable(std::string_view qpa, std::string_view display, std::string_view wayland_display) {
    // The value may list fallbacks ("wayland;xcb") and carry options ("xcb:...").
    const std::string_view first = qpa.substr(0, qpa.find_first_of(";:"));
    if (first.empty()) return !display.empty() || !wayland_display.empty();
    if (first == "xcb") return !display.empty() || (qpa.find("wayland") != std::string_view::npos && !wayland_display.empty());
    if (first.starts_with("wayland")) return !wayland_display.empty() || (qpa.find("xcb") != std::string_view::npos && !display.empty());
    return true;  // offscreen, vnc, eglfs, …: no display server needed
}

int run_window() {
    const auto env = [](const char* name) { return platform::get_env(name).value_or(""); };
    if (platform::windows_need_display_server() &&
        !display_reachable(env("QT_QPA_PLATFORM"), env("DISPLAY"), env("WAYLAND_DISPLAY"))) {
        throw Error("Keine Anzeige, auf der sich das Fenster öffnen ließe (DISPLAY und WAYLAND_DISPLAY sind nicht "
                    "gesetzt). Ohne Fenster laufen --download, --status, --list und die übrigen Optionen, die -h "
                    "nennt.");
    }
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
