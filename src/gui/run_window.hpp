#pragma once
// The window branch of the entry: the toolkit, the main window and its event
// loop. Returns when the window is closed.
#include <string_view>

namespace larkspan::gui {

// Throws Error when the window has nowhere to appear: on Linux and the like
// without a display for the chosen (or default) Qt platform, where Qt itself
// would abort with its plugin text.
int run_window();

// Whether Qt's platform `qpa` (QT_QPA_PLATFORM, empty when unset) can open a
// window given the DISPLAY and WAYLAND_DISPLAY values (empty when unset).
bool display_reachable(std::string_view qpa, std::string_view display, std::string_view wayland_display);

}  // namespace larkspan::gui
