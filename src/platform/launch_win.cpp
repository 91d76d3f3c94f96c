#include <windows.h>

#include <vector>

#include "platform/launch.hpp"

namespace larkspan::platform {

bool launch_detached(const std::filesystem::path& program, const std::filesystem::path& working_folder) {
    // The command line is only the quoted program name: no arguments.
    std::wstring command = L"\"" + program.wstring() + L"\"";
    std::vector<wchar_t> mutable_command(command.begin(), command.end());
    mutable_command.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const std::wstring folder = working_folder.wstring();
    const auto start = [&](DWORD flags) {
        return CreateProcessW(program.c_str(), mutable_command.data(), nullptr, nullptr, FALSE, flags, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &info) != FALSE;
    };
    // Out of any job we run in (the console companion's ends everything in it
    // when the console closes): the started program is the user's, not ours.
    // A job that forbids leaving it refuses the flag; then the program starts
    // in it as before.
    if (!start(CREATE_BREAKAWAY_FROM_JOB) && (GetLastError() != ERROR_ACCESS_DENIED || !start(0))) return false;
    // The program runs on by itself; we keep no handle to it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace larkspan::platform
