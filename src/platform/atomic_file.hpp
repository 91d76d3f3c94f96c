#pragma once
// Whole-file replacement that never leaves a torn file: the data goes to a
// temporary file in the target's folder, reaches the disk, and is renamed
// over the target in one step.
#include <filesystem>
#include <memory>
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
    // The same in two steps, so that files that belong together are all on
    // the disk before any of them replaces its target: prepare() flushes the
    // data to the disk and closes the temporary file; replace() renames it
    // onto the target. Each throws Error as commit() does.
    void prepare();
    void replace();

private:
    struct State;  // the open file as the operating system knows it
    std::unique_ptr<State> state_;
};

// Follows symbolic links (at most 40 hops) to the file they finally name.
std::filesystem::path resolve_links(std::filesystem::path path);

// Replaces the file's content atomically; a symbolic link's target is replaced.
void atomic_write(const std::filesystem::path& path, std::string_view text);

// The temporary file of a write is named ".{target}.larkspan-{six letters or
// digits}.tmp" on every system: a mark of the program's own, so that clearing
// leftovers never takes a user's ".CUSTOM.ORB.backup" for one of them.
inline constexpr std::string_view TEMPORARY_MARK = ".larkspan-";
inline constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";
inline constexpr std::size_t TEMPORARY_UNIQUE_LENGTH = 6;
// The name for `target_name` with `unique` in place of the six characters.
std::string temporary_name(std::string_view target_name, std::string_view unique);

// True for the name of a temporary file AtomicFile makes for `target_name`.
// Names of earlier versions (".CUSTOM.ORB.a1B2c3") are not recognised: six
// characters alone cannot be told from a name the user chose.
bool is_own_temporary(std::string_view name, std::string_view target_name);
// Removes such files beside `target` that are older than 10 minutes: the
// leftovers of runs killed half-way through a write. Errors are ignored.
void remove_stale_temporaries(const std::filesystem::path& target) noexcept;

}  // namespace larkspan::platform
