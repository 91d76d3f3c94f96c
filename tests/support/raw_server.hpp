#pragma once
// A loopback server that answers every request with the same bytes, sent
// as given and followed by closing the connection: framing no well-behaved
// server library would produce (bad or doubled Content-Length, short bodies).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace larkspan::test {

class RawServer {
public:
    // Listens at once on 127.0.0.1. With `release`, it sends `reply`, then
    // nothing until `release()` is true (at most 20 s), then `rest`: a server
    // that falls silent half way.
    explicit RawServer(std::string reply, std::string rest = {}, std::function<bool()> release = {});
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string base_url() const;  // "http://127.0.0.1:{port}/"

private:
    void serve();
    std::string reply_, rest_;
    std::function<bool()> release_;
    std::intptr_t listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace larkspan::test
