// orbfeed-sim: serves the three documents of the orbit service from a folder.
//
//   orbfeed-sim --root DIR [--port N] [--port-file FILE] [--age-seconds S] [--no-compression]
//
// Binds 127.0.0.1 only. Port 0 (the default) takes a free port; the chosen
// port is printed and, with --port-file, written to that file once the server
// accepts connections. Last-Modified is the file's modification time moved
// S seconds into the past, so a run can exercise the status-document road.
// Files are read on every request: replacing them changes what is served.
// Small files are compressed when the client accepts it; files from 16 MiB
// up (and every file with --no-compression) are streamed from disk as they
// are, so a 200 MB file starts at once.
// Stops cleanly on SIGINT or SIGTERM.
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>
#include <algorithm>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string http_date(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday], tm.tm_mday,
                  MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::time_t mtime_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
}

[[noreturn]] void usage(const char* why) {
    std::cerr << "orbfeed-sim: " << why << "\n"
              << "usage: orbfeed-sim --root DIR [--port N] [--port-file FILE] [--age-seconds S] [--no-compression]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root;
    int port = 0;
    fs::path port_file;
    long long age = 0;
    bool compression = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value for " + a).c_str());
            return argv[++i];
        };
        if (a == "--root") root = value();
        else if (a == "--port") port = std::atoi(value().c_str());
        else if (a == "--port-file") port_file = value();
        else if (a == "--age-seconds") age = std::atoll(value().c_str());
        else if (a == "--no-compression") compression = false;
        else usage(("unknown option " + a).c_str());
    }
    if (root.empty() || !fs::is_directory(root)) usage("--root must name a folder");

    // Signals are taken by one thread with sigwait, so stopping is safe.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    httplib::Server server;
    // A slow reader (a busy machine, a debugger) must not lose the rest of a large file.
    server.set_write_timeout(120, 0);
    for (const char* name : {"CUSTOM.ORB", "status.json", "orbits.all"}) {
        server.Get(std::string("/") + name, [root, name, age, compression](const httplib::Request&,
                                                                          httplib::Response& res) {
            const fs::path file = root / name;
            auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
            std::error_code ec;
            const auto size = fs::file_size(file, ec);
            if (!*in || ec) {
                res.status = 404;
                res.set_content("not found\n", "text/plain");
                return;
            }
            res.set_header("Last-Modified", http_date(mtime_of(file) - static_cast<std::time_t>(age)));
            const std::string type = std::string(name) == "status.json" ? "application/json" : "text/plain";
            if (compression && size < (16u << 20)) {
                std::ostringstream body;
                body << in->rdbuf();
                res.set_content(body.str(), type);
                return;
            }
            // A provider of known length is sent as is, piece by piece.
            res.set_content_provider(static_cast<std::size_t>(size), type,
                                     [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         static thread_local std::vector<char> piece(1 << 20);
                                         in->seekg(static_cast<std::streamoff>(offset));
                                         in->read(piece.data(), static_cast<std::streamsize>(
                                                                    std::min(length, piece.size())));
                                         const auto got = static_cast<std::size_t>(in->gcount());
                                         return got > 0 && sink.write(piece.data(), got);
                                     });
        });
    }
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "orbfeed-sim: cannot bind 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stop_signals, &sig);
        server.stop();
    });
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::cout << "orbfeed-sim: serving " << root.string() << " on http://127.0.0.1:" << bound << "/" << std::endl;
    if (!port_file.empty()) {
        const fs::path tmp = port_file.string() + ".tmp";
        std::ofstream(tmp) << bound << "\n";
        fs::rename(tmp, port_file);
    }
    listener.join();
    // The listener also ends when the server fails; release the signal thread then.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
