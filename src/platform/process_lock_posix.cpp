#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/process_lock.hpp"

namespace larkspan::platform {

struct ProcessLock::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);  // closing releases the lock
    }
};

namespace {
// The user's own folder for locks: made private, and refused when it is a
// link or another user's (someone else's folder could hand out the lock).
std::string lock_folder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/larkspan-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    return folder;
}
}  // namespace

ProcessLock::ProcessLock(const std::string& name) : handle_(std::make_unique<Handle>()) {
    const std::string folder = lock_folder();
    // Without a usable folder the watch runs unguarded rather than not at all.
    held_ = true;
    if (folder.empty()) return;
    const std::string path = folder + "/" + lock_name_hash(name) + ".lock";
    handle_->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle_->fd < 0) return;
    if (::flock(handle_->fd, LOCK_EX | LOCK_NB) != 0) held_ = false;
}

ProcessLock::~ProcessLock() = default;

}  // namespace larkspan::platform
