#pragma once
// Whole-file replacement that never leaves a torn file: the data goes to a
// temporary file in the target's folder, reaches the disk, and is renamed
// over the target in one step.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspan::platform {

class AtomicFile {
public:
    // Creates the target's folders and the temporary file. `target` must not
    // be a symbolic link (callers resolve links first).
    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // removes the temporary file unless committed

    void write(std::string_view bytes);
    // Flushes, carries the old target's permissions over, renames onto the
    // target and makes the rename durable. Throws Error; the target is then
    // unchanged and the temporary file gone.
    void commit();

private:
    void flush_buffer();
    void discard() noexcept;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::intptr_t handle_ = -1;  // file descriptor, or HANDLE on Windows
    std::string buffer_;         // many small writes become few large ones
    bool committed_ = false;
};

// True for the name of a temporary file AtomicFile makes for `target_name`.
bool is_own_temporary(std::string_view name, std::string_view target_name);
// Removes such files beside `target` that are older than 10 minutes: the
// leftovers of runs killed half-way through a write. Errors are ignored.
void remove_stale_temporaries(const std::filesystem::path& target) noexcept;

}  // namespace larkspan::platform
