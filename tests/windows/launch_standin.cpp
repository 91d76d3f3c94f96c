// Starts the program its one argument names the way the window starts Tycho
// (launch_detached, in the program's own folder) and ends at once: a window
// program in the console companion's job, reduced to that one act.
#include <filesystem>

#include "platform/launch.hpp"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path program(argv[1]);
    return larkspan::platform::launch_detached(program, program.parent_path()) ? 0 : 1;
}
