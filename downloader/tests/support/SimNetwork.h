// A simulated network for the tests of the download schedule: it stands in for the program's
// transport on the scripted door's clock and timers, with no socket, no thread and no wall time,
// so that a run of minutes takes milliseconds and gives the same answer on any machine. Each host
// ("http://<name>/p/<n>" are its URLs) answers every request as a behaviour of the test says: a
// page after a delay, at once or at a given rate, a status with a Retry-After, a body that stalls,
// drips or breaks off, a refused connection, a name that does not resolve, or a connection that
// is taken and never answered. Its times carry a seeded jitter, as real networks and servers do
// (SimJitter). Every request is recorded with what became of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Door.h"
#include "Transport.h"

namespace vel::testing {

// Whether a server refuses a request made at a time, for load: a rate limit without a burst
// takes one request every 1000 / perSecond ms; a random share is refused whatever the pace.
using Refuses = std::function<bool(std::int64_t at)>;
inline Refuses RateLimit(double perSecond) {
    auto last = std::make_shared<std::int64_t>(-1000000);
    return [=](std::int64_t at) {
        if (at - *last < static_cast<std::int64_t>(1000 / perSecond)) return true;
        *last = at;
        return false;
    };
}
inline Refuses RandomShare(double share, unsigned seed) {
    auto random = std::make_shared<std::mt19937>(seed);
    return
        [=](std::int64_t) { return std::uniform_real_distribution<double>(0, 1)(*random) < share; };
}

// What a host answers to one request.
struct SimAnswer {
    enum class Kind {
        Page,        // an answer with the status below
        Refused,     // the connection is refused
        Unresolved,  // the host's name does not resolve
        Silent,      // the connection is taken and nothing ever comes
    };
    Kind kind = Kind::Page;
    int status = 200;
    // From the request to the head (to the refusal for Refused and Unresolved).
    std::int64_t headAfterMs = 10;
    // The body's size (its bytes are SimNetwork::Body's); -1: the default page of the URL.
    std::int64_t bodyBytes = -1;
    // > 0: the body comes at this rate, a tenth of it every 100 ms; else whole with the head.
    std::int64_t bytesPerSecond = 0;
    // >= 0: the body stops after this many bytes, the connection kept open.
    std::int64_t stallAfter = -1;
    // > 0: after the head, one byte every so many milliseconds, for ever.
    std::int64_t dripEveryMs = 0;
    // >= 0: the connection breaks off after this many bytes of the body.
    std::int64_t breakAfter = -1;
    // The Retry-After field (seconds), when not empty.
    std::string retryAfter;
};

// A request as its server sees it.
struct SimRequest {
    std::string host;
    int n = 0;            // the URL's number
    std::int64_t at = 0;  // when it reached the server, on the door's clock
    int ofHost = 0;       // the request's number among its host's, from 1
};

// The seeded jitter of a network's times: a request reaches its server (whose behaviour sees it
// then) a time drawn from 0 to reachMs after it was made, and its head, refusal or failure to
// resolve comes a time drawn from 0 to headMs after the behaviour's headAfterMs. A body comes
// at the pace its behaviour says. Times drawn whole, each value alike, from the network's seed.
struct SimJitter {
    std::int64_t reachMs = 5;
    std::int64_t headMs = 20;
};
// Every time as the behaviours say it, to the millisecond.
constexpr SimJitter kNoJitter{0, 0};

// What became of a request.
struct SimServed {
    std::string host;
    int n = 0;
    std::int64_t at = 0;          // when it was made
    std::int64_t reachedAt = -1;  // when it reached the server; -1 when it was aborted before
    std::int64_t endedAt = -1;    // when it ended (answered whole, refused, broken off, aborted)
    int status = 0;               // the answer's status; 0 when none came
    std::int64_t bodyBytes = -1;  // the size of its body (SimAnswer::bodyBytes)
    bool whole = false;           // its answer came whole
};

class SimNetwork : public Transport {
public:
    using Behaviour = std::function<SimAnswer(const SimRequest&)>;
    static constexpr unsigned kSeed = 1;

    // A network whose jitter draws from the seed: the same seed and the same requests at the same
    // times give the same times on any machine.
    explicit SimNetwork(unsigned seed = kSeed, SimJitter jitter = {});

    // A host whose requests the behaviour answers; a host that was not added does not resolve.
    void AddHost(const std::string& name, Behaviour behaviour);
    static std::string Url(const std::string& host, int n);
    // The body of an answer of the status to URL n of the host, `bytes` long (-1: the default
    // page): a saved file must hold exactly the body of a 200.
    static std::string Body(const std::string& host, int n, int status, std::int64_t bytes = -1);

    Id Start(const TransferRequest& request, TransferClient& client) override;
    void Abort(Id id) override;
    Progress ProgressOf(Id id) const override;

    const std::vector<SimServed>& Requests() const { return served_; }

private:
    struct Transfer {
        TransferClient* client = nullptr;
        std::size_t served = 0;  // its record
        SimAnswer answer;
        std::string body;
        std::size_t sent = 0;
        std::int64_t lastActivity = 0;
        TimerId timer = 0;
    };
    // The transfer's next event after `ms`.
    void Next(Id id, std::int64_t ms, void (SimNetwork::*step)(Id));
    // The request reaches its server: its behaviour answers it.
    void Reach(Id id);
    void SendHead(Id id);
    void SendBody(Id id);
    // Hands the client up to `bytes` more of the body; false when the transfer ended meanwhile.
    bool Send(Id id, std::size_t bytes);
    void End(Id id, const TransferOutcome& outcome);
    // A time drawn from 0 to `maxMs`.
    std::int64_t Draw(std::int64_t maxMs);

    std::mt19937 random_;
    SimJitter jitter_;
    std::map<std::string, Behaviour> hosts_;
    std::map<std::string, int> requestsOf_;
    std::map<Id, Transfer> transfers_;
    std::vector<SimServed> served_;
    Id lastId_ = 0;
};

}  // namespace vel::testing
