// A small HTTP/1.1 server of the benchmarks on loopback, on a thread of its own with its own poll
// loop, so that it answers while the benchmark's main thread watches the program it measures.
// Each path /f/<n>.html gets what the server's plan says of n: a status, a wait before the head,
// and a body (the page, or numbered lines of a given size) sent at once or at so many bytes a
// second (a drip of one byte every so many seconds among them), or the head and then no byte for
// ever (a stalled transfer); a seeded share of the requests gets 503 at once, whatever the plan.
// The port is bound from the start and refuses connections until Listen (a server that comes up
// late). Answers go at a pace (so many a second, the requests beyond waiting in turn, as nginx's
// limit_req with a burst), and the requests of each path are counted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vel::bench {

class BenchServer {
public:
    // The answer to /f/<n>.html once the request's turn has come.
    struct Answer {
        int status = 200;      // any other goes with a short text of its own instead of the body
        double delay = 0;      // seconds from the turn to the head
        std::size_t size = 0;  // the body: Body(size); 0: the server's page
        double rate = 0;       // the body's bytes a second; 0: as fast as the client takes them
        bool stall = false;    // the head, and then no byte for ever

        static Answer Page() { return {}; }
        static Answer StallAfterHead() { return {.stall = true}; }
        // The head of the page, then one byte of it every `seconds`.
        static Answer Drip(double seconds) { return {.rate = 1 / seconds}; }
    };
    using Plan = std::function<Answer(int n)>;

    // The share of the requests of /f/ that get 503 at once, whatever the plan and the pace; each
    // request draws at its arrival from a generator seeded with `seed`, so that a run's share is
    // the same each time.
    struct Busy {
        double share = 0;
        std::uint32_t seed = 1;
    };

    // A server of the page on a free loopback port, which refuses connections until Listen;
    // `pace` is the answers a second (0: no limit). Fail when no port can be had.
    BenchServer(std::string page, double pace, Plan plan, Busy busy);
    BenchServer(std::string page, double pace, Plan plan)
        : BenchServer(std::move(page), pace, std::move(plan), Busy{}) {}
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
    // The requests answered 503 for the Busy share so far.
    int BusyAnswers() const { return busyAnswers_; }
    // The body of an answer of `size` bytes: numbered lines, the last one cut at the size.
    static std::string Body(std::size_t size);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        std::string in;
        std::string out;  // the head (and a short body) to send
        std::size_t sent = 0;
        bool waiting = false;  // a request waits for its turn and delay (`due`)
        Clock::time_point due;
        int n = -1;         // the request's number; -1 for a path that is no /f/<n>.html (404)
        bool busy = false;  // the request drew a 503
        Answer answer;
        const std::string* body = nullptr;  // the body to send after `out`, until all is sent
        std::size_t bodySent = 0;
        Clock::time_point bodyFrom;  // when the head went out: the start of the body's rate
        bool stalled = false;
        bool closeAfter = false;  // the client asked for the connection to end with the answer
    };
    void Loop();
    void Accept();
    // Reads what the client sent; false when the connection has ended.
    bool Receive(int fd, Connection& c);
    // The bytes of the body that its rate lets out by `now`.
    static std::size_t BodyAllowed(const Connection& c, Clock::time_point now);
    // When the next piece of a body held back by its rate may go.
    static Clock::time_point NextPiece(const Connection& c);
    // Something may be sent now.
    static bool Pending(const Connection& c, Clock::time_point now);
    // Sends what is pending and allowed; false when the connection has ended.
    bool Send(int fd, Connection& c);
    // Takes the next request of the connection's input, if whole, and gives it its turn.
    void TakeRequest(Connection& c);
    // Puts the answer of the connection's request, whose turn has come, out.
    void Respond(Connection& c);

    const std::string page_;
    const Clock::duration interval_;
    const Plan plan_;
    const Busy busy_;
    std::mt19937 random_;                        // draws the Busy share
    std::map<std::size_t, std::string> bodies_;  // the bodies of other sizes, made once
    std::atomic<int> busyAnswers_{0};
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that wakes the loop for Listen and the end
    int port_ = 0;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
    Clock::time_point nextTurn_;
    std::map<int, Connection> connections_;  // by socket
    mutable std::mutex mutex_;               // guards requestsFor_
    std::map<int, int> requestsFor_;
    std::thread thread_;
};

}  // namespace vel::bench
