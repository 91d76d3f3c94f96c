#pragma once
// Running another program as a child process: found by name through PATH,
// given an argument vector (never a shell), its standard output and error
// captured, waited for without a time limit.
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::platform {

struct ProcessOptions {
    // Windows: start a console program without opening a console window
    // (CREATE_NO_WINDOW). Has no meaning elsewhere.
    bool hide_console = false;
};

struct ProcessResult {
    int exit_status = 0;
    std::string out;  // bytes as the program wrote them
    std::string err;
};

// Runs `args[0]` (looked up through PATH unless it holds a folder) with
// `args` as its argument vector, standard input empty. Throws Error with the
// system's message when the program cannot be started.
ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options = {});

// One argument quoted so that the Microsoft C runtime's parser (and
// CommandLineToArgvW) reads it back unchanged.
std::string quote_windows_argument(std::string_view arg);
// The arguments joined into one Windows command line, each quoted as above.
std::string windows_command_line(const std::vector<std::string>& args);

// Output of a console program: the OEM code page on Windows, UTF-8
// elsewhere; undecodable bytes become U+FFFD.
std::string decode_console_output(std::string bytes);

}  // namespace larkspan::platform
