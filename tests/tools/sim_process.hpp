#pragma once
// The bundled orbit service run as a process for a test (POSIX only).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace larkspan {
namespace fs = std::filesystem;

// orbfeed-sim on a free port for the life of the object, its output discarded.
class Sim {
public:
    explicit Sim(std::vector<std::string> args) {
        args.insert(args.begin(), LARKSPAN_ORBFEED_SIM);
        args.insert(args.end(), {"--port-file", port_file_.string()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start orbfeed-sim");
        // The port file appears once the server accepts connections.
        for (int i = 0; i < 2000 && !fs::exists(port_file_); ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!fs::exists(port_file_)) throw std::runtime_error("orbfeed-sim did not start");
        url_ = "http://127.0.0.1:" + std::to_string(std::stoi(test::read_file(port_file_))) + "/";
    }
    ~Sim() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    platform::HttpRequest request(const std::string& name, const platform::Validators& conditions = {}) const {
        platform::HttpRequest r;
        r.url = url_ + name;
        r.user_agent = "Larkspan/1.0";
        r.timeout_seconds = 5;
        platform::add_conditions(r, conditions);
        return r;
    }

    const std::string& url() const { return url_; }

private:
    test::TempDir dir_;
    fs::path port_file_ = dir_ / "port";
    pid_t pid_ = -1;
    std::string url_;
};

}  // namespace larkspan
