#pragma once
// Running another program as a child process: found by name through PATH,
// given an argument vector (never a shell), its standard output and error
// captured, waited for (with a time limit when one is given).
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::platform {

struct ProcessOptions {
    // Windows: start a console program without opening a console window
    // (CREATE_NO_WINDOW). Has no meaning elsewhere.
    bool hide_console = false;
    // Seconds to wait for the program to end; 0 waits as long as it takes.
    // A program still running then is ended and Error raised.
    int time_limit_seconds = 0;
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

// The error of a program that outlived its time limit (it has been ended).
[[noreturn]] void throw_time_limit(const std::string& program, int seconds);

// The full path of a program that comes with the operating system: in the
// Windows system folder, so that no program of that name in a folder on
// PATH is run instead. Elsewhere the name itself (found through PATH).
std::string system_program(std::string_view name);

// One argument quoted so that the Microsoft C runtime's parser (and
// CommandLineToArgvW) reads it back unchanged.
std::string quote_windows_argument(std::string_view arg);
// The arguments joined into one Windows command line, each quoted as above.
std::string windows_command_line(const std::vector<std::string>& args);

// Output of a console program: the OEM code page on Windows, UTF-8
// elsewhere; undecodable bytes become U+FFFD.
std::string decode_console_output(std::string bytes);

}  // namespace larkspan::platform
