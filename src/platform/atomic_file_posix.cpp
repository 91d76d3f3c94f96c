#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/file_calls.hpp"
#include "text/error.hpp"

namespace larkspan::platform {
namespace fs = std::filesystem;
namespace {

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

FileCalls system_file_calls() noexcept {
    return FileCalls{::mkstemps, ::write, ::fchmod, ::fsync, ::close, ::rename, ::stat, ::open, ::unlink};
}

struct AtomicFile::State {
    fs::path target;
    fs::path temp;
    int fd = -1;
    WriteBuffer buffer{[this](std::string_view bytes) { write_all(bytes); }};
    bool committed = false;

    void discard() noexcept {
        if (fd >= 0) file_calls().close(fd);
        fd = -1;
        if (!temp.empty()) file_calls().unlink(temp.c_str());
        temp.clear();
    }
    [[noreturn]] void give_up(int err) {
        discard();
        fail(target, err);
    }
    void write_all(std::string_view bytes) {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = file_calls().write(fd, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                give_up(errno);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
};

AtomicFile::AtomicFile(fs::path target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = std::move(target);
    current_umask();
    std::error_code ec;
    const fs::path folder = s.target.parent_path().empty() ? fs::path(".") : s.target.parent_path();
    fs::create_directories(folder, ec);
    if (ec) throw Error("Ordner " + folder.string() + " konnte nicht angelegt werden: " + ec.message());
    std::string pattern = (folder / temporary_name(s.target.filename().string(), "XXXXXX")).string();
    const int fd = file_calls().mkstemps(pattern.data(), static_cast<int>(TEMPORARY_SUFFIX.size()));
    if (fd < 0) fail(s.target, errno);
    s.fd = fd;
    s.temp = pattern;
}

AtomicFile::~AtomicFile() {
    if (!state_->committed) state_->discard();
}

void AtomicFile::write(std::string_view bytes) {
    State& s = *state_;
    if (s.fd < 0) fail(s.target, EBADF);
    s.buffer.write(bytes);
}

void AtomicFile::commit() {
    prepare();
    replace();
}

void AtomicFile::prepare() {
    State& s = *state_;
    if (s.fd < 0) fail(s.target, EBADF);
    s.buffer.flush();
    const FileCalls& calls = file_calls();
    struct stat st {};
    // mkstemps makes 0600; an existing target keeps its mode, a new one gets
    // the mode any other new file of the user would get.
    const mode_t mode = (calls.stat(s.target.c_str(), &st) == 0) ? (st.st_mode & 07777) : (0666 & ~current_umask());
    if (calls.fchmod(s.fd, mode) != 0 || calls.fsync(s.fd) != 0) s.give_up(errno);
    const int fd = s.fd;
    s.fd = -1;
    if (calls.close(fd) != 0) s.give_up(errno);
}

void AtomicFile::replace() {
    State& s = *state_;
    if (s.fd >= 0 || s.temp.empty() || s.committed) fail(s.target, EBADF);
    const FileCalls& calls = file_calls();
    if (calls.rename(s.temp.c_str(), s.target.c_str()) != 0) s.give_up(errno);
    s.committed = true;
    // Make the rename itself durable.
    const fs::path folder = s.target.parent_path().empty() ? fs::path(".") : s.target.parent_path();
    const int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        calls.fsync(dir);
        calls.close(dir);
    }
    remove_stale_temporaries(s.target);
}

}  // namespace larkspan::platform
