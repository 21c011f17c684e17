// The health of a download run's hosts and save folder.
#include "Outages.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

constexpr double kGoldenRatio = 0.6180339887498949;
constexpr double kSquareRootOf2 = 1.4142135623730951;

}  // namespace

Outages::Outages(const std::string& saveFolderName, const Timings& timings) : timings_(timings) {
    Add(saveFolderName);
}

Outages::Place Outages::Add(const std::string& name) {
    places_.emplace_back();
    places_.back().name = name;
    return Count() - 1;
}

bool Outages::Failed(Place p, int entry, bool fromOneUrl, std::int64_t now, bool conclusive) {
    Health& place = places_[Index(p)];
    if (place.state != State::Up) return false;
    if (++place.inARow == 1) {
        place.firstEntry = entry;
        place.severalUrls = false;
        place.fromOneUrl = false;
    } else if (entry != place.firstEntry) {
        place.severalUrls = true;
    }
    place.fromOneUrl = place.fromOneUrl || fromOneUrl;
    if (!conclusive && (place.inARow < kFailedInARow || !(place.fromOneUrl || place.severalUrls)))
        return false;
    place.state = State::Out;
    place.outSince = now;
    place.probes = 0;
    place.lastProbeTold = true;
    place.slot = 1;
    place.slotStart = now;
    ++place.outages;
    place.nextProbeAt = ProbeTimeOf(place);
    return true;
}

std::vector<Outages::Place> Outages::Saved(Place host, std::int64_t now) {
    std::vector<Place> ended;
    if (places_[Index(kSaveFolder)].state == State::Out)
        // The hosts that are out were not probed while the folder was: their limits start anew.
        for (Health& place : places_)
            if (place.state == State::Out) {
                place.outBefore += now - place.outSince;
                place.outSince = now;
            }
    for (const Place p : {kSaveFolder, host}) {
        Health& place = places_[Index(p)];
        place.inARow = 0;
        if (place.state == State::Up) continue;
        if (place.state == State::Out) place.outBefore += now - place.outSince;
        place.state = State::Up;
        place.probes = 0;
        if (std::find(ended.begin(), ended.end(), p) == ended.end()) ended.push_back(p);
    }
    return ended;
}

bool Outages::ProbeDue(Place p, std::int64_t now) const {
    const Health& place = places_[Index(p)];
    return place.state == State::Out && now >= place.nextProbeAt && now < EndAt(place);
}

std::int64_t Outages::EndAt(const Health& place) const {
    // A place whose last probe did not reach it is probed on, up to twice its limit.
    const std::int64_t limit = LimitAt(place);
    return place.lastProbeTold ? limit : limit + (limit - place.outSince);
}

void Outages::ProbeStarted(Place p, std::int64_t now) {
    Health& place = places_[Index(p)];
    ++place.probes;
    // The next slot follows this one, or begins now where this probe went late (held by a
    // Retry-After, say).
    place.slotStart = std::max(place.slotStart + SlotMs(place.slot), now);
    ++place.slot;
    place.nextProbeAt = ProbeTimeOf(place);
}

void Outages::ProbeEnded(Place p, bool told) {
    Health& place = places_[Index(p)];
    if (place.probes > 0) --place.probes;
    place.lastProbeTold = told;
}

std::int64_t Outages::SlotMs(int slot) const {
    // Two slots of each length: 1, 1, 2, 2, 4, 4 s ...
    std::int64_t ms = timings_.firstProbePauseMs;
    for (int n = 3; n <= slot && ms < timings_.maxProbePauseMs / 2; n += 2) ms *= 2;
    return std::min(ms, timings_.maxProbePauseMs / 2);
}

std::int64_t Outages::ProbeTimeOf(const Health& place) const {
    // The point of the slot: the multiples of the golden ratio by the squares of the slots'
    // numbers, shifted for each outage. Multiples by the numbers themselves would make the probes'
    // times a row at a fixed mean interval, which a server of that period (or a divisor of it)
    // would meet at one phase for ever; the squares spread them over every period's phases.
    const double k = place.slot;
    const double point = std::fmod(k * k * kGoldenRatio + place.outages * kSquareRootOf2, 1.0);
    return place.slotStart +
           static_cast<std::int64_t>((1 - point) * static_cast<double>(SlotMs(place.slot)));
}

std::int64_t Outages::LimitAt(const Health& place) const {
    return place.outSince +
           std::min(timings_.outageLimitMs,
                    std::max<std::int64_t>(timings_.runOutageLimitMs - place.outBefore, 0));
}

std::vector<Outages::Place> Outages::Expire(std::int64_t now) {
    std::vector<Place> expired;
    for (Place p = 0; p < Count(); ++p) {
        Health& place = places_[Index(p)];
        if (place.state != State::Out || place.probes > 0 || now < EndAt(place)) continue;
        // While the save folder is out, no probe goes to a host: its limit waits for the folder.
        if (p != kSaveFolder && places_[Index(kSaveFolder)].state == State::Out) continue;
        place.outBefore += now - place.outSince;
        place.runLimit = place.outBefore >= timings_.runOutageLimitMs;
        place.state = State::GivenUp;
        expired.push_back(p);
    }
    return expired;
}

std::int64_t Outages::NextLimit(std::int64_t now) const {
    std::int64_t next = kNever;
    for (const Health& place : places_)
        if (place.state == State::Out && EndAt(place) > now) next = std::min(next, EndAt(place));
    return next;
}

std::string Outages::GivenUpReason(Place p) const {
    const Health& place = places_[Index(p)];
    if (place.runLimit)
        return "Outages of " + place.name + " lasted " +
               std::to_string(timings_.runOutageLimitMs / 1000) + " s in this run";
    return "Outage of " + place.name + " lasted " + std::to_string(timings_.outageLimitMs / 1000) +
           " s with no file saved";
}

}  // namespace vel
