#include "app/branches.hpp"
#include "text/error.hpp"

namespace larkspan {

namespace {
[[noreturn]] void unavailable() {
    throw Error("Die Aufgabenplanung ist in dieser Ausgabe noch nicht verfügbar.");
}
}  // namespace

int schedule_branch(const Options&, const std::string&, std::ostream&) { unavailable(); }
int task_show_branch(std::ostream&) { unavailable(); }
int unschedule_branch(std::ostream&) { unavailable(); }

}  // namespace larkspan
