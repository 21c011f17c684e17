// What a failed attempt of a download tells.
#include "FailureVerdict.h"

namespace vel {

FailureVerdict ClassifyFailure(const FailureFacts& f) {
    FailureVerdict v;
    const AttemptFailure why = f.why;
    v.load = why == AttemptFailure::Transient || why == AttemptFailure::Throttled;
    const bool connection = why == AttemptFailure::Connection;
    const bool saving = why == AttemptFailure::Saving;
    // The kinds of failure that an outage brings; any other (a body broken off, a redirect
    // refused) is the URL's own.
    const bool ofOutage = connection || saving || v.load || why == AttemptFailure::Silent ||
                          why == AttemptFailure::Stalled;
    if (!ofOutage) return v;
    const FailureVerdict::Of place =
        saving ? FailureVerdict::Of::SaveFolder : FailureVerdict::Of::Host;
    if (f.placeOut) {
        v.of = place;
        v.explained = true;
        v.costs = false;
        return v;
    }
    if (saving || connection) {
        // No server was found, or the folder took no file: whatever the URL.
        v.of = place;
        v.fromOneUrl = true;
    } else if (f.hostServes) {
        // The host serves others: the failure is the URL's own.
    } else if (why == AttemptFailure::Transient && f.retryAfter) {
        // A server that says when to come back (maintenance) is unavailable whatever the URL.
        v.of = place;
        v.fromOneUrl = true;
    } else if (v.load) {
        // Refusals of a host that has served nothing for a while, of a URL that never failed
        // while its host served: the host refuses everything (its last URLs too). A host that
        // limits its rate serves now and then, and its pace sees to it.
        if (f.failedWhileServed < kOwnRefusals && f.refusedSinceServed >= kRefusalsInDoubt &&
            f.quietMs >= kQuietMs) {
            v.of = place;
            v.fromOneUrl = true;
            v.conclusive = true;
        }
    } else if (f.failedWhileServed < kOwnStalls) {
        // A time-out or a stall while the host serves nothing: from several URLs, it tells of
        // the host.
        v.of = place;
    }
    v.conclusive = v.conclusive || (v.of == FailureVerdict::Of::Host && !f.hostAnswered);
    // A request refused for its timing (429) while the host serves others costs nothing.
    v.costs = !(why == AttemptFailure::Throttled && f.servedSinceLastFailure);
    v.shortPause = v.load && f.urlOnlyLoad && f.servedSinceFirstFailure;
    return v;
}

}  // namespace vel
