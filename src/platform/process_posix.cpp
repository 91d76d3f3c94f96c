#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/process.hpp"
#include "text/error.hpp"
#include "text/utf8.hpp"

extern char** environ;

namespace larkspan::platform {
namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

[[noreturn]] void fail_to_start(const std::string& program, int code) {
    throw Error(program + " konnte nicht gestartet werden: " + std::strerror(code));
}

void make_pipe(Fd& read_end, Fd& write_end, const std::string& program) {
    int fds[2];
    // Close-on-exec, so the child keeps only the copies made by dup2.
    if (::pipe2(fds, O_CLOEXEC) != 0) fail_to_start(program, errno);
    read_end.fd = fds[0];
    write_end.fd = fds[1];
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

// Milliseconds left until `deadline`, -1 (no limit) for none, never below 0.
int wait_ms(const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

// Reads both pipes until both are closed; reading only one at a time could
// block the child on a full pipe of the other. False when the deadline
// passed first.
bool drain(Fd& out_fd, Fd& err_fd, ProcessResult& result,
           const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    std::array<char, 65536> buf;
    while (out_fd.fd >= 0 || err_fd.fd >= 0) {
        std::array<pollfd, 2> fds{{{out_fd.fd, POLLIN, 0}, {err_fd.fd, POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), wait_ms(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw Error(std::string("Ausgabe des Programms nicht lesbar: ") + std::strerror(errno));
        }
        if (ready == 0 && deadline && std::chrono::steady_clock::now() >= *deadline) return false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            Fd& fd = i == 0 ? out_fd : err_fd;
            std::string& sink = i == 0 ? result.out : result.err;
            const ssize_t n = ::read(fd.fd, buf.data(), buf.size());
            if (n > 0) {
                sink.append(buf.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fd.reset();
            }
        }
    }
    return true;
}

// Waits for the child; with a deadline, ends it once the deadline passed.
// Returns its wait status, or nothing when it had to be ended.
std::optional<int> reap(pid_t pid, const std::optional<std::chrono::steady_clock::time_point>& deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) {
            throw Error(std::string("Warten auf das Programm fehlgeschlagen: ") + std::strerror(errno));
        }
        if (done == 0 && std::chrono::steady_clock::now() >= *deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        if (done == 0) ::usleep(10000);
    }
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& args, const ProcessOptions& options) {
    if (args.empty()) throw Error("Kein Programm zum Starten angegeben.");
    const std::string& program = args.front();
    Fd out_read, out_write, err_read, err_write;
    make_pipe(out_read, out_write, program);
    make_pipe(err_read, err_write, program);

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&spawn.actions, err_write.fd, 2);

    std::vector<char*> argv;
    std::vector<std::string> copies(args);
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    if (rc != 0) fail_to_start(program, rc);
    out_write.reset();
    err_write.reset();

    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (options.time_limit_seconds > 0) {
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.time_limit_seconds);
    }
    ProcessResult result;
    bool in_time = false;
    try {
        in_time = drain(out_read, err_read, result, deadline);
    } catch (...) {
        ::kill(pid, SIGKILL);
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
        throw;
    }
    if (!in_time) deadline = std::chrono::steady_clock::now();  // end it now
    const std::optional<int> status = reap(pid, deadline);
    if (!status) throw_time_limit(program, options.time_limit_seconds);
    result.exit_status = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    return result;
}

std::string system_program(std::string_view name) { return std::string(name); }

std::string decode_console_output(std::string bytes) { return text::decode_lossy(std::move(bytes)); }

}  // namespace larkspan::platform
