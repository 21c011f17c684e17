// The schedule of a download run: which entry of the list goes next on a free control, when one
// that failed goes again and when one is given up, by the health of its host and of the save
// folder (Outages) and by its host's pace (HostPace). Every entry's state is kept here, in one
// place; the download window looks at the entries it is asked to, hands the chosen ones to its
// controls, and tells the schedule what became of each attempt. Nothing here waits, yields or
// reads a clock: the caller gives the time.
//
// A URL's own trouble and its host's. Each failure is judged afresh from what is known of its
// host when it fails (ClassifyFailure, which says the rule): a failure while the host serves is
// the URL's own; one that found no server, a refusal of a host quiet for a while or in maintenance,
// or (from several URLs) a time-out or a stall while the host serves nothing tells of the host; a
// file the folder did not take tells of the save folder. Such failures may begin an outage
// (Outages). A failure that an outage explains costs nothing and changes nothing of the URL's own
// record; the attempts charged to a place's URLs since its last saved file are explained by the
// outage they lead to (each refunded once), and URLs given up by their attempts go again. A failed
// URL goes again after a pause (near firstRetryPauseMs, doubling, each varied between three and
// five quarters of it; the first pause each time where its failures were refusals for load while
// its host served), behind the URLs that have not failed; its control takes the next URL
// meanwhile. A URL is given up after the attempts its list allows, or, where every failure of it
// that counted was a refusal for load or a failure to connect while its host served since the
// first of them, after as many as make that run unlikely to be bad luck at the host's share of
// such answers to first attempts (AttemptsAgainstBadLuck), so that a random share of refusals
// loses no URL. Refusals for load of a host that is up go to its pace, which finds out whether
// slowing helps.
//
// Hosts in trouble. A host that has not answered yet in this run, or one of whose attempts has
// waited slowAnswerMs for its head without it, has one attempt at a time (probes included) until
// it answers. The attempts in trouble (of a host that has not answered yet, is out, waits long for
// an answer or had an attempt stuck within kTroubleMemoryMs; of a URL that stalled or waited its
// time-out before, or was stopped; or that have not moved for slowAnswerMs themselves) hold
// together at most all controls but one while a host that answers has a URL that could go, or the
// list has URLs not yet looked at; where they hold every control while such a URL waits, the
// newest of them is stopped and goes again later, at no cost, behind the URLs that have not
// failed, so that a healthy host always moves; so is the newest that waited slowAnswerMs where a
// host not yet tried waits. Probes go first, but those of hosts that never answered give way to
// the first attempts of hosts not yet tried. A probe whose answer has come and stalls holds no
// other probe back. While the save folder is out, its probe is the only attempt; once it is given
// up, the entries not yet looked at are looked at and given up.
//
// Every run ends: every URL is saved, or given up by its attempts or in the outage of its host or
// of the save folder, each named in the log; a URL given up that goes again says so.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "AttemptFailure.h"
#include "FailureVerdict.h"
#include "HostPace.h"
#include "Outages.h"

namespace vel {

class DownloadSchedule {
public:
    using Place = Outages::Place;
    static constexpr std::int64_t kNever = Outages::kNever;
    static constexpr int kMaxAttemptsOfBadLuck = 40;
    static constexpr int kProbesAtOnce = 2;
    // A host that sent an answer that is no refusal this recently serves: a failure then tells
    // nothing of its health.
    static constexpr std::int64_t kServingMs = 1000;
    // A host that had an attempt stuck counts as in trouble for so long afterwards.
    static constexpr std::int64_t kTroubleMemoryMs = 60000;

    struct Timings {
        Outages::Timings outages;
        HostPace::Timings pace;
        std::int64_t firstRetryPauseMs = 1000;
        std::int64_t maxRetryPauseMs = 64000;
        std::int64_t slowAnswerMs = 10000;
    };

    // A run of entries 1..entries over `controls` controls, each URL allowed `attemptsMax`
    // attempts; the save folder is named in the log as `saveFolderName`.
    DownloadSchedule(int entries, int controls, int attemptsMax, const std::string& saveFolderName,
                     const Timings& timings);

    // What a free control does next: nothing for now, look at an entry of the list (then
    // Looked), or start an attempt of an entry (then Started), a probe of `probed` when that is
    // not -1.
    struct Step {
        enum class Kind { None, Look, Start };
        Kind kind = Kind::None;
        int entry = 0;
        Place probed = -1;
    };
    Step Next(std::int64_t now);
    // The look that Next asked for: whether the entry is to be downloaded, its host's origin and
    // its URL as the log names it.
    void Looked(int entry, bool wanted, const std::string& origin, const std::string& logUrl);
    // The attempt that Next chose has started.
    void Started(int entry, std::int64_t now);
    // The attempts counted against the entry so far, and those it is allowed now.
    int Attempts(int entry) const { return At(entry).attempts; }
    int Allowed(int entry) const;
    // The attempts of a URL whose every failure was a refusal for load while its host saved
    // files, where `refused` of the host's `answers` to first attempts were such refusals: at
    // least `attemptsMax`, and as many as make that run of refusals unlikely to be bad luck (one
    // in a million), at most kMaxAttemptsOfBadLuck.
    static int AttemptsAgainstBadLuck(int attemptsMax, int refused, int answers);
    // The server answered the entry's attempt under way (a head, or a redirect); `served`: its
    // answer came whole and is no refusal, so that the host serves from then on, before the file
    // is written.
    void Answered(int entry, std::int64_t now, bool served);
    // The body of the entry's attempt under way last moved then.
    void Progressed(int entry, std::int64_t at);
    // The entry's attempt saved its file, or failed; `retryAfterMs`: the delay its answer asked
    // for, or -1.
    void Saved(int entry, std::int64_t now);
    void Failed(int entry, AttemptFailure why, std::int64_t retryAfterMs, std::int64_t now);
    // Takes up what fell due by now: pauses that ended, outages at their limit, attempts that
    // have waited long for their head. Returns the entries whose attempts are to be stopped to
    // free a control; the caller stops each and calls Stopped.
    std::vector<int> Advance(std::int64_t now);
    void Stopped(int entry);
    // The earliest time after `now` at which something falls due; kNever.
    std::int64_t WakeAt(std::int64_t now) const;
    // Every entry of the list has been looked at (the final wait may begin).
    bool ListLooked() const { return next_ > count_; }
    // Nothing waits and nothing runs.
    bool Done() const;

    // What the status line says of the run's trouble: the first place out and when its next
    // probe may go, else the first host whose pace is lowered; `place` empty when there is none.
    struct Trouble {
        std::string place;
        bool out = false;
        bool probing = false;  // a probe of it is under way
        std::int64_t nextProbeAt = 0;
        int limit = 0;
        std::int64_t gapMs = 0;
    };
    Trouble TroubleNow() const;

private:
    enum class Status { Unlooked, Skipped, Waiting, Pausing, Running, Saved, GivenUp };
    struct Entry {
        Status status = Status::Unlooked;
        Place host = -1;
        int attempts = 0;           // charged to it
        int nonLoad = 0;            // ... that were no refusal for load nor a failure to connect
        bool failed = false;        // it failed: it goes behind the entries that have not
        int failedWhileServed = 0;  // its failures while its host served (at most kOwnRefusals)
        int pauses = 0;             // its pauses before an attempt (bounded by its attempts)
        // An attempt of it stalled, met its deadline or was stopped: it goes behind the entries
        // that have not failed, and probes pass it over.
        bool stalled = false;
        bool answered = false;      // its attempt under way has an answer
        std::int64_t movedAt = 0;   // ... which last moved then (its start, its head, its body)
        Place probed = -1;          // the place its attempt under way probes
        Place givenUpIn = -1;       // the place whose outage gave it up; -1: by its attempts
        bool paced = false;         // its attempt under way went at its host's pace (no probe)
        HostPace::Start paceStart;  // how it started
        std::int64_t startedAt = 0;
        bool servedCounted = false;     // its attempt under way counted as served
        long servedAtStart = 0;         // the host's answers that were no refusal at its start
        long servedAtFailure = -1;      // ... when its first failed attempt started
        long servedAtLastFailure = -1;  // ... at its last failure
        std::string url;                // as the log names it
    };
    struct PlaceRecord {
        explicit PlaceRecord(const HostPace& p) : pace(p) {}
        HostPace pace;
        std::deque<int> fresh;           // waiting entries that never failed, in list order
        std::deque<int> failed;          // waiting entries that failed
        int running = 0;                 // attempts under way (probes too)
        bool answered = false;           // something of it answered in this run
        std::int64_t firstAnswerAt = 0;  // ... first
        bool tried = false;              // an attempt of it started
        bool slow = false;  // an attempt waited long for its head, and none answered since
        std::int64_t troubleUntil = 0;  // an attempt of it was stuck not long before
        long served = 0;                // answers that were no refusal for load
        int refusedSinceServed = 0;     // refusals for load since (at most kRefusalsInDoubt)
        std::int64_t servedAt = 0;      // ... the last of them
        // Answers to first attempts, and refusals for load or failures to connect among them.
        int firstAnswers = 0;
        int firstRefused = 0;
        // The entries charged for failures since its last saved file, and whether each was a
        // refusal for load or a failure to connect.
        std::vector<std::pair<int, bool>> charged;
    };

    Entry& At(int entry) { return entries_[static_cast<std::size_t>(entry)]; }
    const Entry& At(int entry) const { return entries_[static_cast<std::size_t>(entry)]; }
    PlaceRecord& Record(Place host) { return records_[static_cast<std::size_t>(host)]; }
    const PlaceRecord& Record(Place host) const { return records_[static_cast<std::size_t>(host)]; }
    // The place of a host (by its origin: scheme, name and port), made on first use.
    Place HostOf(const std::string& origin);

    bool Out(Place place) const { return health_.StateOf(place) == Outages::State::Out; }
    bool GivenUp(Place host) const;
    // Whether the attempt under way of the entry has not moved for slowAnswerMs (no head, or a
    // body that stalls).
    bool Stuck(const Entry& e, std::int64_t now) const {
        return now - e.movedAt >= timings_.slowAnswerMs;
    }
    // Whether the host is in trouble: out, waiting long for an answer (until it answers), or
    // with an attempt that was stuck, or stalled or waited its time-out, in the last minute.
    bool InTrouble(Place host, std::int64_t now) const;
    // Whether a host that is not in trouble has a URL that could go now, or the list has URLs
    // not yet looked at.
    bool HealthyWaits(std::int64_t now) const;
    // Whether a host that no attempt went to yet has a URL waiting.
    bool UntriedWaits() const;
    // Whether an attempt in trouble may take a free control: the attempts in trouble leave one
    // for the others, where another could use it.
    bool RoomForTrouble(std::int64_t now) const;
    // Whether the entry's attempt under way is in trouble: its host is, it is stuck, or its URL
    // stalled or waited its time-out before.
    bool InTrouble(const Entry& e, std::int64_t now) const {
        return e.stalled || Stuck(e, now) || InTrouble(e.host, now);
    }
    // The attempts in trouble under way.
    int TroubleRunning(std::int64_t now) const;
    // The attempts the host may have under way: one until it answers, else its pace's.
    int Cap(Place host) const;
    // The host answered something (a refusal too), at `now`.
    void Heard(PlaceRecord& p, std::int64_t now);
    // The host's answer that is no refusal, at `now`.
    void Served(PlaceRecord& p, std::int64_t now);
    // Whether an attempt (no probe) of the host may start now; `room`: RoomForTrouble.
    bool MayStart(Place host, std::int64_t now, bool room) const;
    // Whether a probe of the out host may start now; `room`: RoomForTrouble.
    bool MayProbe(Place host, std::int64_t now, bool room) const;
    // Whether the host may carry the save folder's probe now.
    bool MayCarry(Place host, std::int64_t now) const;
    // Takes a probe of an out host for which `which` holds, where one may start now.
    template <typename Which>
    bool TakeProbeOf(const Which& which, std::int64_t now, bool room, int& entry, Place& probed);
    // Takes the waiting entry with the lowest number among the hosts for which `may` holds, of
    // those that never failed or of those that did; one that held a control long before only
    // where the attempts in trouble leave `room`.
    template <typename May>
    bool TakeWaiting(bool failed, const May& may, int& entry, bool room);
    // Takes a waiting entry of the host for its probe: one that never failed, else one that did
    // not stall, else the first.
    bool TakeProbe(Place host, int& entry);
    // The entry waits for its host (its pace, its outage) or a control, at the back of its queue.
    void Hold(int entry);
    // The attempt under way of the entry is over; `told`: where it probed a place, it reached it.
    void Finish(int entry, bool told = true);
    void Refund(int entry, bool load, Place place);
    void GiveUp(int entry, Place place);
    // Gives up the entry in the outage that gave up its host, or the save folder.
    void GiveUpWithHost(int entry);
    void OutageBegan(Place place, AttemptFailure why, bool neverAnswered);
    void OutageEnded(Place place);
    // Gives up the waiting and pausing entries of the place (all for the save folder).
    void GiveUpWaiting(Place place);
    bool Covers(Place place, Place host) const {
        return place == Outages::kSaveFolder || place == host;
    }
    void LogPace(Place host, HostPace::Change change);
    std::int64_t RetryPause(int attempt) const;
    // The pause varied for the entry's nth pause.
    static std::int64_t Varied(std::int64_t pause, int entry, int nth);

    int count_;
    int controls_;
    int attemptsMax_;
    Timings timings_;
    Outages health_;
    std::vector<PlaceRecord> records_;  // by host; 0 is the save folder
    std::map<std::string, Place> byOrigin_;
    std::vector<Entry> entries_;               // by entry, from 1
    std::multimap<std::int64_t, int> pauses_;  // pausing entries by the end of their pause
    std::vector<int> running_;                 // entries with an attempt under way
    int next_ = 1;                             // the list's next entry to look at
    std::size_t waiting_ = 0;                  // the entries in the queues
    std::uint64_t starts_ = 0;                 // attempts started
};

}  // namespace vel
