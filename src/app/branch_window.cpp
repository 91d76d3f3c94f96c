#include "app/branches.hpp"
#include "text/error.hpp"

namespace larkspan {

int window_branch() {
    throw Error("Das Programmfenster ist in dieser Ausgabe noch nicht verfügbar; "
                "bitte --download, --status oder --list verwenden.");
}

}  // namespace larkspan
