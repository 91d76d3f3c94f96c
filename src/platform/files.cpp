#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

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

}  // namespace larkspan::platform
