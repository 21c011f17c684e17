// A small HTTP/1.1 server of the benchmarks on loopback, on a thread of its own with its own poll
// loop, so that it answers while the benchmark's main thread watches the program it measures.
// Each path /f/<n>.html gets what the server's plan says of n: a status, a wait before the head,
// and a body (the page, or numbered lines of a given size) sent at once or at so many bytes a
// second (a drip of one byte every so many seconds among them), the head and then no byte for
// ever (a stalled transfer), no answer at all, or the connection closed after a wait without an
// answer. Its conduct comes before the plan: within a window of its time every request may get
// one status at once (with Retry-After, or no answer at all); a rate limit refuses the requests
// that come sooner than its interval after the last one it let through; a seeded share of the
// requests let through gets a status (503, 502, 500) at once; and within windows of refusal the
// port refuses connections and those open are closed. The port is bound from the start and
// refuses connections until Listen (a server that comes up late); the server's time, which the
// windows count, starts at Listen. Answers go at a pace (so many a second, the requests beyond
// waiting in turn, as nginx's limit_req with a burst); the requests of each path, and the status
// and time of each answer, are counted.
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
        bool close = false;    // after the delay the connection is closed, with no answer

        static Answer Page() { return {}; }
        static Answer StallAfterHead() { return {.stall = true}; }
        // The head of the page, then one byte of it every `seconds`.
        static Answer Drip(double seconds) { return {.rate = 1 / seconds}; }
        // The request is taken and never answered (no run lasts the delay).
        static Answer Silent() { return {.delay = 1e9}; }
        // The request is taken, and its connection closed `seconds` later with no answer.
        static Answer CloseAfter(double seconds) { return {.delay = seconds, .close = true}; }
    };
    using Plan = std::function<Answer(int n)>;

    // The share of the requests of /f/ that get `status` at once, whatever the plan and the pace;
    // each request draws at its arrival from a generator seeded with `seed`, so that a run's share
    // is the same each time (where a rate limit refuses a request, its draw is dropped).
    struct Busy {
        double share = 0;
        std::uint32_t seed = 1;
        int status = 503;
    };

    // A span of the server's time, in seconds from Listen: from `from` up to `to`.
    struct Window {
        double from = 0;
        double to = 0;
        bool Holds(double t) const { return t >= from && t < to; }
    };
    // Every request of /f/ within the window gets `status` at once, with "Retry-After:
    // <retryAfter>" when that is 0 or more; status kNoAnswer takes the request and never answers.
    struct Spell {
        Window window;
        int status = 503;
        int retryAfter = -1;
    };
    static constexpr int kNoAnswer = 0;

    // How the server meets the requests before its plan answers them, in this order: a spell
    // whose window holds the request's time; the rate limit; the busy share; the pace.
    struct Conduct {
        double pace = 0;   // answers a second, the requests beyond waiting in turn; 0: no pace
        double limit = 0;  // requests a second let through, the others refused at once; 0: none
        int limitStatus = 429;
        Busy busy;
        std::vector<Spell> spells;
        std::vector<Window> refusals;  // windows in which the port refuses connections

        // At the pace, with the busy share, and nothing more.
        static Conduct Paced(double pace, Busy busy) {
            Conduct c;
            c.pace = pace;
            c.busy = busy;
            return c;
        }
    };

    // Windows of refusal that flap from `from` until `until`: down for `down` s, up for `up` s.
    static std::vector<Window> Flapping(double from, double down, double up, double until);

    // A server of the page on a free loopback port, which refuses connections until Listen. Fail
    // when no port can be had.
    BenchServer(std::string page, Conduct conduct, Plan plan);
    // `pace` is the answers a second (0: no limit).
    BenchServer(std::string page, double pace, Plan plan, Busy busy)
        : BenchServer(std::move(page), Conduct::Paced(pace, busy), std::move(plan)) {}
    BenchServer(std::string page, double pace, Plan plan)
        : BenchServer(std::move(page), pace, std::move(plan), Busy{}) {}
    // Ends the thread and closes every connection.
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // From now on connections are taken (but within the conduct's windows of refusal), and the
    // server's time runs. Callable from any thread, once; Fail when listen fails.
    void Listen();
    // "http://127.0.0.1:<port>/f/<n>.html".
    std::string Url(int n) const;
    // The requests for the path of n so far.
    int RequestsFor(int n) const;
    // The requests answered for the Busy share so far.
    int BusyAnswers() const { return busyAnswers_; }
    // The answers of /f/ with the status (kNoAnswer: connections closed with no answer) whose
    // head went between `from` and `to` s of the server's time.
    int Answered(int status, double from = 0, double to = 1e12) const;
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
        int n = -1;           // the request's number; -1 for a path that is no /f/<n>.html (404)
        int atOnce = -1;      // a status given at once by the conduct (-1: the plan answers)
        int retryAfter = -1;  // the Retry-After of that status, when 0 or more
        bool busy = false;    // the request drew the Busy share
        Answer answer;
        const std::string* body = nullptr;  // the body to send after `out`, until all is sent
        std::size_t bodySent = 0;
        Clock::time_point bodyFrom;  // when the head went out: the start of the body's rate
        bool stalled = false;
        bool drop = false;        // the connection is to be closed with no answer
        bool closeAfter = false;  // the client asked for the connection to end with the answer
    };
    void Loop();
    void Accept();
    // Takes connections or refuses them as the windows of refusal say at `now`; closes every
    // connection when it begins to refuse.
    void FollowRefusals(Clock::time_point now);
    // The seconds of the server's time at `now` (0 before Listen).
    double TimeAt(Clock::time_point now) const;
    // The next time after `now` at which a window of refusal begins or ends; max() for none.
    Clock::duration NextEdge(Clock::time_point now) const;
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
    // Counts an answer of /f/ with the status, given now.
    void Record(int status);

    const std::string page_;
    const Conduct conduct_;
    const Clock::duration interval_;       // of the pace
    const Clock::duration limitInterval_;  // of the rate limit
    const Plan plan_;
    std::mt19937 random_;                        // draws the Busy share
    std::map<std::size_t, std::string> bodies_;  // the bodies of other sizes, made once
    std::atomic<int> busyAnswers_{0};
    int listener_ = -1;
    int wake_ = -1;  // an eventfd that wakes the loop for Listen and the end
    int port_ = 0;
    std::atomic<bool> listening_{false};  // Listen was called; `origin_` holds
    bool accepting_ = false;              // the port listens (the loop's after Listen)
    Clock::time_point origin_;            // the start of the server's time: Listen
    std::atomic<bool> stop_{false};
    Clock::time_point nextTurn_;
    Clock::time_point lastLetThrough_;       // by the rate limit
    std::map<int, Connection> connections_;  // by socket
    mutable std::mutex mutex_;               // guards requestsFor_ and answers_
    std::map<int, int> requestsFor_;
    std::vector<std::pair<double, int>> answers_;  // the time and status of each answer of /f/
    std::thread thread_;
};

}  // namespace vel::bench
