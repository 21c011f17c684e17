// What a failed attempt of a download tells, judged afresh from what is known of its host when it
// fails: whether it is the URL's own trouble or tells of its host (or of the save folder), whether
// it costs the URL an attempt, whether it is a refusal for the host's load, and how long the URL
// pauses. The schedule of the run acts on the verdict and makes its log lines from it.
#pragma once

#include <cstdint>

#include "AttemptFailure.h"

namespace vel {

// What is known of the attempt's host and URL when the attempt fails.
struct FailureFacts {
    AttemptFailure why = AttemptFailure::Other;
    // The place that such a failure tells of (the save folder for Saving, else the host) is out.
    bool placeOut = false;
    // The host has answered something (a refusal too) in this run.
    bool hostAnswered = false;
    // The host sent an answer that is no refusal during the attempt or just before its end: it
    // serves, and the failure tells nothing of its health.
    bool hostServes = false;
    // The URL's failures so far that came while its host served.
    int failedWhileServed = 0;
    // The host's answers since it last served that were refusals for load (this one too), and
    // the time since it last served (since its first answer, where it never did).
    int refusedSinceServed = 0;
    std::int64_t quietMs = 0;
    // The answer asked for a pause (Retry-After).
    bool retryAfter = false;
    // The host sent an answer that is no refusal since the URL's last failure (ever, for its
    // first), and since its first.
    bool servedSinceLastFailure = false;
    bool servedSinceFirstFailure = false;
    // Every failure of the URL that counted so far was a refusal for load.
    bool urlOnlyLoad = true;
};

// A URL that failed so often while its host served fails on its own: its later failures tell
// nothing of the host either.
constexpr int kOwnStalls = 1;
constexpr int kOwnRefusals = 1;
// Refusals for load without a Retry-After tell of a host that refused this many answers and
// served nothing for this long: a host that limits its rate, with random refusals on top, refuses
// several in a row now and then, but serves within seconds.
constexpr int kRefusalsInDoubt = 5;
constexpr std::int64_t kQuietMs = 10000;

struct FailureVerdict {
    enum class Of { Url, Host, SaveFolder };
    // Whose trouble it tells of: the URL's own, or its place's (counted towards an outage).
    Of of = Of::Url;
    // It tells of its place from one URL alone (no server found, a folder that took no file, a
    // host in maintenance, or one that refused for load again and again while serving nothing).
    bool fromOneUrl = false;
    // It begins an outage alone: the host never answered, or refused for load again and again
    // while serving nothing.
    bool conclusive = false;
    // The outage under way explains it: it costs nothing and changes nothing of the URL's record.
    bool explained = false;
    // It costs the URL an attempt (unless an outage that it begins explains it).
    bool costs = true;
    // A refusal for the host's load: its pace hears of it.
    bool load = false;
    // The URL goes again after the first pause, not after one that grows with its attempts: its
    // failures are refusals for load while its host serves.
    bool shortPause = false;
};

FailureVerdict ClassifyFailure(const FailureFacts& facts);

}  // namespace vel
