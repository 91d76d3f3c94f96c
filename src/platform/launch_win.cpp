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
    if (!CreateProcessW(program.c_str(), mutable_command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        return false;
    }
    // The program runs on by itself; we keep no handle to it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
}

}  // namespace larkspan::platform
