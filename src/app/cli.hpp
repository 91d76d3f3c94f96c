#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace larkspan {

struct ParseOutcome {
    Options options;
    // Set when the process should end now (help printed: 0; syntax error: 2).
    std::optional<int> exit_status;
};

// argv without the program name, as UTF-8.
ParseOutcome parse_command_line(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Dispatch after parsing; errors propagate as exceptions, notes go to `err`.
int cli(const Options& options, std::ostream& out, std::ostream& err);

// The whole program: parse, dispatch, and turn every error into
// "Fehler: {message}" on `err` with status 2.
int run_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace larkspan
