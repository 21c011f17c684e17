// The health of the places a download run depends on, its hosts and its save folder: when failed
// attempts begin an outage, when the probes of a place that is out go, and when it is given up.
// The run's schedule says which failures tell of a place (Failed), and keeps the URLs.
//
// kFailedInARow failures with nothing saved between them begin an outage: of the save folder from
// any URLs; of a host from any URLs when one of them tells of it from one URL (no server found,
// or a host in maintenance), else only from more than one URL; and a conclusive failure alone.
// While a place is out its URLs wait and probes go, one in each of a row of slots of time, two of
// each length, growing from firstProbePauseMs to half of maxProbePauseMs (1, 1, 2, 2, 4, 4 s ...,
// so that two probes are at most maxProbePauseMs apart), each at a point of its slot that varies
// from slot to slot and from outage to outage, so that the probes' times spread over the phases of
// any rhythm: no server that is up and down at a period of its own meets every probe in its down
// time. A saved file ends the outage, and brings back a place given up. A place out for
// outageLimitMs with no file saved, or whose outages of the run reach runOutageLimitMs, is given up
// once no probe of it is under way.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vel {

class Outages {
public:
    // A host of the run's URLs, or the save folder, numbered; the save folder is 0.
    using Place = int;
    static constexpr Place kSaveFolder = 0;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    static constexpr int kFailedInARow = 3;

    enum class State { Up, Out, GivenUp };

    struct Timings {
        std::int64_t firstProbePauseMs = 1000;
        std::int64_t maxProbePauseMs = 8000;
        std::int64_t outageLimitMs = 120000;
        std::int64_t runOutageLimitMs = 15 * 60000;
    };

    // The save folder, named in the log as `saveFolderName`, is the first place.
    Outages(const std::string& saveFolderName, const Timings& timings);

    // A new place, up; returns its number.
    Place Add(const std::string& name);
    int Count() const { return static_cast<int>(places_.size()); }
    const std::string& NameOf(Place place) const { return places_[Index(place)].name; }
    State StateOf(Place place) const { return places_[Index(place)].state; }

    // A failed attempt of the entry tells of the place; `fromOneUrl`: it tells of the place from
    // one URL too (it found no server at all, the folder took no file, or the host is in
    // maintenance); `conclusive`: the failure alone shows the place out (a host that never
    // answered). Returns whether an outage began.
    bool Failed(Place place, int entry, bool fromOneUrl, std::int64_t now, bool conclusive = false);
    // The failures in a row that tell of the place, since its last saved file.
    int InARow(Place place) const { return places_[Index(place)].inARow; }
    // A file from the host was saved: the host's and the folder's failures in a row end, and
    // their outage or their giving up. Returns the places that were out or given up.
    std::vector<Place> Saved(Place host, std::int64_t now);

    // Whether the place is out, its probe time has come and its limit has not.
    bool ProbeDue(Place place, std::int64_t now) const;
    std::int64_t NextProbeAt(Place place) const { return places_[Index(place)].nextProbeAt; }
    // A probe of the place starts (the next one falls due a pause later), and ends; `told`: it
    // reached the place (a probe of the save folder whose host refused it did not).
    void ProbeStarted(Place place, std::int64_t now);
    void ProbeEnded(Place place, bool told = true);
    int Probes(Place place) const { return places_[Index(place)].probes; }
    // Gives up the places whose outage reached its limit and has no probe under way; returns
    // them.
    std::vector<Place> Expire(std::int64_t now);
    // The earliest time after `now` at which an outage reaches its limit; kNever.
    std::int64_t NextLimit(std::int64_t now) const;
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
        bool fromOneUrl = false;
        // The outage.
        std::int64_t outSince = 0;
        std::int64_t outBefore = 0;  // the time of the run's earlier outages
        bool runLimit = false;       // given up for the run's total
        // The probes go one to each slot of time, at a point of it that varies: the slots grow
        // from firstProbePauseMs to half of maxProbePauseMs.
        int slot = 0;                // the slot of the next probe, from 1
        std::int64_t slotStart = 0;  // when it begins
        int outages = 0;             // of the run
        std::int64_t nextProbeAt = 0;
        int probes = 0;             // under way
        bool lastProbeTold = true;  // the last probe that ended reached the place
    };

    static std::size_t Index(Place place) { return static_cast<std::size_t>(place); }
    // The length of a slot, and when the probe of the place's slot falls due.
    std::int64_t SlotMs(int slot) const;
    std::int64_t ProbeTimeOf(const Health& place) const;
    std::int64_t LimitAt(const Health& place) const;
    // When the place is given up at the earliest: its limit, or twice it where its last probe did
    // not reach it.
    std::int64_t EndAt(const Health& place) const;

    Timings timings_;
    std::vector<Health> places_;
};

}  // namespace vel
