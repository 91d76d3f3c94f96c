// larkspan.com, the console companion of the window program larkspan.exe.
//
// larkspan.exe is a GUI-subsystem program, so Explorer and shortcuts open
// its window without a console, but cmd.exe and PowerShell would neither
// wait for it nor pass its exit status on. Both prefer a .com over an .exe
// of the same name, so typing "larkspan" runs this program instead: it
// starts larkspan.exe beside it with the same arguments and this console's
// standard handles, waits, and ends with its exit status.
#include <windows.h>

#include <string>

#include "platform/console_job_win.hpp"

namespace {

// The raw command line after the program's own name, as the C runtime
// splits it off (a quoted name ends at the next quote, a plain one at
// white space), so every argument reaches the window program unchanged.
const wchar_t* arguments_after_program(const wchar_t* line) {
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"') ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

std::wstring window_program() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"larkspan.exe";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t slash = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) path.resize(dot);
    return path + L".exe";
}

void inheritable(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}

void say(const wchar_t* text) {
    DWORD written = 0;
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (GetConsoleMode(err, &written)) {
        WriteConsoleW(err, text, static_cast<DWORD>(wcslen(text)), &written, nullptr);
    } else {
        const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
        WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
}

}  // namespace

int main() {
    const std::wstring program = window_program();
    std::wstring line = L"\"" + program + L"\"";
    const wchar_t* rest = arguments_after_program(GetCommandLineW());
    if (*rest != L'\0') line += L" " + std::wstring(rest);

    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) inheritable(which);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    // The window program ends with this one; what it starts lives on.
    const HANDLE job = larkspan::platform::make_console_job();

    PROCESS_INFORMATION child{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &child)) {
        const std::wstring message = L"Fehler: " + program + L" konnte nicht gestartet werden.\n";
        say(message.c_str());
        return 2;
    }
    if (job != nullptr) AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    return static_cast<int>(status);
}
