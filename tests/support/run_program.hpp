#pragma once
// Runs a built program as a user would: own process, own working folder,
// chosen environment; captures status, stdout and stderr.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace larkspan::test {

struct ProgramResult {
    int status = -1;
    std::string out;
    std::string err;
};

// On Windows the program's text-mode CR LF line ends come back as LF.
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env = {},
                          const std::filesystem::path& cwd = {});

// The built larkspan executable (its path comes from the build).
std::filesystem::path larkspan_executable();

// Sets an environment variable of this process (inherited by children).
void set_env(const std::string& name, const std::string& value);

// The separator of the folders in PATH.
#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = ';';
#else
inline constexpr char PATH_SEPARATOR = ':';
#endif

#ifdef _WIN32
// A stand-in program of tests/windows, by file name.
std::filesystem::path standin_program(const std::string& file_name);
#endif

// Copies the executable into `folder` (settings.json lives beside it) and
// returns the copy's path.
std::filesystem::path install_larkspan(const std::filesystem::path& folder);

}  // namespace larkspan::test
