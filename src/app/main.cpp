#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.hpp"
#include "app/constants.hpp"
#include "platform/system.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/win_text.hpp"

namespace {
std::vector<std::string> arguments(int, char**) {
    // Arguments as UTF-8 whatever the ANSI code page; console output as UTF-8.
    SetConsoleOutputCP(CP_UTF8);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(larkspan::platform::win::narrow(argv[i]));
    LocalFree(argv);
    return args;
}
}  // namespace
#else
namespace {
std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }
}  // namespace
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args = arguments(argc, argv);
    if (larkspan::platform::has_standard_error()) return larkspan::run_main(args, std::cout, std::cerr);
    // Started without a console (the window program from Explorer): what
    // would have gone to standard error is shown in a box instead.
    std::ostringstream err;
    const int status = larkspan::run_main(args, std::cout, err);
    if (!err.str().empty()) larkspan::platform::show_error_box(larkspan::APP_NAME, err.str());
    return status;
}
