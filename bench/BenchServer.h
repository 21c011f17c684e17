// A small HTTP/1.1 server of the benchmarks on loopback, on a thread of its own with its own poll
// loop, so that it answers while the benchmark's main thread watches the program it measures.
// Each path /f/<n>.html gets what the server's plan says of n: the page, or the head of the page
// and then no byte for ever (a stalled transfer). The port is bound from the start and refuses
// connections until Listen (a server that comes up late). Answers go at a pace (so many a second,
// the requests beyond waiting in turn, as nginx's limit_req with a burst), and the requests of
// each path are counted.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::bench {

class BenchServer {
public:
    enum class Answer { Page, StallAfterHead };
    using Plan = std::function<Answer(int n)>;

    // A server of the page on a free loopback port, which refuses connections until Listen;
    // `pace` is the answers a second (0: no limit). Fail when no port can be had.
    BenchServer(std::string page, double pace, Plan plan);
    // Ends the thread and closes every connection.
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // From now on connections are taken. Callable from any thread; Fail when listen fails.
    void Listen();
    // "http://127.0.0.1:<port>/f/<n>.html".
    std::string Url(int n) const;
    // The requests for the path of n so far.
    int RequestsFor(int n) const;

private:
    struct Connection {
        std::string in;
        std::string out;
        std::size_t sent = 0;
        bool waiting = false;  // a request waits for its turn (`due`)
        std::chrono::steady_clock::time_point due;
        int n = -1;  // the request's number; -1 for a path that is no /f/<n>.html (404)
        bool stalled = false;
        bool closeAfter = false;  // the client asked for the connection to end with the answer
    };
    void Loop();
    void Accept();
    // Reads what the client sent; false when the connection has ended.
    bool Receive(int fd, Connection& c);
    // Sends what is pending; false when the connection has ended.
    bool Send(int fd, Connection& c);
    // Takes the next request of the connection's input, if whole, and gives it its turn.
    void TakeRequest(Connection& c);
    // Puts the answer of the connection's request, whose turn has come, out.
    void Respond(Connection& c);

    const std::string page_;
    const std::chrono::steady_clock::duration interval_;
    const Plan plan_;
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that wakes the loop for Listen and the end
    int port_ = 0;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
    std::chrono::steady_clock::time_point nextTurn_;
    std::map<int, Connection> connections_;  // by socket
    mutable std::mutex mutex_;               // guards requestsFor_
    std::map<int, int> requestsFor_;
    std::thread thread_;
};

}  // namespace vel::bench
