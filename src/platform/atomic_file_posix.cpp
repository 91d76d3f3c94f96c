#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/atomic_file.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;

[[noreturn]] void fail(const fs::path& target, int err) {
    throw Error("Datei " + target.string() + " konnte nicht geschrieben werden: " + std::strerror(err));
}

mode_t current_umask() {
    // umask can only be read by setting it; done once, before threads matter.
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {
    current_umask();
    std::error_code ec;
    const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    fs::create_directories(folder, ec);
    if (ec) throw Error("Ordner " + folder.string() + " konnte nicht angelegt werden: " + ec.message());
    std::string pattern = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) fail(target_, errno);
    handle_ = fd;
    temp_ = pattern;
    buffer_.reserve(BUFFER_SIZE);
}

AtomicFile::~AtomicFile() {
    if (!committed_) discard();
}

void AtomicFile::discard() noexcept {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void AtomicFile::flush_buffer() {
    const char* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(static_cast<int>(handle_), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            discard();
            fail(target_, err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void AtomicFile::write(std::string_view bytes) {
    if (handle_ < 0) fail(target_, EBADF);
    if (buffer_.size() + bytes.size() > BUFFER_SIZE) flush_buffer();
    if (bytes.size() >= BUFFER_SIZE) {
        buffer_.assign(bytes);
        flush_buffer();
        return;
    }
    buffer_.append(bytes);
}

void AtomicFile::commit() {
    if (handle_ < 0) fail(target_, EBADF);
    flush_buffer();
    const int fd = static_cast<int>(handle_);
    struct stat st {};
    // mkstemp makes 0600; an existing target keeps its mode, a new one gets
    // the mode any other new file of the user would get.
    const mode_t mode = (::stat(target_.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int err = errno;
        discard();
        fail(target_, err);
    }
    handle_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        discard();
        fail(target_, err);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        discard();
        fail(target_, err);
    }
    committed_ = true;
    // Make the rename itself durable.
    const fs::path folder = target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    remove_stale_temporaries(target_);
}

}  // namespace larkspan::platform
