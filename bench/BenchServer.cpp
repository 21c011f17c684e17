// The benchmarks' own loopback server: one thread, one poll loop over the listening socket, the
// wake-up eventfd and the connections.
#include "BenchServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "BenchFiles.h"

namespace vel::bench {

namespace {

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

// The reason phrase of the statuses that the plans use.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Status";
    }
}

// A whole answer of the status with a short text of its own as its body.
std::string ShortAnswer(int status) {
    const std::string text = std::to_string(status) + " " + Reason(status) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
           "\r\n\r\n" + text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

BenchServer::BenchServer(std::string page, double pace, Plan plan, Busy busy)
    : page_(std::move(page)),
      interval_(pace > 0 ? std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(1.0 / pace))
                         : Clock::duration::zero()),
      plan_(std::move(plan)),
      busy_(busy),
      random_(busy.seed),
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

std::string BenchServer::Body(std::size_t size) {
    return NumberedLinesPage(size, "of a page of its own size");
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
            const bool pending = Pending(c, now);
            polled.push_back({fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
            if (c.waiting)
                wait = std::min(wait, c.due - now);
            else if (c.body && !pending)
                wait = std::min(wait, NextPiece(c) - now);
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
            const auto idle = [&] {
                return !c.stalled && !c.waiting && c.sent == c.out.size() && !c.body;
            };
            if (alive && idle()) TakeRequest(c);
            if (alive && c.waiting && Clock::now() >= c.due) Respond(c);
            if (alive && Pending(c, Clock::now())) alive = Send(fd, c);
            if (alive && c.closeAfter && idle()) alive = false;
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
        // A head and its body go in sends of their own: without this the body would wait for
        // the client's delayed acknowledgement of the head (40 ms an answer).
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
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

std::size_t BenchServer::BodyAllowed(const Connection& c, Clock::time_point now) {
    if (!c.body) return 0;
    if (c.answer.rate <= 0) return c.body->size();
    const double seconds = std::chrono::duration<double>(now - c.bodyFrom).count();
    const double bytes = std::floor(seconds * c.answer.rate);
    return bytes >= static_cast<double>(c.body->size()) ? c.body->size()
                                                        : static_cast<std::size_t>(bytes);
}

BenchServer::Clock::time_point BenchServer::NextPiece(const Connection& c) {
    // Pieces of a fiftieth of a second's bytes (one byte at least), not a wake-up for each byte.
    const double left = static_cast<double>(c.body->size() - c.bodySent);
    const double piece = std::min(left, std::max(1.0, std::floor(c.answer.rate / 50)));
    const double until = static_cast<double>(c.bodySent) + piece;
    return c.bodyFrom + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(until / c.answer.rate));
}

bool BenchServer::Pending(const Connection& c, Clock::time_point now) {
    return c.sent < c.out.size() || (c.body && c.bodySent < BodyAllowed(c, now));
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
    if (!c.body) return true;
    for (std::size_t allowed = BodyAllowed(c, Clock::now()); c.bodySent < allowed;) {
        const ssize_t put = ::send(fd, c.body->data() + c.bodySent, allowed - c.bodySent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.bodySent += static_cast<std::size_t>(put);
    }
    if (c.bodySent == c.body->size()) c.body = nullptr;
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
    c.busy = false;
    if (c.n < 0) return;  // a 404 goes at once
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++requestsFor_[c.n];
    }
    // Every request draws, so that the share's sequence does not depend on the plan.
    c.busy = static_cast<double>(random_()) < busy_.share * 4294967296.0;
    if (c.busy) return;  // goes at once
    c.answer = plan_(c.n);
    c.due = std::max(c.due, nextTurn_);
    nextTurn_ = c.due + interval_;
    c.due +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.answer.delay));
}

void BenchServer::Respond(Connection& c) {
    c.waiting = false;
    if (c.n < 0 || c.busy || c.answer.status != 200) {
        c.out = ShortAnswer(c.n < 0 ? 404 : c.busy ? 503 : c.answer.status);
        busyAnswers_ += c.busy;
        return;
    }
    const std::string* body = &page_;
    if (c.answer.size > 0) {
        auto made = bodies_.find(c.answer.size);
        if (made == bodies_.end()) made = bodies_.emplace(c.answer.size, Body(c.answer.size)).first;
        body = &made->second;
    }
    c.out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
            std::to_string(body->size()) + "\r\n\r\n";
    if (c.answer.stall) {
        c.stalled = true;
        return;
    }
    c.body = body;
    c.bodySent = 0;
    c.bodyFrom = Clock::now();
}

}  // namespace vel::bench
