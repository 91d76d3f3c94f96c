#include "support/raw_server.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <stdexcept>

namespace larkspan::test {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr int NO_SIGNAL = 0;
void close_socket(Socket s) { closesocket(s); }
struct WinsockInit {
    WinsockInit() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#else
using Socket = int;
constexpr int NO_SIGNAL = MSG_NOSIGNAL;  // a client gone early must not kill the test
void close_socket(Socket s) { ::close(s); }
#endif

// True when `s` has something to accept or read within 50 ms.
bool ready(Socket s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, 50000};
    return ::select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &wait) > 0;
}

}  // namespace

RawServer::RawServer(std::string reply, std::string rest, std::function<bool()> release)
    : reply_(std::move(reply)), rest_(std::move(rest)), release_(std::move(release)) {
#ifdef _WIN32
    static WinsockInit winsock;
#endif
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 8) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close_socket(s);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    listener_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
    stopping_ = true;
    thread_.join();
    close_socket(static_cast<Socket>(listener_));
}

void RawServer::serve() {
    const auto listener = static_cast<Socket>(listener_);
    while (!stopping_) {
        if (!ready(listener)) continue;
        const Socket client = ::accept(listener, nullptr, nullptr);
        // Read the request up to its blank line (or give up after a while).
        std::string request;
        char buf[4096];
        for (int waits = 0; request.find("\r\n\r\n") == std::string::npos && waits < 100 && !stopping_; ++waits) {
            if (!ready(client)) continue;
            const auto n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const auto send_all = [&](const std::string& bytes) {
            for (std::size_t sent = 0; sent < bytes.size();) {
                const auto n = ::send(client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), NO_SIGNAL);
                if (n <= 0) return;
                sent += static_cast<std::size_t>(n);
            }
        };
        send_all(reply_);
        if (release_) {
            for (int waits = 0; waits < 400 && !release_() && !stopping_; ++waits) ready(client);
            send_all(rest_);
        }
        close_socket(client);
    }
}

std::string RawServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

}  // namespace larkspan::test
