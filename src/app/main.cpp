#include <iostream>
#include <string>
#include <vector>

#include "app/cli.hpp"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/win_text.hpp"

int main() {
    // Arguments as UTF-8 whatever the ANSI code page; console output as UTF-8.
    SetConsoleOutputCP(CP_UTF8);
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(larkspan::platform::win::narrow(argv[i]));
    LocalFree(argv);
    return larkspan::run_main(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return larkspan::run_main(args, std::cout, std::cerr);
}
#endif
