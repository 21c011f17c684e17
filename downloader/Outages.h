// The health of the places a download run depends on, its hosts and its save folder: which failed
// attempts are a host's outage and which a URL's own trouble, when a host's URLs wait and its
// probes go, when a host is given up, and the pace at which a host that sheds load is asked. It
// decides and remembers; the run's scheduler keeps the URLs, starts the attempts and logs.
//
// The rule. A failed attempt tells of its host when it failed at the connection (refused, reset,
// a name not found), by the deadline with nothing received, by a stall, or with 429, 502, 503 or
// 504; of the save folder when the folder took no file. kFailedInARow such failures with nothing
// saved between them begin an outage: of the save folder from any URLs; of a host from any URLs
// when one of them failed at the connection, else only from more than one URL, and not counting
// a URL that is known to fail on its own (it failed before and its host has saved files since).
// While a place is out its URLs wait and probes go at growing intervals, the first after
// firstProbePauseMs, doubling up to maxProbePauseMs and then between three quarters of it and
// all of it (never at one period), at most kProbesAtOnce under way. A saved file ends the
// outage; the attempts that failed since the last file was saved before it, and those made
// during it, cost their URLs nothing (the outage explains them). A place out for
// outageLimitMs with no file saved, or whose outages of the run reach runOutageLimitMs, is given
// up once its last probe has ended. While the save folder is out or given up, nothing but its
// probes starts anywhere.
//
// The pace. A host that answers 429 or 503 (or 502, 504) while it also saves files sheds load:
// it is slowed, not held. Each such answer (at most one for the attempts started before the last
// slowing) halves the attempts it may have under way, down to one, and makes the interval between
// its requests firstGapMs or a quarter longer (at most maxGapMs); its saved files let the interval
// shrink by a thirty-second each (a millisecond at least) and give it one more attempt at a time
// for every twice as many files as it may have under way, until it is back at its full pace. After
// an answer that refused a request, the next may go one interval after the last request that was
// answered, so that a rate limit that counts only the requests it takes is met near its rate. A
// Retry-After of the answer (capped at retryAfterCapMs) holds every request to the host, probes
// too, until then.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AttemptFailure.h"

namespace vel {

class Outages {
public:
    // A host or the save folder, numbered; the save folder is place 0.
    using Place = int;
    static constexpr Place kSaveFolder = 0;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

    enum class State {
        Up,       // at its full pace
        Slowed,   // shedding load: fewer attempts at a time and an interval between them
        Out,      // in an outage: only its probes go
        GivenUp,  // its remaining URLs are given up
    };

    static constexpr int kFailedInARow = 3;
    static constexpr int kProbesAtOnce = 2;

    struct Timings {
        std::int64_t firstProbePauseMs = 1000;
        std::int64_t maxProbePauseMs = 8000;
        std::int64_t outageLimitMs = 120000;
        std::int64_t runOutageLimitMs = 15 * 60000;
        std::int64_t retryAfterCapMs = 30000;
        std::int64_t firstGapMs = 100;
        std::int64_t maxGapMs = 8000;
    };

    // The health of a run of `entries` URLs (numbered from 1) over `controls` controls; the save
    // folder is named in the log as `saveFolderName`.
    Outages(int controls, int entries, const std::string& saveFolderName, const Timings& timings);

    // The place of a host (its origin: scheme, name and port), made on first use.
    Place HostOf(const std::string& origin);
    int Places() const { return static_cast<int>(places_.size()); }
    const std::string& NameOf(Place place) const { return places_[Index(place)].name; }
    State StateOf(Place place) const { return places_[Index(place)].state; }
    // Whether a place is out.
    bool AnyOut() const { return out_ > 0; }
    // Whether nothing more is saved from the place (the save folder given up gives up all).
    bool GivenUp(Place host) const;
    // The attempts the host may have under way at its pace, and its interval between requests.
    int Limit(Place host) const { return places_[Index(host)].limit; }
    std::int64_t GapMs(Place host) const { return places_[Index(host)].gap; }

    // Whether an attempt that is no probe may start at the host now: neither it nor the save
    // folder is out or given up, and its pace and a Retry-After allow it.
    bool MayStart(Place host, std::int64_t now) const;
    // When only the pace or a Retry-After holds the host (it is neither out nor at its limit of
    // attempts under way): the time from which an attempt may start, the save folder's outage
    // aside; else kNever.
    std::int64_t PaceAllowsAt(Place host) const;
    // Whether the save folder's probe may go to the host now: it is not given up, is below its
    // limit of attempts under way, and no Retry-After of it holds.
    bool MayCarryFolderProbe(Place host, std::int64_t now) const;
    // Whether a probe of the place is due now: the place is out, its probe time and any
    // Retry-After have come, fewer than kProbesAtOnce of its probes are under way, and its limit
    // has not come. A host's probe is never due while the save folder is out.
    bool ProbeDue(Place place, std::int64_t now) const;

    // An attempt of the entry at the host has started (a probe of `probed` when that is not -1).
    void Started(Place host, int entry, Place probed, std::int64_t now);

    struct Verdict {
        bool costs = true;  // the attempt counts against its URL's attempts
        Place began = -1;   // the place whose outage this failure began, or -1
        // The entries whose failed attempts the new outage explains, one per attempt (this one
        // included): they cost their URLs nothing after all.
        std::vector<int> explained;
        bool slowed = false;  // the host's pace was lowered
    };
    // The attempt of the entry (a probe of `probed`, or -1) failed; `retryAfterMs` is the delay
    // its answer asked for, or -1.
    Verdict Failed(Place host, int entry, Place probed, AttemptFailure why, std::int64_t now,
                   std::int64_t retryAfterMs);
    // The attempt of the entry saved its file: the places whose outage this ends (the save
    // folder's, the host's). `back` becomes true when the host is back at its full pace.
    std::vector<Place> Saved(Place host, int entry, Place probed, std::int64_t now,
                             bool* back = nullptr);
    // Gives up the places whose outage reached its limit and has no probe under way; returns them.
    std::vector<Place> Expire(std::int64_t now);
    // The earliest time after `now` at which a probe falls due or an outage reaches its limit;
    // kNever. A probe due already (waiting for a control or a URL) hides no later time.
    std::int64_t NextChange(std::int64_t now) const;
    // Why the place was given up, for the log.
    std::string GivenUpReason(Place place) const;

private:
    struct Health {
        std::string name;
        State state = State::Up;
        // The failures since the last saved file that tell of the place.
        int inARow = 0;
        int firstEntry = 0;
        bool severalUrls = false;
        bool connection = false;
        // Every failed attempt here since the last saved file (its entry), outage or not.
        std::vector<int> failedSinceSaved;
        long saves = 0;
        // The outage.
        std::int64_t outSince = 0;
        std::int64_t outBefore = 0;  // the time of the run's earlier outages
        bool runLimit = false;       // given up for the run's total
        std::int64_t probePause = 0;
        int cappedProbes = 0;  // the pauses of this outage that reached the cap
        std::int64_t nextProbeAt = 0;
        int probes = 0;  // under way
        // The pace.
        int limit = 0;
        int running = 0;
        std::int64_t gap = 0;
        std::int64_t nextStartAt = 0;
        std::int64_t notBefore = 0;
        std::int64_t lastAnsweredStart = -1;  // the start of the last attempt that saved, -1 none
        std::uint64_t slowedAfter = 0;  // the attempts started up to this one met the last slowing
        int refusedInARow = 0;          // answers that shed load since the last saved file
        int savesSinceChange = 0;
    };
    struct EntryHealth {
        std::int64_t startedAt = 0;
        std::uint64_t startSeq = 0;    // the number of its attempt's start among the run's starts
        long savesAtStart = 0;         // the host's saves when its attempt started
        long savesAtFailure = -1;      // the host's saves at the start of its first failed attempt
        long savesAtLastFailure = -1;  // the host's saves at its last failure
    };

    static std::size_t Index(Place place) { return static_cast<std::size_t>(place); }
    Health& At(Place place) { return places_[Index(place)]; }
    // A new place, up and at its full pace.
    void AddPlace(const std::string& name);
    // The end of the place's outage by a saved file (true when it was out).
    bool EndOutage(Health& place, std::int64_t now);
    // Notes a failure that tells of the place; returns whether an outage began.
    bool NoteFailure(Health& place, int entry, bool connection, std::int64_t now);
    void BeginOutage(Health& place, std::int64_t now);
    // The pause before the place's next probe: doubling from the first, then near the cap.
    std::int64_t NextProbePause(Health& place) const;
    // Lowers the host's pace for a refused attempt; false when an earlier refusal of the attempts
    // under way with it lowered it already.
    bool Slow(Health& host, std::uint64_t startSeq);
    void Recover(Health& host);
    std::int64_t LimitAt(const Health& place) const;

    int controls_;
    Timings timings_;
    std::vector<Health> places_;
    std::map<std::string, Place> byOrigin_;
    std::vector<EntryHealth> entries_;  // by entry, from 1
    std::uint64_t starts_ = 0;          // attempts started
    int out_ = 0;                       // places out
};

}  // namespace vel
