// The benchmarks' own server as a client on one kept connection sees it: bodies whole and no
// faster than their rate, the wait before the head, the drip, the plan's status, and the seeded
// share of 503 answers. Times are only checked from below: the server may be late on a busy
// machine, never early.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "BenchServer.h"

namespace vel::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Answer = BenchServer::Answer;

const std::string kPage = BenchServer::Body(2048);

struct Reply {
    int status = 0;
    std::string body;    // as much of it as was asked for
    double headAt = -1;  // seconds from the request to the whole head
    double lastAt = -1;  // seconds from the request to the last byte read
};

// One kept connection to the server, each read bounded by a time-out of 5 s.
class Client {
public:
    explicit Client(const BenchServer& server) {
        const std::string url = server.Url(0);  // http://127.0.0.1:<port>/...
        const int port = std::stoi(url.substr(url.rfind(':') + 1));
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval limit{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }
    bool Connected() const { return connected_; }

    // Asks for /f/<n>.html and reads the answer's head and at most `most` bytes of its body.
    Reply Get(int n, std::size_t most = std::string::npos) {
        const std::string request = "GET /f/" + std::to_string(n) + ".html HTTP/1.1\r\n\r\n";
        const auto asked = Clock::now();
        Reply reply;
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
            return reply;
        const auto since = [&] {
            return std::chrono::duration<double>(Clock::now() - asked).count();
        };
        std::size_t headEnd;
        while ((headEnd = in_.find("\r\n\r\n")) == std::string::npos)
            if (!Receive()) return reply;
        reply.headAt = since();
        const std::string head = in_.substr(0, headEnd);
        in_.erase(0, headEnd + 4);
        reply.status = std::stoi(head.substr(head.find(' ') + 1));
        const std::size_t field = head.find("Content-Length: ");
        const std::size_t length = std::stoul(head.substr(field + 16));
        const std::size_t wanted = std::min(length, most);
        while (in_.size() < wanted)
            if (!Receive()) return reply;
        reply.lastAt = since();
        reply.body = in_.substr(0, wanted);
        in_.erase(0, wanted);
        return reply;
    }

private:
    bool Receive() {
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) return false;
        in_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string in_;
};

// A listening server without a pace, answering as `plan` says, and a client connected to it.
struct Served {
    explicit Served(BenchServer::Plan plan, BenchServer::Busy busy = {})
        : server(kPage, 0, std::move(plan), busy), client(Listening(server)) {}
    static const BenchServer& Listening(BenchServer& server) {
        server.Listen();
        return server;
    }
    BenchServer server;
    Client client;
};

TEST(BenchServerTest, SendsABodyOfItsSizeWholeAndNoFasterThanItsRate) {
    Served s([](int n) { return n == 1 ? Answer{.size = 30000, .rate = 100000} : Answer::Page(); });
    ASSERT_TRUE(s.client.Connected());
    const Reply slow = s.client.Get(1);
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.body, BenchServer::Body(30000));
    EXPECT_GE(slow.lastAt, 0.3);
    // The connection serves the next request once the slow body is out.
    EXPECT_EQ(s.client.Get(2).body, kPage);
}

TEST(BenchServerTest, WaitsItsDelayBeforeTheHead) {
    Served s([](int) { return Answer{.delay = 0.3}; });
    ASSERT_TRUE(s.client.Connected());
    const Reply r = s.client.Get(1);
    EXPECT_GE(r.headAt, 0.3);
    EXPECT_EQ(r.body, kPage);
}

TEST(BenchServerTest, DripsOneByteOfThePageEachPeriodAfterTheHead) {
    Served s([](int) { return Answer::Drip(0.1); });
    ASSERT_TRUE(s.client.Connected());
    const Reply r = s.client.Get(1, 3);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, kPage.substr(0, 3));
    EXPECT_GE(r.lastAt, 0.3);
}

TEST(BenchServerTest, AnswersThePlansStatusWithAShortTextAndKeepsTheConnection) {
    Served s([](int n) { return n == 1 ? Answer{.status = 429, .size = 30000} : Answer::Page(); });
    ASSERT_TRUE(s.client.Connected());
    const Reply refused = s.client.Get(1);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, "429 Too Many Requests\n");
    EXPECT_EQ(s.client.Get(2).body, kPage);
}

// The statuses of `count` requests, one after another on one connection.
std::vector<int> Statuses(Served& s, int count) {
    std::vector<int> statuses;
    for (int n = 1; n <= count; ++n) statuses.push_back(s.client.Get(n).status);
    return statuses;
}

TEST(BenchServerTest, AnswersItsSeededShareWith503WhateverThePlan) {
    constexpr int kRequests = 400;
    // A stalling plan: a request that drew no 503 would end the sequence with a time-out.
    Served all([](int) { return Answer::StallAfterHead(); }, {.share = 1});
    EXPECT_EQ(Statuses(all, 20), std::vector<int>(20, 503));

    Served first([](int) { return Answer::Page(); }, {.share = 0.25, .seed = 7});
    Served again([](int) { return Answer{.delay = 0.001}; }, {.share = 0.25, .seed = 7});
    const std::vector<int> statuses = Statuses(first, kRequests);
    EXPECT_EQ(Statuses(again, kRequests), statuses);
    const int busy = static_cast<int>(std::count(statuses.begin(), statuses.end(), 503));
    EXPECT_EQ(static_cast<int>(std::count(statuses.begin(), statuses.end(), 200)),
              kRequests - busy);
    EXPECT_EQ(first.server.BusyAnswers(), busy);
    // Within four standard deviations of a quarter of 400 (100, deviation 8.7).
    EXPECT_GT(busy, 65);
    EXPECT_LT(busy, 135);

    Served none([](int) { return Answer::Page(); }, {.share = 0, .seed = 7});
    EXPECT_EQ(Statuses(none, 50), std::vector<int>(50, 200));
}

}  // namespace
}  // namespace vel::bench
