#include "app/branches.hpp"
#include "workflow/constants.hpp"
#include "platform/single_instance.hpp"
#include "text/error.hpp"

#ifdef LARKSPAN_HAS_WINDOW
#include "gui/run_window.hpp"
#endif

namespace larkspan {

int window_branch() {
    // Held until the event loop has ended, also when the window fails. Taken
    // in a build without the window too, so a second start behaves alike.
    const platform::SingleInstance guard(SINGLE_INSTANCE_MUTEX);
    if (guard.another_running()) return 0;  // a window is open already: end quietly
#ifdef LARKSPAN_HAS_WINDOW
    return gui::run_window();
#else
    throw Error("Diese Ausgabe des Programms hat kein Fenster; "
                "bitte --download, --status oder --list verwenden.");
#endif
}

}  // namespace larkspan
