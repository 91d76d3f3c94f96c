#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/launch.hpp"

namespace larkspan::platform {
namespace {

// Writes all of `n` bytes; only async-signal-safe calls (used after fork).
void write_all(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

}  // namespace

bool launch_detached(const std::filesystem::path& program, const std::filesystem::path& working_folder) {
    const std::string prog = program.string();
    const std::string folder = working_folder.string();
    // The grandchild reports a failed chdir/exec through this pipe; a
    // successful exec closes it (O_CLOEXEC) and the parent reads nothing.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Middle process: fork the program and end at once, so the program
        // is adopted by init and never becomes our zombie.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int err = errno;
            write_all(report[1], &err, sizeof err);
            ::_exit(1);
        }
        if (grandchild > 0) ::_exit(0);
        ::setsid();
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            const int err = errno;
            write_all(report[1], &err, sizeof err);
            ::_exit(127);
        }
        char* const argv[] = {const_cast<char*>(prog.c_str()), nullptr};
        ::execv(prog.c_str(), argv);
        const int err = errno;
        write_all(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &err, sizeof err);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

}  // namespace larkspan::platform
