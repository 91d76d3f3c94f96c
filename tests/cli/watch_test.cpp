// The night watch on the command line, run as a user runs it: the built
// executable against a loopback orbit service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/orbit_files.hpp"
#include "support/loopback_server.hpp"
#include "support/run_program.hpp"
#include "support/temp_dir.hpp"
#include "text/json_text.hpp"

namespace larkspan {
namespace {
namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

std::string rec(const std::string& key, const std::string& version = "v1") { return test::record_line(key, version); }
const std::string CURRENT = "# orbfeed current orbits\n" + rec("A1aaaaa") + "\n" + rec("B2bbbbb") + "\n";

long long now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class WatchCommand : public ::testing::Test {
protected:
    void SetUp() override {
        server.get("/CUSTOM.ORB", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            if (req.get_header_value("If-None-Match") == "\"one\"") {
                res.status = 304;
                return;
            }
            res.set_header("ETag", "\"one\"");
            res.set_header("Last-Modified", test::http_date(now_seconds()));
            res.set_content(CURRENT, "text/plain");
        });
        server.start();
        exe = test::install_larkspan(dir / "app");
    }
    std::map<std::string, std::string> env(const std::string& rounds, const std::string& seconds = "0") {
        return {{"LARKSPAN_ORBIT_SERVICE", server.base_url()},
                {"LARKSPAN_WATCH_ROUNDS", rounds},
                {"LARKSPAN_WATCH_INTERVAL_SECONDS", seconds}};
    }
    test::ProgramResult run(const std::vector<std::string>& args, const std::string& rounds = "2") {
        return test::run_program(exe, args, env(rounds), dir.path());
    }

    test::TempDir dir;
    test::LoopbackServer server;
    std::atomic<int> requests{0};
    fs::path exe;
    fs::path orb = dir / "tycho" / "CUSTOM.ORB";
};

// Options are checked before the first round: a clear German error and
// status 2, nothing asked of the service.
TEST_F(WatchCommand, RefusesBadOptionsBeforeTheFirstRound) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--watch-interval", "0"}, "Fehler: --watch-interval muss eine ganze Zahl von Minuten zwischen 1 und 120 sein: '0'.\n"},
        {{"--watch-interval", "2.5"}, "Fehler: --watch-interval muss eine ganze Zahl von Minuten zwischen 1 und 120 sein: '2.5'.\n"},
        {{"--watch-interval", "121"}, "Fehler: --watch-interval muss eine ganze Zahl von Minuten zwischen 1 und 120 sein: '121'.\n"},
        {{"--watch-for", "0"}, "Fehler: --watch-for muss eine Zahl von Stunden über 0 und höchstens 48 sein: '0'.\n"},
        {{"--watch-for", "48.5"}, "Fehler: --watch-for muss eine Zahl von Stunden über 0 und höchstens 48 sein: '48.5'.\n"},
        {{"--watch-for", "zwölf"}, "Fehler: --watch-for erwartet eine Zahl: 'zwölf'.\n"},
        {{"--custom-orb", "x.orb", "--apply", "A1aaaaa"},
         "Fehler: Die Nachtwache wendet nur alles an: --apply all (nicht 'A1aaaaa').\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--watch"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::run_program(exe, args, {{"LARKSPAN_ORBIT_SERVICE", server.base_url()}}, dir.path());
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(requests.load(), 0);
}

// Asked to, the first round names every object as new, one JSON object per
// line; the quiet second round prints nothing and applies all to the file.
TEST_F(WatchCommand, JsonLinesAndApplyAll) {
    const auto r = run({"--watch", "--watch-initial", "--json", "--custom-orb", orb.string(), "--apply", "all"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<text::Json> lines;
    for (std::size_t at = 0, next; (next = r.out.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text::Json::parse(r.out.substr(at, next - at)));
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0].at("event"), "new");
    EXPECT_EQ(lines[0].at("designation"), "A1aaaaa");
    EXPECT_EQ(lines[1].at("designation"), "B2bbbbb");
    EXPECT_TRUE(lines[0].at("priority").is_null());  // no site
    EXPECT_EQ(requests.load(), 2);
    EXPECT_EQ(read_file(orb), CURRENT);
}

// A second watch of the same orbit file is refused while the first runs.
TEST_F(WatchCommand, SecondWatchOfOneFileIsRefused) {
    test::ProgramResult first;
    std::thread running([&] { first = test::run_program(exe, {"--watch", "--custom-orb", orb.string()}, env("3", "1"), dir.path()); });
    while (requests.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto second = run({"--watch", "--custom-orb", orb.string()});
    running.join();
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "Fehler: Für " + fs::absolute(orb).lexically_normal().string() +
                              " läuft bereits eine Nachtwache.\n");
    EXPECT_EQ(first.status, 0) << first.err;
    // Once it ended, the file is free again.
    EXPECT_EQ(run({"--watch", "--custom-orb", orb.string()}, "1").status, 0);
}

#ifndef _WIN32
// Ctrl+C (SIGINT) or SIGTERM ends a watch between rounds or in one, with status 0.
TEST_F(WatchCommand, EndsCleanlyOnASignal) {
    for (const int sig : {SIGINT, SIGTERM}) {
        requests = 0;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv("LARKSPAN_ORBIT_SERVICE", server.base_url().c_str(), 1);
            const std::string path = exe.string();
            execl(path.c_str(), path.c_str(), "--watch", "--watch-interval", "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        while (requests.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, sig);
        int status = 0;
        bool reaped = false;
        // Generous: the watch itself ends within a fraction of a second.
        for (int i = 0; i < 200 && !reaped; ++i) {
            reaped = waitpid(pid, &status, WNOHANG) == pid;
            if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "still running after signal " << sig;
        }
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
#endif

}  // namespace
}  // namespace larkspan
