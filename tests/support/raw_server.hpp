#pragma once
// A loopback server that answers every request with the same bytes, sent
// as given and followed by closing the connection: framing no well-behaved
// server library would produce (bad or doubled Content-Length, short bodies).
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace larkspan::test {

class RawServer {
public:
    explicit RawServer(std::string reply);  // listens at once on 127.0.0.1
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string base_url() const;  // "http://127.0.0.1:{port}/"

private:
    void serve();
    std::string reply_;
    std::intptr_t listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace larkspan::test
