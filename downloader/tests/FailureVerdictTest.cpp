// What a failed attempt tells, judged from what is known of its host: a table of the kinds of
// failure against the host's state, each with the verdict the schedule acts on.
#include <gtest/gtest.h>

#include <string>

#include "FailureVerdict.h"

namespace vel {
namespace {

using Of = FailureVerdict::Of;
using Why = AttemptFailure;

// A host that served a moment ago, and one that has served nothing for a while and refused much.
FailureFacts Serving(Why why) {
    FailureFacts f;
    f.why = why;
    f.hostAnswered = true;
    f.hostServes = true;
    f.servedSinceLastFailure = true;
    f.servedSinceFirstFailure = true;
    return f;
}
FailureFacts Quiet(Why why) {
    FailureFacts f = Serving(why);
    f.hostServes = false;
    f.refusedSinceServed = kRefusalsInDoubt;
    f.quietMs = kQuietMs;
    return f;
}
template <typename Edit>
FailureFacts With(FailureFacts f, Edit edit) {
    edit(f);
    return f;
}

TEST(FailureVerdictTest, EachFailureTellsOfTheUrlTheHostOrTheSaveFolderAsItsHostStands) {
    const struct {
        const char* name;
        FailureFacts facts;
        Of of;
        bool fromOneUrl, conclusive, explained, costs, load, shortPause;
    } cases[] = {
        // A URL's own trouble, whatever its host does.
        {"a body broken off", Quiet(Why::Other), Of::Url, false, false, false, true, false, false},
        // No server found, or a folder that takes no file: from any one URL.
        {"a refused connection", Serving(Why::Connection), Of::Host, true, false, false, true,
         false, false},
        {"a refused connection of a host that never answered",
         With(Quiet(Why::Connection), [](FailureFacts& f) { f.hostAnswered = false; }), Of::Host,
         true, true, false, true, false, false},
        {"a file the folder did not take", Serving(Why::Saving), Of::SaveFolder, true, false, false,
         true, false, false},
        // Whatever the outage under way explains costs nothing.
        {"a refusal while the host is out",
         With(Quiet(Why::Transient), [](FailureFacts& f) { f.placeOut = true; }), Of::Host, false,
         false, true, false, true, false},
        {"a file not saved while the folder is out",
         With(Serving(Why::Saving), [](FailureFacts& f) { f.placeOut = true; }), Of::SaveFolder,
         false, false, true, false, false, false},
        // Refusals for load: the URL's own while the host serves; the host's once it has served
        // nothing for a while, or says when to come back.
        {"a 503 while the host serves", Serving(Why::Transient), Of::Url, false, false, false, true,
         true, true},
        {"a 429 while the host serves", Serving(Why::Throttled), Of::Url, false, false, false,
         false, true, true},
        {"a 429 of a URL whose host served nothing since its last failure",
         With(Serving(Why::Throttled), [](FailureFacts& f) { f.servedSinceLastFailure = false; }),
         Of::Url, false, false, false, true, true, true},
        {"a 503 of a host quiet for a while", Quiet(Why::Transient), Of::Host, true, true, false,
         true, true, true},
        {"a 503 of a host quiet for a moment only",
         With(Quiet(Why::Transient), [](FailureFacts& f) { f.quietMs = kQuietMs - 1; }), Of::Url,
         false, false, false, true, true, true},
        {"a 503 after a few refusals only",
         With(Quiet(Why::Transient),
              [](FailureFacts& f) { f.refusedSinceServed = kRefusalsInDoubt - 1; }),
         Of::Url, false, false, false, true, true, true},
        {"a 503 of a URL that failed before while its host served",
         With(Quiet(Why::Transient), [](FailureFacts& f) { f.failedWhileServed = kOwnRefusals; }),
         Of::Url, false, false, false, true, true, true},
        {"a 503 with Retry-After of a host that serves nothing now",
         With(Serving(Why::Transient),
              [](FailureFacts& f) {
                  f.hostServes = false;
                  f.retryAfter = true;
                  f.failedWhileServed = kOwnRefusals;
              }),
         Of::Host, true, false, false, true, true, true},
        {"a 503 of a URL whose earlier failures were not all refusals",
         With(Serving(Why::Transient), [](FailureFacts& f) { f.urlOnlyLoad = false; }), Of::Url,
         false, false, false, true, true, false},
        // A time-out or a stall tells of a host that serves nothing, from several URLs.
        {"a stall while the host serves", Serving(Why::Stalled), Of::Url, false, false, false, true,
         false, false},
        {"a stall of a host that serves nothing", Quiet(Why::Stalled), Of::Host, false, false,
         false, true, false, false},
        {"a stall of a URL that stalled before while its host served",
         With(Quiet(Why::Stalled), [](FailureFacts& f) { f.failedWhileServed = kOwnStalls; }),
         Of::Url, false, false, false, true, false, false},
        {"a time-out of a host that never answered",
         With(Quiet(Why::Silent), [](FailureFacts& f) { f.hostAnswered = false; }), Of::Host, false,
         true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FailureVerdict v = ClassifyFailure(c.facts);
        EXPECT_EQ(v.of, c.of);
        EXPECT_EQ(v.fromOneUrl, c.fromOneUrl);
        EXPECT_EQ(v.conclusive, c.conclusive);
        EXPECT_EQ(v.explained, c.explained);
        EXPECT_EQ(v.costs, c.costs);
        EXPECT_EQ(v.load, c.load);
        EXPECT_EQ(v.shortPause, c.shortPause);
    }
}

}  // namespace
}  // namespace vel
