// The benchmarks' own loopback server: one thread, one poll loop over the listening socket, the
// wake-up eventfd and the connections. The listening socket is bound to its port by number, so
// that the system keeps the port when the socket stops listening (connect to AF_UNSPEC) and
// listens again.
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
#include <cstdio>

#include "BenchFiles.h"
#include "LoopbackPort.h"

namespace vel::bench {

namespace {

// The n of a request line "GET /f/<n>.html HTTP/1.1", -1 for any other.
int NumberOf(const std::string& requestLine) {
    // Only a request line that starts exactly with this prefix is counted; for "GET /f/42.html
    // HTTP/1.1" the digits run from index 7 to 9 and 42 comes back.
    const std::string prefix = "GET /f/";
    if (requestLine.rfind(prefix, 0) != 0) return -1;
    std::size_t end = prefix.size();
    int n = 0;
    // Digits are taken only while n is under 100000000, so n stays within an int; a longer number
    // leaves a digit where ".html " is looked for, and the line gets -1.
    while (end < requestLine.size() && std::isdigit(static_cast<unsigned char>(requestLine[end])) &&
           n < 100000000)
        n = n * 10 + (requestLine[end++] - '0');
    // At least one digit is needed, so "GET /f/.html HTTP/1.1" gets -1, and the space after
    // ".html" rejects a longer path such as "/f/3.htmlx".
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
            // Any other status still gets a reason phrase, so the status line keeps its three
            // parts.
            return "Status";
    }
}

// A whole answer of the status with a short text of its own as its body, and a Retry-After field
// when `retryAfter` is 0 or more.
std::string ShortAnswer(int status, int retryAfter) {
    // The body is the status line's own words plus a newline, so for 404 Content-Length is 14
    // ("404 Not Found\n").
    const std::string text = std::to_string(status) + " " + Reason(status) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
           (retryAfter >= 0 ? "\r\nRetry-After: " + std::to_string(retryAfter) : "") + "\r\n\r\n" +
           text;
}

// The time between two of `perSecond` events; zero for none.
std::chrono::steady_clock::duration Interval(double perSecond) {
    // A rate of 4 per second gives 250 ms; a rate of 0 or below gives zero, which lets every
    // request through with no spacing.
    return perSecond > 0 ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(1.0 / perSecond))
                         : std::chrono::steady_clock::duration::zero();
}

// A non-blocking socket bound to a free loopback port by its number (a port that another program
// takes between the look and the bind is looked for again); -1 when none can be had.
int BoundSocket(int& port) {
    // The probe finds a port number and is closed, then a second, non-blocking socket binds that
    // number; up to 20 rounds are made, and `port` holds the last number tried.
    for (int tries = 0; tries < 20; ++tries) {
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int found = probe >= 0 ? vel::testing::BindLoopback(probe) : -1;
        if (probe >= 0) ::close(probe);
        // When no probe port can be had at all, further tries are not made.
        if (found < 0) return -1;
        port = found;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        // The connections that the server closed wait on the port (TIME_WAIT): without this the
        // socket could not listen again after a window of refusal.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address = vel::testing::Loopback(port);
        // A failed bind means the port was taken meanwhile, so the socket is closed and another
        // port is looked for.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
    }
    return -1;
}

std::string Lower(std::string text) {
    // The cast to unsigned char keeps `tolower` defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::vector<BenchServer::Window> BenchServer::Flapping(double from, double down, double up,
                                                       double until) {
    std::vector<Window> windows;
    // Windows start every down + up seconds and are cut at `until`; from 1, down 2, up 3, until 10
    // gives {1, 3} and {6, 8}. A `down` of 0 or less gives none.
    for (double t = from; t < until && down > 0; t += down + up)
        windows.push_back({t, std::min(t + down, until)});
    return windows;
}

// The generator is seeded from the busy seed, so the same seed draws the same busy requests in
// each run.
BenchServer::BenchServer(std::string page, Conduct conduct, Plan plan)
    : page_(std::move(page)),
      conduct_(std::move(conduct)),
      interval_(Interval(conduct_.pace)),
      limitInterval_(Interval(conduct_.limit)),
      plan_(std::move(plan)),
      random_(conduct_.busy.seed),
      nextTurn_(Clock::now()) {
    // Bound and not listening, the port refuses connections, and no other program takes it.
    listener_ = BoundSocket(port_);
    // The eventfd lets another thread end the loop's poll at once, when the server stops or starts
    // listening.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Whichever of the two descriptors was opened is closed before Fail, since the destructor does
    // not run for a constructor that throws.
    if (listener_ < 0 || wake_ < 0) {
        if (listener_ >= 0) ::close(listener_);
        if (wake_ >= 0) ::close(wake_);
        Fail("the benchmark's server has no loopback port");
    }
    // The thread starts only after every field is set, since the loop reads them at once.
    thread_ = std::thread([this] { Loop(); });
}

// The loop thread is stopped and joined before any descriptor is closed, so it never polls or
// reads a closed one.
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
    // A second call does nothing, so the time origin is set only once.
    if (listening_) return;
    // All window times and recorded answer times count in seconds from this point.
    origin_ = Clock::now();
    const bool refusing = std::any_of(conduct_.refusals.begin(), conduct_.refusals.end(),
                                      [](const Window& w) { return w.Holds(0); });
    // Where a refusal window holds at time 0, the socket is left not listening, and the loop
    // begins listening when the window ends.
    if (!refusing) {
        if (::listen(listener_, 1024) != 0) Fail("the benchmark's server cannot listen");
        accepting_ = true;
    }
    // The write to the eventfd wakes the loop so that it starts following the refusal windows and
    // polling the listener.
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
    // A number never asked for counts 0.
    return it == requestsFor_.end() ? 0 : it->second;
}

int BenchServer::Answered(int status, double from, double to) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(answers_.begin(), answers_.end(), [&](const std::pair<double, int>& a) {
            // The span is half-open in seconds from Listen, so consecutive spans count each answer
            // once; drops are recorded as kNoAnswer and can be counted the same way.
            return a.second == status && a.first >= from && a.first < to;
        }));
}

std::string BenchServer::Body(std::size_t size) {
    return NumberedLinesPage(size, "of a page of its own size");
}

void BenchServer::Loop() {
    std::vector<pollfd> polled;
    while (!stop_) {
        const auto now = Clock::now();
        // Refusal windows are followed first, so a connection closed by a refusal is not polled in
        // this turn.
        if (listening_) FollowRefusals(now);
        polled.clear();
        // The eventfd is always at index 0 and the listener, when polled, at index 1; the
        // connections follow from `firstConnection`.
        polled.push_back({wake_, POLLIN, 0});
        if (listening_ && accepting_) polled.push_back({listener_, POLLIN, 0});
        const std::size_t firstConnection = polled.size();
        auto wait = NextEdge(now);
        for (const auto& [fd, c] : connections_) {
            const bool pending = Pending(c, now);
            polled.push_back({fd, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0});
            // The wait shrinks to the nearest due answer or next piece of a paced body, so the
            // poll wakes in time for it.
            if (c.waiting)
                wait = std::min(wait, c.due - now);
            else if (c.body && !pending)
                wait = std::min(wait, NextPiece(c) - now);
        }
        int timeoutMs = -1;
        // With no deadline the poll waits until something happens; otherwise the wait is rounded
        // up to whole ms, so it does not wake early, and kept between 0 (a deadline already past)
        // and 1000 ms.
        if (wait != Clock::duration::max())
            timeoutMs = static_cast<int>(std::clamp<std::int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(wait).count(), 0, 1000));
        // A failed poll, such as one broken by a signal, just starts another turn.
        if (::poll(polled.data(), polled.size(), timeoutMs) < 0) continue;
        // The eventfd's count is read so that it is no longer readable and the next poll can
        // block.
        if (polled[0].revents != 0) {
            std::uint64_t count = 0;
            (void)!::read(wake_, &count, sizeof count);
        }
        if (firstConnection > 1 && polled[1].revents != 0) Accept();
        // Only the connections in the poll set are handled; ones that Accept has just added wait
        // for the next turn.
        for (std::size_t i = firstConnection; i < polled.size(); ++i) {
            const int fd = polled[i].fd;
            Connection& c = connections_.at(fd);
            bool alive = true;
            if (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) alive = Receive(fd, c);
            // A connection is idle when it holds no stall, no due answer, no unsent head and no
            // body, and only then is its next request taken, so pipelined requests are answered in
            // order.
            const auto idle = [&] {
                return !c.stalled && !c.waiting && c.sent == c.out.size() && !c.body;
            };
            // A request answered at once gets a due time of now, so it can be answered and sent in
            // this same turn.
            if (alive && idle()) TakeRequest(c);
            if (alive && c.waiting && Clock::now() >= c.due) Respond(c);
            if (alive && c.drop) alive = false;
            if (alive && Pending(c, Clock::now())) alive = Send(fd, c);
            // A connection that asked to close is closed only after its whole answer has gone out.
            if (alive && c.closeAfter && idle()) alive = false;
            if (!alive) {
                ::close(fd);
                connections_.erase(fd);
            }
        }
    }
}

// While a window holds, the socket stops listening and every open connection is closed; once no
// window holds it listens again.
void BenchServer::FollowRefusals(Clock::time_point now) {
    const double t = TimeAt(now);
    const bool refusing = std::any_of(conduct_.refusals.begin(), conduct_.refusals.end(),
                                      [&](const Window& w) { return w.Holds(t); });
    if (refusing && accepting_) {
        // The socket stops listening (what waits in its queue is reset), and the port refuses.
        sockaddr none{};
        none.sa_family = AF_UNSPEC;
        ::connect(listener_, &none, sizeof none);
        accepting_ = false;
        for (const auto& [fd, connection] : connections_) ::close(fd);
        connections_.clear();
    } else if (!refusing && !accepting_) {
        // Where listening again fails, `accepting_` stays false and the next turn tries again.
        accepting_ = ::listen(listener_, 1024) == 0;
        if (!accepting_) std::fprintf(stderr, "the benchmark's server cannot listen again\n");
    }
}

double BenchServer::TimeAt(Clock::time_point now) const {
    return listening_ ? std::chrono::duration<double>(now - origin_).count() : 0.0;
}

BenchServer::Clock::duration BenchServer::NextEdge(Clock::time_point now) const {
    if (!listening_) return Clock::duration::max();
    const double t = TimeAt(now);
    // The next window edge after t is the nearest `from` or `to` greater than t; with windows {2,
    // 4} and {6, 8} at t = 3 it is 4.
    double next = -1;
    for (const Window& w : conduct_.refusals)
        for (const double edge : {w.from, w.to})
            if (edge > t && (next < 0 || edge < next)) next = edge;
    if (next < 0) return Clock::duration::max();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(next - t));
}

void BenchServer::Accept() {
    for (;;) {
        // Connections are accepted until the non-blocking accept fails, so a single wake-up takes
        // every connection in the queue.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        // A head and its body go in sends of their own: without this the body would wait for
        // the client's delayed acknowledgement of the head (40 ms an answer).
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // A default Connection is made for the descriptor, with nothing received yet.
        connections_[fd];
    }
}

bool BenchServer::Receive(int fd, Connection& c) {
    char buffer[4096];
    for (;;) {
        // The socket is read until it would block. A result of 0 (the client closed) or any other
        // error gives false and ends the connection.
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
    // With no rate the whole body may go at once.
    if (c.answer.rate <= 0) return c.body->size();
    const double seconds = std::chrono::duration<double>(now - c.bodyFrom).count();
    // At a rate of 1000 bytes a second, 0.25 s after the body began, 250 bytes are allowed, never
    // more than the body's size.
    const double bytes = std::floor(seconds * c.answer.rate);
    return bytes >= static_cast<double>(c.body->size()) ? c.body->size()
                                                        : static_cast<std::size_t>(bytes);
}

BenchServer::Clock::time_point BenchServer::NextPiece(const Connection& c) {
    // Pieces of a fiftieth of a second's bytes (one byte at least), not a wake-up for each byte.
    const double left = static_cast<double>(c.body->size() - c.bodySent);
    // This is reached only with a positive rate, since without one every byte is allowed at once.
    // At 10000 B/s with 1000 of 5000 bytes sent, the piece is 200 bytes, due 0.12 s after the body
    // began.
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
        // A send that would block keeps the connection for the next turn; any other error ends it.
        if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += static_cast<std::size_t>(put);
    }
    // The head is cleared only once it has been wholly sent, and then the body follows no further
    // than the rate allows.
    c.out.clear();
    c.sent = 0;
    if (!c.body) return true;
    for (std::size_t allowed = BodyAllowed(c, Clock::now()); c.bodySent < allowed;) {
        const ssize_t put = ::send(fd, c.body->data() + c.bodySent, allowed - c.bodySent,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.bodySent += static_cast<std::size_t>(put);
    }
    // The body pointer is cleared only after the last byte has gone, which is when the connection
    // turns idle again.
    if (c.bodySent == c.body->size()) c.body = nullptr;
    return true;
}

void BenchServer::TakeRequest(Connection& c) {
    // Nothing is taken until the whole head has arrived; a request body is not read.
    const std::size_t end = c.in.find("\r\n\r\n");
    if (end == std::string::npos) return;
    // The head keeps the last field's CRLF, so "connection: close" matches even as the last field,
    // in any letter case.
    const std::string head = Lower(c.in.substr(0, end + 2));
    const std::string requestLine = c.in.substr(0, c.in.find("\r\n"));
    c.in.erase(0, end + 4);
    c.n = NumberOf(requestLine);
    c.closeAfter = head.find("\r\nconnection: close\r\n") != std::string::npos ||
                   requestLine.find(" HTTP/1.0") != std::string::npos;
    const auto now = Clock::now();
    c.waiting = true;
    c.due = now;
    c.busy = false;
    // An atOnce of -1 leaves the status to the plan, and a retryAfter of -1 leaves Retry-After
    // out.
    c.atOnce = -1;
    c.retryAfter = -1;
    if (c.n < 0) return;  // a 404 goes at once
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++requestsFor_[c.n];
    }
    // Every request draws, so that the share's sequence does not depend on the plan.
    const bool drawn = static_cast<double>(random_()) < conduct_.busy.share * 4294967296.0;
    // What the conduct answers goes at once.
    const double t = TimeAt(now);
    // The first spell whose window holds answers at once, before the rate limit and the busy draw.
    for (const Spell& spell : conduct_.spells) {
        if (!spell.window.Holds(t)) continue;
        c.atOnce = spell.status;
        c.retryAfter = spell.retryAfter;
        return;
    }
    // One request is let through per limit interval (500 ms at 2 a second), and the others in
    // between get the limit's status.
    if (conduct_.limit > 0) {
        if (now - lastLetThrough_ < limitInterval_) {
            c.atOnce = conduct_.limitStatus;
            return;
        }
        lastLetThrough_ = now;
    }
    if (drawn) {
        c.busy = true;
        c.atOnce = conduct_.busy.status;
        return;
    }
    // Answers are spaced by the pace before the plan's delay is added: at 10 a second, three
    // requests that come together are due 0, 100 and 200 ms on, plus each one's delay. The delay
    // does not push back the next turn.
    c.answer = plan_(c.n);
    c.due = std::max(c.due, nextTurn_);
    nextTurn_ = c.due + interval_;
    c.due +=
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.answer.delay));
}

void BenchServer::Record(int status) {
    // The time is taken before the lock, so waiting for the lock does not move it.
    const double t = TimeAt(Clock::now());
    const std::lock_guard<std::mutex> lock(mutex_);
    answers_.emplace_back(t, status);
}

void BenchServer::Respond(Connection& c) {
    c.waiting = false;
    // A request for any other path gets a 404, which is not recorded.
    if (c.n < 0) {
        c.out = ShortAnswer(404, -1);
        return;
    }
    if (c.atOnce == kNoAnswer) {
        // The connection is left with no answer at all until the client gives up.
        c.stalled = true;  // what the client sends from now on is dropped
        return;
    }
    const int status = c.atOnce > 0 ? c.atOnce : c.answer.status;
    // Only a planned answer can drop: the connection is closed with nothing sent, and the drop is
    // recorded as kNoAnswer.
    if (c.atOnce < 0 && c.answer.close) {
        c.drop = true;
        Record(kNoAnswer);
        return;
    }
    Record(status);
    if (status != 200) {
        c.out = ShortAnswer(status, c.retryAfter);
        // The count of busy answers grows only for requests whose busy draw made them busy.
        busyAnswers_ += c.busy;
        return;
    }
    const std::string* body = &page_;
    // A planned size gets a generated page, made once for each size and kept in `bodies_` for
    // later requests; otherwise the server's own page is sent.
    if (c.answer.size > 0) {
        auto made = bodies_.find(c.answer.size);
        if (made == bodies_.end()) made = bodies_.emplace(c.answer.size, Body(c.answer.size)).first;
        body = &made->second;
    }
    c.out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
            std::to_string(body->size()) + "\r\n\r\n";
    // A stalled answer sends its head but never its body.
    if (c.answer.stall) {
        c.stalled = true;
        return;
    }
    c.body = body;
    c.bodySent = 0;
    // The body's pacing counts from now, so the time the answer waited is not counted against the
    // rate.
    c.bodyFrom = Clock::now();
}

}  // namespace vel::bench
