// The health of a download run's hosts and save folder.
#include "Outages.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

constexpr double kGoldenRatio = 0.6180339887498949;

}  // namespace

Outages::Outages(const std::string& saveFolderName, const Timings& timings) : timings_(timings) {
    Add(saveFolderName);
}

Outages::Host Outages::Add(const std::string& name) {
    places_.emplace_back();
    places_.back().name = name;
    return Count() - 1;
}

bool Outages::Failed(Host p, int entry, bool connection, std::int64_t now, bool conclusive) {
    Health& place = places_[Index(p)];
    if (place.state != State::Up) return false;
    if (++place.inARow == 1) {
        place.firstEntry = entry;
        place.severalUrls = false;
        place.connection = false;
    } else if (entry != place.firstEntry) {
        place.severalUrls = true;
    }
    place.connection = place.connection || connection;
    if (!conclusive && (place.inARow < kFailedInARow || !(place.connection || place.severalUrls)))
        return false;
    place.state = State::Out;
    place.outSince = now;
    place.probes = 0;
    place.probePause = timings_.firstProbePauseMs;
    place.nextProbeAt = now + NextProbePause(place);
    return true;
}

std::vector<Outages::Host> Outages::Saved(Host host, std::int64_t now) {
    std::vector<Host> ended;
    for (const Host p : {kSaveFolder, host}) {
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

bool Outages::ProbeDue(Host p, std::int64_t now) const {
    const Health& place = places_[Index(p)];
    return place.state == State::Out && now >= place.nextProbeAt && now < LimitAt(place);
}

void Outages::ProbeStarted(Host p, std::int64_t now) {
    Health& place = places_[Index(p)];
    ++place.probes;
    place.nextProbeAt = now + NextProbePause(place);
}

void Outages::ProbeEnded(Host p) {
    Health& place = places_[Index(p)];
    if (place.probes > 0) --place.probes;
}

std::int64_t Outages::NextProbePause(Health& place) const {
    const std::int64_t pause = place.probePause;
    place.probePause = std::min(pause * 2, timings_.maxProbePauseMs);
    // Between three quarters of the pause and all of it, by the multiples of the golden ratio,
    // which never repeat: a server that is up and down at a rhythm of its own would otherwise
    // meet every probe in its down time until the outage's limit gave it up.
    const double phase = std::fmod(static_cast<double>(++place.pauses) * kGoldenRatio, 1.0);
    return pause - static_cast<std::int64_t>(phase * static_cast<double>(pause / 4));
}

std::int64_t Outages::LimitAt(const Health& place) const {
    return place.outSince +
           std::min(timings_.outageLimitMs,
                    std::max<std::int64_t>(timings_.runOutageLimitMs - place.outBefore, 0));
}

std::vector<Outages::Host> Outages::Expire(std::int64_t now) {
    std::vector<Host> expired;
    for (Host p = 0; p < Count(); ++p) {
        Health& place = places_[Index(p)];
        if (place.state != State::Out || place.probes > 0 || now < LimitAt(place)) continue;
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
        if (place.state == State::Out && LimitAt(place) > now)
            next = std::min(next, LimitAt(place));
    return next;
}

std::string Outages::GivenUpReason(Host p) const {
    const Health& place = places_[Index(p)];
    if (place.runLimit)
        return "Outages of " + place.name + " lasted " +
               std::to_string(timings_.runOutageLimitMs / 1000) + " s in this run";
    return "Outage of " + place.name + " lasted " + std::to_string(timings_.outageLimitMs / 1000) +
           " s with no file saved";
}

}  // namespace vel
