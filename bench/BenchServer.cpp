// The benchmarks' own loopback server: one thread, one poll loop over the listening socket, the
// wake-up eventfd and the connections.
#include "BenchServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "BenchFiles.h"

namespace vel::bench {

namespace {

using Clock = std::chrono::steady_clock;

// The n of a request line "GET /f/<n>.html HTTP/1.1", -1 for any other.
int NumberOf(const std::string& requestLine) {
    const std::string prefix = "GET /f/";
    if (requestLine.rfind(prefix, 0) != 0) return -1;
    std::size_t end = prefix.size();
    int n = 0;
    while (end < requestLine.size() && std::isdigit(static_cast<unsigned char>(requestLine[end])) &&
           n < 100000000)
        n = n * 10 + (requestLine[end++] - '0');
    return end > prefix.size() && requestLine.compare(end, 6, ".html ") == 0 ? n : -1;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

BenchServer::BenchServer(std::string page, double pace, Plan plan)
    : page_(std::move(page)),
      interval_(pace > 0 ? std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(1.0 / pace))
                         : Clock::duration::zero()),
      plan_(std::move(plan)),
      nextTurn_(Clock::now()) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Bound and not listening, the port refuses connections, and no other program takes it.
    if (listener_ < 0 || wake_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        if (wake_ >= 0) ::close(wake_);
        Fail("the benchmark's server has no loopback port");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Loop(); });
}

BenchServer::~BenchServer() {
    stop_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    for (const auto& [fd, connection] : connections_) ::close(fd);
    ::close(listener_);
    ::close(wake_);
}

void BenchServer::Listen() {
    if (listening_) return;
    if (::listen(listener_, 1024) != 0) Fail("the benchmark's server cannot listen");
    listening_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

std::string BenchServer::Url(int n) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/f/" + std::to_string(n) + ".html";
}

int BenchServer::RequestsFor(int n) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto it = requestsFor_.find(n);
    return it == requestsFor_.end() ? 0 : it->second;
}

void BenchServer::Loop() {
    std::vector<pollfd> polled;
    while (!stop_) {
        polled.clear();
        polled.push_back({wake_, POLLIN, 0});
        if (listening_) polled.push_back({listener_, POLLIN, 0});
        const std::size_t firstConnection = polled.size();
        auto wait = Clock::duration::max();
        const auto now = Clock::now();
        for (const auto& [fd, c] : connections_) {
            const bool pending = c.sent < c.out.size();
            polled.push_back({fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
            if (c.waiting) wait = std::min(wait, c.due - now);
        }
        int timeoutMs = -1;
        if (wait != Clock::duration::max())
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 0, 1000));
        if (::poll(polled.data(), polled.size(), timeoutMs) < 0) continue;
        if (polled[0].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(wake_, &count, sizeof count);
        }
        if (firstConnection > 1 && polled[1].revents != 0) Accept();
        for (std::size_t i = firstConnection; i < polled.size(); ++i) {
            const int fd = polled[i].fd;
            Connection& c = connections_.at(fd);
            bool alive = true;
            if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) alive = Receive(fd, c);
            if (alive && !c.stalled && !c.waiting && c.sent == c.out.size()) TakeRequest(c);
            if (alive && c.waiting && Clock::now() >= c.due) Respond(c);
            if (alive && c.sent < c.out.size()) alive = Send(fd, c);
            if (alive && c.closeAfter && !c.waiting && c.sent == c.out.size()) alive = false;
            if (!alive) {
                ::close(fd);
                connections_.erase(fd);
            }
        }
    }
}

void BenchServer::Accept() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        connections_[fd];
    }
}

bool BenchServer::Receive(int fd, Connection& c) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            // What a stalled connection's client sends is read and dropped.
            if (!c.stalled) c.in.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
}

bool BenchServer::Send(int fd, Connection& c) {
    while (c.sent < c.out.size()) {
        const ssize_t put =
            ::send(fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += static_cast<std::size_t>(put);
    }
    c.out.clear();
    c.sent = 0;
    return true;
}

void BenchServer::TakeRequest(Connection& c) {
    const std::size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) return;
    const std::string head = Lower(c.in.substr(0, end + 2));
    const std::string requestLine = c.in.substr(0, c.in.find("\r\n"));
    c.in.erase(0, end + 4);
    c.n = NumberOf(requestLine);
    c.closeAfter = head.find("\r\nconnection: close\r\n") != std::string::npos ||
                   requestLine.find(" HTTP/1.0") != std::string::npos;
    c.waiting = true;
    c.due = Clock::now();
    if (c.n < 0) return;  // a 404 goes at once
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++requestsFor_[c.n];
    }
    c.due = std::max(c.due, nextTurn_);
    nextTurn_ = c.due + interval_;
}

void BenchServer::Respond(Connection& c) {
    c.waiting = false;
    if (c.n < 0) {
        c.out = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot found";
        return;
    }
    c.out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
            std::to_string(page_.size()) + "\r\n\r\n";
    if (plan_(c.n) == Answer::StallAfterHead)
        c.stalled = true;
    else
        c.out += page_;
}

}  // namespace vel::bench
