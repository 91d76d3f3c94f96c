#pragma once
// The one exception type for expected failures. Its message is complete and
// German; the command line prints it after "Fehler: ", the window shows it.
#include <stdexcept>
#include <string>

namespace larkspan {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace larkspan
