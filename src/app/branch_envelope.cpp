#include "app/branches.hpp"
#include "text/error.hpp"

namespace larkspan {

int envelope_branch(const Options&, std::ostream&) {
    throw Error("Die Bewegungs-/PA-Hülle ist in dieser Ausgabe noch nicht verfügbar.");
}

}  // namespace larkspan
