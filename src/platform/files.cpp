#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string_view>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/system.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;

std::string read_file_bytes(const fs::path& path) {
    auto fail = [&](int err) {
        throw Error("Datei " + path_to_utf8(path) + " konnte nicht gelesen werden: " + std::strerror(err));
    };
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (f == nullptr) fail(errno);
    std::string bytes;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // Read straight into the result; the loop below only catches a file
    // that grew meanwhile (or a size the system could not tell).
    if (!ec && size > 0) {
        bytes.reserve(static_cast<std::size_t>(size));
        advise_large_buffer(bytes.data(), static_cast<std::size_t>(size));
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) fail(err);
    return bytes;
}

namespace {

[[noreturn]] void unreadable(const fs::path& path, const std::string& reason) {
    throw Error("Datei " + path_to_utf8(path) + " konnte nicht gelesen werden: " + reason);
}

std::string too_large(std::uintmax_t max_bytes) {
    return "sie ist größer als " + std::to_string(max_bytes / (1024 * 1024)) + " MB.";
}

}  // namespace

#ifdef _WIN32
std::string read_regular_file(const fs::path& path, std::uintmax_t max_bytes) {
    // Pipes and devices have names of their own on Windows (\\.\pipe\, CON);
    // a path that is a regular file now stays one for this read.
    std::error_code ec;
    const auto st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) unreadable(path, std::strerror(ENOENT));
    if (!fs::is_regular_file(st)) unreadable(path, "es ist keine gewöhnliche Datei.");
    const auto size = fs::file_size(path, ec);
    if (!ec && size > max_bytes) unreadable(path, too_large(max_bytes));
    std::string bytes = read_file_bytes(path);
    if (bytes.size() > max_bytes) unreadable(path, too_large(max_bytes));
    return bytes;
}
#else
std::string read_regular_file(const fs::path& path, std::uintmax_t max_bytes) {
    // Opened without waiting, then looked at: a FIFO swapped in after a
    // check by name cannot block the read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) unreadable(path, std::strerror(errno));
    struct stat st {};
    std::string reason;
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "es ist keine gewöhnliche Datei.";
    } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        reason = too_large(max_bytes);
    }
    std::string bytes;
    char buf[1 << 16];
    while (reason.empty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) reason = std::strerror(errno);
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > max_bytes) reason = too_large(max_bytes);  // it grew meanwhile
    }
    ::close(fd);
    if (!reason.empty()) unreadable(path, reason);
    return bytes;
}
#endif

FileStamp file_stamp(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = fs::file_size(path, ec);
    stamp.modified = fs::last_write_time(path, ec);
    stamp.hash = std::hash<std::string_view>{}(read_file_bytes(path));
    return stamp;
}

bool same_path_name(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
    std::wstring x = a.wstring(), y = b.wstring();
    for (auto& c : x) c = static_cast<wchar_t>(std::towlower(c));
    for (auto& c : y) c = static_cast<wchar_t>(std::towlower(c));
    return x == y;
#else
    return a == b;
#endif
}

}  // namespace larkspan::platform
