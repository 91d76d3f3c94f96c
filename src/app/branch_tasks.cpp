#include <ostream>
#include <string>

#include "app/branches.hpp"
#include "tasks/scheduled_task.hpp"

namespace larkspan {

int schedule_branch(const Options& options, const std::string& orbit_path, std::ostream& out) {
    create_task(orbit_path, options.schedule.value_or(""), options.schedule_type, options.schedule_modifier);
    out << "Auftrag erstellt.\n";
    return 0;
}

int task_show_branch(std::ostream& out) {
    std::string listing = task_details();
#ifdef _WIN32
    // Standard output is in text mode here and writes every LF as CR LF; the
    // tool's own CR LF would otherwise come out as CR CR LF.
    for (std::size_t at = 0; (at = listing.find("\r\n", at)) != std::string::npos;) listing.erase(at, 1);
#endif
    out << listing << "\n";
    return 0;
}

int unschedule_branch(std::ostream& out) {
    remove_task();
    out << "Auftrag entfernt.\n";
    return 0;
}

}  // namespace larkspan
