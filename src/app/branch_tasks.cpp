#include <ostream>
#include <string>

#include "app/branches.hpp"
#include "platform/system.hpp"
#include "tasks/scheduled_task.hpp"

namespace larkspan {

int schedule_branch(const Options& options, const std::string& orbit_path, std::ostream& out) {
    create_task(orbit_path, options.schedule.value_or(""), options.schedule_type, options.schedule_modifier);
    out << "Auftrag erstellt.\n";
    return 0;
}

int task_show_branch(std::ostream& out) {
    // The tool's own CR LF meets a text-mode standard output.
    out << platform::for_text_stream(task_details()) << "\n";
    return 0;
}

int unschedule_branch(std::ostream& out) {
    remove_task();
    out << "Auftrag entfernt.\n";
    return 0;
}

}  // namespace larkspan
