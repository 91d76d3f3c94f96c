#include "app/branches.hpp"
#include "app/constants.hpp"
#include "platform/single_instance.hpp"
#include "text/error.hpp"

namespace larkspan {

int window_branch() {
    // A second start while the window runs ends quietly.
    const platform::SingleInstanceGuard guard(SINGLE_INSTANCE_MUTEX);
    if (guard.another_instance_runs()) return 0;
    throw Error("Diese Ausgabe von Larkspan wurde ohne Programmfenster gebaut; "
                "bitte --download, --status oder --list verwenden.");
}

}  // namespace larkspan
