// What both implementations share: the table of system calls, the write
// buffer, following links, writing a whole text, and recognising and clearing
// the temporary files a write killed half-way left behind.
#include <chrono>

#include "platform/atomic_file.hpp"
#include "platform/file_calls.hpp"
#include "platform/system.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;
namespace {

bool all_of(std::string_view s, bool (*pred)(char)) {
    if (s.empty()) return false;
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}
constexpr std::size_t BUFFER_SIZE = 1 << 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

FileCalls& live_calls() noexcept {
    static FileCalls calls = system_file_calls();
    return calls;
}

}  // namespace

const FileCalls& file_calls() noexcept { return live_calls(); }

FileCallsOverride::FileCallsOverride(const FileCalls& replacement) noexcept : saved_(live_calls()) {
    live_calls() = replacement;
}

FileCallsOverride::~FileCallsOverride() { live_calls() = saved_; }

WriteBuffer::WriteBuffer(std::function<void(std::string_view)> emit) : emit_(std::move(emit)) {
    buffer_.reserve(BUFFER_SIZE);
}

void WriteBuffer::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > BUFFER_SIZE) flush();
    if (bytes.size() >= BUFFER_SIZE) {
        emit_(bytes);  // too large to gather: it goes as it is
        return;
    }
    buffer_.append(bytes);
}

void WriteBuffer::flush() {
    if (!buffer_.empty()) emit_(buffer_);
    buffer_.clear();
}

fs::path resolve_links(fs::path p) {
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    return p;
}

void atomic_write(const fs::path& path, std::string_view text) {
    AtomicFile file(resolve_links(path));
    file.write(text);
    file.commit();
}

std::string temporary_name(std::string_view target_name, std::string_view unique) {
    std::string name = ".";
    name += target_name;
    name += TEMPORARY_MARK;
    name += unique;
    name += TEMPORARY_SUFFIX;
    return name;
}

bool is_own_temporary(std::string_view name, std::string_view target_name) {
    const std::string prefix = "." + std::string(target_name) + std::string(TEMPORARY_MARK);
    if (name.size() != prefix.size() + TEMPORARY_UNIQUE_LENGTH + TEMPORARY_SUFFIX.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(TEMPORARY_SUFFIX)) return false;
    return all_of(name.substr(prefix.size(), TEMPORARY_UNIQUE_LENGTH), is_alnum);
}

void remove_stale_temporaries(const fs::path& target) noexcept {
    // Older than any write still under way: a write takes seconds at most.
    constexpr auto AGE = std::chrono::minutes(10);
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const auto now = fs::file_time_type::clock::now();
    const std::string target_name = path_to_utf8(target.filename());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_own_temporary(path_to_utf8(it->path().filename()), target_name)) continue;
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        const auto modified = it->last_write_time(file_ec);
        if (file_ec || now - modified < AGE) continue;
        fs::remove(it->path(), file_ec);  // best effort: another run may have taken it
    }
}

}  // namespace larkspan::platform
