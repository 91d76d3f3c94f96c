#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "platform/system.hpp"
#include "workflow/constants.hpp"

int main(int argc, char** argv) {
    larkspan::platform::restrict_library_search();
    const std::vector<std::string> args = larkspan::platform::program_arguments(argc, argv);
    if (larkspan::platform::has_standard_error()) return larkspan::run_main(args, std::cout, std::cerr);
    // Started without a console (the window program from Explorer): what
    // would have gone to standard error is shown in a box instead.
    std::ostringstream err;
    const int status = larkspan::run_main(args, std::cout, err);
    if (!err.str().empty()) larkspan::platform::show_error_box(larkspan::APP_NAME, err.str());
    return status;
}
