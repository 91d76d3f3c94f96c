#pragma once
// The system calls behind AtomicFile, reached through one table so that a
// test can make any of them fail on demand, without special folders or root.
// The shipped program pays one indirect call per system call.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace larkspan::platform {

#ifdef _WIN32
struct FileCalls {
    HANDLE(WINAPI* create_file)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL(WINAPI* write_file)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL(WINAPI* flush_file_buffers)(HANDLE);
    BOOL(WINAPI* move_file_ex)(LPCWSTR, LPCWSTR, DWORD);
    DWORD(WINAPI* get_file_attributes)(LPCWSTR);  // the old target's read-only flag
    BOOL(WINAPI* set_file_attributes)(LPCWSTR, DWORD);
    BOOL(WINAPI* delete_file)(LPCWSTR);  // the temporary file after a failure
};
#else
struct FileCalls {
    // Creates and opens the temporary file; the pattern's last `suffix_length`
    // characters follow its six X.
    int (*mkstemps)(char* pattern, int suffix_length);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*stat)(const char* path, struct stat* info);  // the old target's mode
    int (*open)(const char* path, int flags, ...);     // the folder, to make the rename durable
    int (*unlink)(const char* path);                   // the temporary file after a failure
};
#endif

// The operating system's own functions.
FileCalls system_file_calls() noexcept;
// The table in use.
const FileCalls& file_calls() noexcept;

// What both implementations write through, so that many small writes
// become few large ones. `emit` writes every byte it is given or throws.
class WriteBuffer {
public:
    explicit WriteBuffer(std::function<void(std::string_view)> emit);
    void write(std::string_view bytes);
    // Hands on what is gathered; nothing when nothing is.
    void flush();

private:
    std::function<void(std::string_view)> emit_;
    std::string buffer_;
};

// Puts `replacement` in use for as long as it lives, then the table it found.
// It cannot be copied or made on the heap, so a test that ends cannot leave
// it switched on for the next.
class FileCallsOverride {
public:
    explicit FileCallsOverride(const FileCalls& replacement) noexcept;
    ~FileCallsOverride();
    FileCallsOverride(const FileCallsOverride&) = delete;
    FileCallsOverride& operator=(const FileCallsOverride&) = delete;
    static void* operator new(std::size_t) = delete;
    static void* operator new[](std::size_t) = delete;

private:
    FileCalls saved_;
};

}  // namespace larkspan::platform
