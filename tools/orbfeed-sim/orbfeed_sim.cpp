// orbfeed-sim: serves the three documents of the orbit service from a folder.
//
//   orbfeed-sim (--root DIR | --script FILE [--script-cycle]) [--port N] [--port-file FILE]
//               [--stats-file FILE] [--age-seconds S] [--no-compression]
//
// Binds 127.0.0.1 only. Port 0 (the default) takes a free port; the chosen
// port is printed and, with --port-file, written to that file once the server
// accepts connections. Last-Modified is the file's modification time moved
// S seconds into the past, so a run can exercise the status-document road.
// Files are read on every request: replacing them changes what is served.
// Small files are compressed when the client accepts it; files from 16 MiB
// up (and every file with --no-compression) are streamed from disk as they
// are, so a 200 MB file starts at once.
//
// Every 200 carries a strong ETag made from the file's size and an FNV-1a
// hash of its bytes ("<size>-<hash>", with "-z" added when the body goes out
// compressed, since that is another representation) and Last-Modified. A GET
// with If-None-Match is answered 304 when one of its tags names the file in
// either coding (weak comparison, "*" included); only without If-None-Match
// does If-Modified-Since count: 304 when the file is not newer than that
// date. A 304 has no body and no Content-Length.
//
// --stats-file FILE is replaced (temporary file, then rename) after every
// response by {"requests": N, "not_modified": N, "bytes_sent": N,
// "custom_orb_requests": N}: every response counts, bytes_sent being its
// status line, headers and the body bytes written; the last counts the
// requests of /CUSTOM.ORB (a watch's rounds).
//
// --script FILE serves a sequence of roots instead of one, for watch runs.
// One step per line (blank lines and lines starting with # are skipped):
//   DIR [FAULT...]
// DIR is the folder to serve, relative to the script's folder unless
// absolute. A FAULT applies to every request of one file during its step:
//   500:NAME       answer 500
//   drop:NAME      close the connection without answering
//   truncate:NAME  announce the whole Content-Length, send half the body, close
//                  (a 304 has no body to cut and goes out whole)
// NAME is CUSTOM.ORB, status.json or orbits.all. The k-th request of
// /CUSTOM.ORB (k = 1, 2, ...) is served from step k-1, and so is every later
// request of the other two files until the next one of /CUSTOM.ORB (before
// the first, step 0 serves them). Past the last step the server stays on it,
// or with --script-cycle starts again at step 0.
//
// Stops cleanly on SIGINT or SIGTERM.
#include <arpa/inet.h>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* FILES[] = {"CUSTOM.ORB", "status.json", "orbits.all"};
constexpr std::uintmax_t STREAM_FROM = 16u << 20;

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

// The three forms of HTTP date a recipient must accept; anything else is no date.
std::optional<std::time_t> parse_http_date(const std::string& text) {
    for (const char* form : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        std::tm tm{};
        const char* end = strptime(text.c_str(), form, &tm);
        if (end != nullptr && *end == '\0') return timegm(&tm);
    }
    return std::nullopt;
}

[[noreturn]] void usage(const std::string& why) {
    std::cerr << "orbfeed-sim: " << why << "\n"
              << "usage: orbfeed-sim (--root DIR | --script FILE [--script-cycle]) [--port N] [--port-file FILE]\n"
              << "                   [--stats-file FILE] [--age-seconds S] [--no-compression]\n"
              << "script: one step per line, DIR [500:NAME|drop:NAME|truncate:NAME ...],\n"
              << "        NAME one of CUSTOM.ORB, status.json, orbits.all\n";
    std::exit(2);
}

// ---- the script ----

enum class Fault { none, error500, drop, truncate };

struct Step {
    fs::path root;
    std::map<std::string, Fault> faults;  // by file name
};

std::vector<Step> read_script(const fs::path& file) {
    std::ifstream in(file);
    if (!in) usage("cannot read the script " + file.string());
    std::vector<Step> steps;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string dir;
        if (!(words >> dir) || dir.starts_with("#")) continue;
        const auto where = file.string() + ":" + std::to_string(number) + ": ";
        Step step{fs::path(dir).is_absolute() ? fs::path(dir) : file.parent_path() / dir, {}};
        if (!fs::is_directory(step.root)) usage(where + "no folder " + step.root.string());
        for (std::string fault; words >> fault;) {
            const auto colon = fault.find(':');
            const std::string kind = fault.substr(0, colon);
            const std::string name = colon == std::string::npos ? "" : fault.substr(colon + 1);
            if (std::find(std::begin(FILES), std::end(FILES), name) == std::end(FILES))
                usage(where + "no such file in " + fault);
            if (kind == "500") step.faults[name] = Fault::error500;
            else if (kind == "drop") step.faults[name] = Fault::drop;
            else if (kind == "truncate") step.faults[name] = Fault::truncate;
            else usage(where + "unknown fault " + fault);
        }
        steps.push_back(std::move(step));
    }
    if (steps.empty()) usage("the script " + file.string() + " has no step");
    return steps;
}

// Which step serves a request: moved on by every request of CUSTOM.ORB.
class Script {
public:
    Script(std::vector<Step> steps, bool cycle) : steps_(std::move(steps)), cycle_(cycle) {}
    const Step& step_for(const std::string& name) {
        std::lock_guard lock(mutex_);
        if (name == "CUSTOM.ORB") ++orb_requests_;
        const std::uint64_t k = orb_requests_ == 0 ? 0 : orb_requests_ - 1;
        const std::size_t n = steps_.size();
        return steps_[cycle_ ? static_cast<std::size_t>(k % n) : static_cast<std::size_t>(std::min<std::uint64_t>(k, n - 1))];
    }

private:
    std::vector<Step> steps_;
    bool cycle_;
    std::mutex mutex_;
    std::uint64_t orb_requests_ = 0;
};

// ---- validators ----

// A strong tag of the file's bytes. Hashing a large file costs a read of it,
// so its tag is kept while its identity, size and time stay the same.
std::string content_tag(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zx-%016llx", bytes.size(), static_cast<unsigned long long>(h));
    return buf;
}

std::string file_tag(const fs::path& file, const struct stat& st) {
    using Key = std::tuple<dev_t, ino_t, off_t, long long, long>;
    static std::mutex mutex;
    static std::map<std::pair<std::string, Key>, std::string> known;
    const auto key = std::make_pair(file.string(), Key{st.st_dev, st.st_ino, st.st_size,
                                                       static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec});
    {
        std::lock_guard lock(mutex);
        if (const auto it = known.find(key); it != known.end()) return it->second;
    }
    std::ifstream in(file, std::ios::binary);
    std::uint64_t h = 14695981039346656037ULL, size = 0;
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) h = (h ^ static_cast<unsigned char>(piece[i])) * 1099511628211ULL;
        size += got;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%llx-%016llx", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(h));
    std::lock_guard lock(mutex);
    return known[key] = buf;
}

// The opaque tags of an If-None-Match list ("*" stays "*"), W/ dropped:
// If-None-Match compares weakly.
std::vector<std::string> listed_tags(const std::string& field) {
    std::vector<std::string> tags;
    std::size_t i = 0;
    while (i < field.size()) {
        while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == ',')) ++i;
        if (i >= field.size()) break;
        if (field[i] == '*') {
            tags.emplace_back("*");
            ++i;
            continue;
        }
        if (field.compare(i, 2, "W/") == 0) i += 2;
        if (i >= field.size() || field[i] != '"') break;  // not a list of tags: nothing matches
        const auto close = field.find('"', i + 1);
        if (close == std::string::npos) break;
        tags.push_back(field.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    return tags;
}

// ---- counting ----

// What one exchange put on the wire; handler, post-routing and logger of
// one request run on the same worker thread.
struct Exchange {
    std::uint64_t head = 0;
    std::uint64_t body = 0;  // of a streamed body: what went out
    bool dropped = false;
};
thread_local Exchange exchange;

class Stats {
public:
    explicit Stats(fs::path file) : file_(std::move(file)) {}
    void count(const httplib::Request& req, const httplib::Response& res) {
        std::lock_guard lock(mutex_);
        ++requests_;
        if (req.path == "/CUSTOM.ORB") ++custom_orb_;
        if (res.status == 304) ++not_modified_;
        if (!exchange.dropped) {
            bytes_ += exchange.head + exchange.body;
            if (req.method != "HEAD") bytes_ += res.body.size();
        }
        exchange = {};
        if (file_.empty()) return;
        const fs::path tmp = file_.string() + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << "{\"requests\": " << requests_ << ", \"not_modified\": " << not_modified_
                << ", \"bytes_sent\": " << bytes_ << ", \"custom_orb_requests\": " << custom_orb_ << "}\n";
        }
        std::error_code ec;
        fs::rename(tmp, file_, ec);
    }

private:
    fs::path file_;
    std::mutex mutex_;
    std::uint64_t requests_ = 0, not_modified_ = 0, bytes_ = 0, custom_orb_ = 0;
};

const char* reason_of(int status) {
    switch (status) {
        case 200: return "OK";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Unknown";  // httplib has a longer table; these are all the sim sends itself
    }
}

// The head exactly as httplib writes it: "HTTP/1.1 <status> <reason>", then
// "Name: value" per header, each line and the blank one ending in CR LF.
// Called after httplib has added its own headers, just before they go out.
std::uint64_t head_bytes(const httplib::Response& res) {
    std::uint64_t n = std::string("HTTP/1.1 ").size() + std::to_string(res.status).size() + 1 +
                      std::string(reason_of(res.status)).size() + 2;
    for (const auto& [name, value] : res.headers) n += name.size() + 2 + value.size() + 2;
    return n + 2;
}

// ---- faults ----

// Ends the request's connection at once, before httplib answers: the
// client's connection is found among this process's sockets by its two
// ends. shutdown, not close: httplib still owns the descriptor.
void drop_connection(const httplib::Request& req) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return;
    while (const dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2) continue;
        sockaddr_in local{}, peer{};
        socklen_t local_len = sizeof local, peer_len = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_len) != 0 || local.sin_family != AF_INET)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
        char addr[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        if (ntohs(local.sin_port) == req.local_port && ntohs(peer.sin_port) == req.remote_port &&
            req.remote_addr == addr) {
            shutdown(fd, SHUT_RDWR);
            exchange.dropped = true;
        }
    }
    closedir(fds);
}

struct Settings {
    long long age = 0;
    bool compression = true;
};

// httplib compresses these types when the client accepts it; the tag of a
// 304 must name the representation a 200 would have been.
bool would_compress(const httplib::Request& req, const Settings& settings, std::uintmax_t size) {
    const std::string accepted = req.get_header_value("Accept-Encoding");
    return settings.compression && size < STREAM_FROM &&
           (accepted.find("gzip") != std::string::npos || accepted.find("br") != std::string::npos);
}

void serve_file(const fs::path& root, const std::string& name, Fault fault, const Settings& settings,
                const httplib::Request& req, httplib::Response& res) {
    if (fault == Fault::drop) {
        drop_connection(req);
        return;
    }
    if (fault == Fault::error500) {
        res.status = 500;
        res.set_content("fault\n", "text/plain");
        return;
    }
    const fs::path file = root / name;
    struct stat st {};
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in || ::stat(file.c_str(), &st) != 0) {
        res.status = 404;
        res.set_content("not found\n", "text/plain");
        return;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const std::string type = name == "status.json" ? "application/json" : "text/plain";
    const bool in_memory = settings.compression && size < STREAM_FROM && fault != Fault::truncate;
    std::string body;
    if (in_memory) {
        std::ostringstream read;
        read << in->rdbuf();
        body = read.str();
    }
    // Read first, then tagged: a file replaced meanwhile still gets the tag of what is sent.
    const std::string tag = in_memory ? content_tag(body) : file_tag(file, st);
    const std::time_t modified = st.st_mtime - static_cast<std::time_t>(settings.age);
    res.set_header("Last-Modified", http_date(modified));
    // The "-z" form is set after routing, once httplib has chosen to compress.
    res.set_header("ETag", "\"" + tag + "\"");

    bool unchanged = false;
    if (req.has_header("If-None-Match")) {
        for (const auto& listed : listed_tags(req.get_header_value("If-None-Match")))
            unchanged = unchanged || listed == "*" || listed == tag || listed == tag + "-z";
    } else if (req.has_header("If-Modified-Since")) {
        const auto since = parse_http_date(req.get_header_value("If-Modified-Since"));
        unchanged = since && modified <= *since;
    }
    if (unchanged) {
        res.status = 304;
        if (would_compress(req, settings, size)) {
            res.headers.erase("ETag");
            res.set_header("ETag", "\"" + tag + "-z\"");
        }
        return;
    }
    if (in_memory) {
        res.set_content(body, type);
        return;
    }
    // A provider of known length is sent as is, piece by piece; a truncated
    // one stops half way, which closes the connection.
    const std::uintmax_t stop = fault == Fault::truncate ? size / 2 : size;
    res.set_content_provider(static_cast<std::size_t>(size), type,
                             [in, stop](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 static thread_local std::vector<char> piece(1 << 20);
                                 if (offset >= stop) return false;
                                 length = std::min<std::size_t>({length, piece.size(), stop - offset});
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 in->read(piece.data(), static_cast<std::streamsize>(length));
                                 const auto got = static_cast<std::size_t>(in->gcount());
                                 if (got == 0 || !sink.write(piece.data(), got)) return false;
                                 exchange.body += got;
                                 return true;
                             });
}

}  // namespace

int main(int argc, char** argv) {
    fs::path root, script_file, port_file, stats_file;
    bool cycle = false;
    int port = 0;
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value for " + a);
            return argv[++i];
        };
        if (a == "--root") root = value();
        else if (a == "--script") script_file = value();
        else if (a == "--script-cycle") cycle = true;
        else if (a == "--port") port = std::atoi(value().c_str());
        else if (a == "--port-file") port_file = value();
        else if (a == "--stats-file") stats_file = value();
        else if (a == "--age-seconds") settings.age = std::atoll(value().c_str());
        else if (a == "--no-compression") settings.compression = false;
        else usage("unknown option " + a);
    }
    if (!root.empty() && !script_file.empty()) usage("--root and --script exclude each other");
    if (cycle && script_file.empty()) usage("--script-cycle needs --script");
    std::unique_ptr<Script> script;
    if (!script_file.empty()) {
        script = std::make_unique<Script>(read_script(fs::absolute(script_file)), cycle);
    } else if (root.empty() || !fs::is_directory(root)) {
        usage("--root must name a folder");
    }

    // Signals are taken by one thread with sigwait, so stopping is safe.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that goes away (or a dropped connection) fails a write, not the server.
    signal(SIGPIPE, SIG_IGN);

    Stats stats(stats_file);
    httplib::Server server;
    // A slow reader (a busy machine, a debugger) must not lose the rest of a large file.
    server.set_write_timeout(120, 0);
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 304) res.headers.erase("Content-Length");  // httplib's "0" would be false
        if (!res.has_header("Date")) res.set_header("Date", http_date(std::time(nullptr)));
        if (res.has_header("Content-Encoding") && res.has_header("ETag")) {
            std::string tag = res.get_header_value("ETag");
            res.headers.erase("ETag");
            res.set_header("ETag", tag.insert(tag.size() - 1, "-z"));
        }
        exchange.head = head_bytes(res);
    });
    server.set_logger([&stats](const httplib::Request& req, const httplib::Response& res) { stats.count(req, res); });
    for (const char* name : FILES) {
        server.Get(std::string("/") + name, [&, name](const httplib::Request& req, httplib::Response& res) {
            if (!script) {
                serve_file(root, name, Fault::none, settings, req, res);
                return;
            }
            const Step& step = script->step_for(name);
            const auto fault = step.faults.find(name);
            serve_file(step.root, name, fault == step.faults.end() ? Fault::none : fault->second, settings, req, res);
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
    std::cout << "orbfeed-sim: serving " << (script ? script_file : root).string() << " on http://127.0.0.1:" << bound
              << "/" << std::endl;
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
