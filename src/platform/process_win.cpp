#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "platform/win_text.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

namespace larkspan::platform {
namespace {

// Closes a kernel handle when it goes out of scope.
struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

[[noreturn]] void fail_to_start(const std::string& program, DWORD code) {
    throw Error(program + " konnte nicht gestartet werden: " + win::error_text(code));
}

// Looks the program up in PATH only. CreateProcessW's own search would try
// the system folders first, so a program placed first on PATH would not win.
std::wstring find_program(const std::string& program) {
    const std::wstring name = win::widen(program);
    if (name.find_first_of(L"\\/:") != std::wstring::npos) return name;
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) fail_to_start(program, ERROR_FILE_NOT_FOUND);
    std::wstring path(n, L'\0');
    n = GetEnvironmentVariableW(L"PATH", path.data(), n);
    path.resize(n);
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        const DWORD found =
            SearchPathW(path.c_str(), name.c_str(), L".exe", static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (found == 0) fail_to_start(program, GetLastError());
        if (found < buf.size()) return std::wstring(buf.data(), found);
        buf.resize(found);
    }
}

void make_pipe(Handle& read_end, Handle& write_end, SECURITY_ATTRIBUTES& inheritable, const std::string& program) {
    if (!CreatePipe(&read_end.h, &write_end.h, &inheritable, 0)) fail_to_start(program, GetLastError());
    // Only the child's end is inherited; otherwise our read end would keep
    // the pipe open in the child and the read would never end.
    SetHandleInformation(read_end.h, HANDLE_FLAG_INHERIT, 0);
}

// A process attribute list with room for one attribute, freed on scope exit.
struct AttributeList {
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
    explicit AttributeList(const std::string& program) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            list = nullptr;
            fail_to_start(program, GetLastError());
        }
    }
    AttributeList(const AttributeList&) = delete;
    AttributeList& operator=(const AttributeList&) = delete;
    ~AttributeList() {
        if (list != nullptr) DeleteProcThreadAttributeList(list);
    }
};

std::string read_all(HANDLE pipe) {
    std::string bytes;
    std::vector<char> buf(65536);
    DWORD n = 0;
    while (ReadFile(pipe, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr) && n > 0)
        bytes.append(buf.data(), n);
    return bytes;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options) {
    if (args.empty()) throw Error("Kein Programm zum Starten angegeben.");
    const std::string& program = args.front();
    const std::wstring application = find_program(program);
    std::wstring command_line = win::widen(windows_command_line(args));

    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    Handle out_read, out_write, err_read, err_write, input;
    make_pipe(out_read, out_write, inheritable, program);
    make_pipe(err_read, err_write, inheritable, program);
    input.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (input.h == INVALID_HANDLE_VALUE) fail_to_start(program, GetLastError());

    // The child inherits these three handles and nothing else: without the
    // list it would get every inheritable handle of this process (another
    // thread's pipes included, which would then never see their end).
    HANDLE inherited[] = {input.h, out_write.h, err_write.h};
    AttributeList attributes(program);
    if (!UpdateProcThreadAttribute(attributes.list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof(inherited), nullptr, nullptr))
        fail_to_start(program, GetLastError());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.h;
    startup.StartupInfo.hStdOutput = out_write.h;
    startup.StartupInfo.hStdError = err_write.h;
    startup.lpAttributeList = attributes.list;
    PROCESS_INFORMATION info{};
    const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | (options.hide_console ? CREATE_NO_WINDOW : 0);
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &startup.StartupInfo, &info))
        fail_to_start(program, GetLastError());
    Handle process, thread;
    process.h = info.hProcess;
    thread.h = info.hThread;
    // Our copies of the child's ends must go, or the reads never see the end.
    out_write.reset();
    err_write.reset();
    input.reset();

    ProcessResult result;
    // Both pipes are read at once: a child blocked on a full stderr pipe would
    // never close stdout. The child holds the only write ends, so ending it
    // ends both reads.
    std::thread err_reader([&] { result.err = read_all(err_read.h); });
    std::thread out_reader([&] { result.out = read_all(out_read.h); });
    const DWORD wait =
        options.time_limit_seconds > 0 ? static_cast<DWORD>(options.time_limit_seconds) * 1000 : INFINITE;
    const bool in_time = WaitForSingleObject(process.h, wait) == WAIT_OBJECT_0;
    if (!in_time) {
        TerminateProcess(process.h, ERROR_TIMEOUT);
        WaitForSingleObject(process.h, INFINITE);
    }
    out_reader.join();
    err_reader.join();
    if (!in_time) throw_time_limit(program, options.time_limit_seconds);
    DWORD code = 0;
    GetExitCodeProcess(process.h, &code);
    result.exit_status = static_cast<int>(code);
    return result;
}

std::string system_program(std::string_view name) {
    std::vector<wchar_t> folder(MAX_PATH);
    UINT n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (n >= folder.size()) {
        folder.resize(n);
        n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    }
    // Never guessed through PATH: that is what this function avoids.
    if (n == 0 || n >= folder.size()) throw Error("Der Systemordner von Windows ist nicht feststellbar.");
    return win::narrow(std::wstring(folder.data(), n)) + "\\" + std::string(name);
}

std::string decode_console_output(std::string bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
    if (n <= 0) return text::decode_lossy(std::move(bytes));
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), n);
    return win::narrow(wide);
}

}  // namespace larkspan::platform
