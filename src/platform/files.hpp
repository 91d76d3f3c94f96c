#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace larkspan::platform {

// Whether two paths, already in their final form, name one file by the
// file system's rules for names: on Windows letter case does not count
// (NTFS), elsewhere every byte does.
bool same_path_name(const std::filesystem::path& a, const std::filesystem::path& b);

// All bytes of a file. Throws Error with the system's reason.
std::string read_file_bytes(const std::filesystem::path& path);
// The same for a file that must be a regular file of at most `max_bytes`:
// a folder, a device or a pipe is refused without waiting for a writer, and
// so is a larger file. Throws Error with the reason.
std::string read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes);

// What a file was at one moment: size, modification time and a hash of its
// bytes, so that a change by someone else (an editor, the scheduled task)
// shows even when size and time happen to agree. Absent files compare equal.
struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    std::size_t hash = 0;
    bool operator==(const FileStamp&) const = default;
};
// Throws Error when the file exists but cannot be read.
FileStamp file_stamp(const std::filesystem::path& path);

}  // namespace larkspan::platform
