// The health of a download run's hosts and save folder.
#include "Outages.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// An interval between requests below this is none.
constexpr std::int64_t kMinGapMs = 10;

constexpr double kGoldenRatio = 0.6180339887498949;

bool Serves(Outages::State state) {
    return state == Outages::State::Up || state == Outages::State::Slowed;
}

}  // namespace

Outages::Outages(int controls, int entries, const std::string& saveFolderName,
                 const Timings& timings)
    : controls_(std::max(controls, 1)),
      timings_(timings),
      entries_(static_cast<std::size_t>(std::max(entries, 0)) + 1) {
    AddPlace(saveFolderName);
}

void Outages::AddPlace(const std::string& name) {
    places_.emplace_back();
    places_.back().name = name;
    places_.back().limit = controls_;
}

Outages::Place Outages::HostOf(const std::string& origin) {
    const auto [it, made] = byOrigin_.try_emplace(origin, Places());
    if (made) AddPlace(origin);
    return it->second;
}

bool Outages::GivenUp(Place host) const {
    return places_[Index(host)].state == State::GivenUp ||
           places_[Index(kSaveFolder)].state == State::GivenUp;
}

bool Outages::MayStart(Place host, std::int64_t now) const {
    return Serves(places_[Index(kSaveFolder)].state) && now >= PaceAllowsAt(host);
}

std::int64_t Outages::PaceAllowsAt(Place host) const {
    const Health& h = places_[Index(host)];
    if (!Serves(h.state) || h.running >= h.limit) return kNever;
    return std::max(h.nextStartAt, h.notBefore);
}

bool Outages::MayCarryFolderProbe(Place host, std::int64_t now) const {
    const Health& h = places_[Index(host)];
    return (Serves(h.state) || h.state == State::Out) && h.running < h.limit && now >= h.notBefore;
}

bool Outages::ProbeDue(Place place, std::int64_t now) const {
    const Health& p = places_[Index(place)];
    if (p.state != State::Out || p.probes >= kProbesAtOnce) return false;
    if (place != kSaveFolder && places_[Index(kSaveFolder)].state != State::Up) return false;
    return now >= p.nextProbeAt && now >= p.notBefore && now < LimitAt(p);
}

void Outages::Started(Place host, int entry, Place probed, std::int64_t now) {
    Health& h = At(host);
    entries_[static_cast<std::size_t>(entry)].startedAt = now;
    entries_[static_cast<std::size_t>(entry)].startSeq = ++starts_;
    entries_[static_cast<std::size_t>(entry)].savesAtStart = h.saves;
    ++h.running;
    if (probed < 0) {
        h.nextStartAt = std::max(h.nextStartAt, now + h.gap);
        return;
    }
    Health& p = At(probed);
    ++p.probes;
    p.nextProbeAt = now + NextProbePause(p);
}

std::int64_t Outages::NextProbePause(Health& place) const {
    const std::int64_t cap = timings_.maxProbePauseMs;
    if (place.probePause < cap) {
        const std::int64_t pause = place.probePause;
        place.probePause = std::min(pause * 2, cap);
        return pause;
    }
    // At the cap the pauses vary between three quarters of it and all of it, by the multiples of
    // the golden ratio, which never repeat: a host that is up and down at the cap's own period
    // would otherwise meet every probe in its down time until the outage's limit gave it up.
    const double phase = std::fmod(static_cast<double>(++place.cappedProbes) * kGoldenRatio, 1.0);
    return cap - static_cast<std::int64_t>(phase * static_cast<double>(cap / 4));
}

Outages::Verdict Outages::Failed(Place host, int entry, Place probed, AttemptFailure why,
                                 std::int64_t now, std::int64_t retryAfterMs) {
    Verdict verdict;
    Health& h = At(host);
    EntryHealth& e = entries_[static_cast<std::size_t>(entry)];
    if (h.running > 0) --h.running;
    if (probed >= 0 && At(probed).probes > 0) --At(probed).probes;
    // A URL that failed before, and whose host has saved files since that failed attempt began,
    // fails on its own: its failures say nothing of the host's health or load.
    const bool own = e.savesAtFailure >= 0 && h.saves > e.savesAtFailure;
    if (e.savesAtFailure < 0) e.savesAtFailure = e.savesAtStart;
    // Nor does a failure while other URLs of the host saved: the host was serving.
    const bool savedMeanwhile = h.saves > e.savesAtStart;
    // A request refused for its timing (429) while the host serves others costs its URL nothing:
    // the host saved a file since the URL's last failure (during this attempt, for its first).
    const bool servedSince =
        h.saves > (e.savesAtLastFailure >= 0 ? e.savesAtLastFailure : e.savesAtStart);
    e.savesAtLastFailure = h.saves;
    const bool load = why == AttemptFailure::Transient || why == AttemptFailure::Throttled;
    if (load) {
        if (retryAfterMs >= 0)
            h.notBefore =
                std::max(h.notBefore, now + std::min(retryAfterMs, timings_.retryAfterCapMs));
        if (Serves(h.state)) {
            ++h.refusedInARow;
            if (!own) verdict.slowed = Slow(h, e.startSeq);
            // The next request goes one interval after the last one that was taken, or after
            // this one when the refusal came later than that.
            if (h.running == 0) {
                std::int64_t next = h.lastAnsweredStart >= 0 ? h.lastAnsweredStart + h.gap : -1;
                if (next <= e.startedAt) next = e.startedAt + h.gap;
                h.nextStartAt = next;
            }
        }
        if (why == AttemptFailure::Throttled && servedSince && Serves(h.state))
            verdict.costs = false;
    }
    Health& place = why == AttemptFailure::Saving ? At(kSaveFolder) : h;
    if (place.state == State::GivenUp) return verdict;
    if (place.state == State::Out) {
        verdict.costs = false;
        return verdict;
    }
    place.failedSinceSaved.push_back(entry);
    const bool connection = why == AttemptFailure::Connection || why == AttemptFailure::Saving;
    const bool tells =
        connection || (!own && !savedMeanwhile &&
                       (load || why == AttemptFailure::Silent || why == AttemptFailure::Stalled));
    if (!tells || !NoteFailure(place, entry, connection, now)) return verdict;
    verdict.began = &place == &At(kSaveFolder) ? kSaveFolder : host;
    verdict.costs = false;
    verdict.explained.swap(place.failedSinceSaved);
    return verdict;
}

bool Outages::NoteFailure(Health& place, int entry, bool connection, std::int64_t now) {
    if (++place.inARow == 1) {
        place.firstEntry = entry;
        place.severalUrls = false;
        place.connection = false;
    } else if (entry != place.firstEntry) {
        place.severalUrls = true;
    }
    place.connection = place.connection || connection;
    if (place.inARow < kFailedInARow || !(place.connection || place.severalUrls)) return false;
    BeginOutage(place, now);
    return true;
}

void Outages::BeginOutage(Health& place, std::int64_t now) {
    place.state = State::Out;
    ++out_;
    place.outSince = now;
    place.probes = 0;
    place.probePause = timings_.firstProbePauseMs;
    place.cappedProbes = 0;
    place.nextProbeAt = now + NextProbePause(place);
}

std::vector<Outages::Place> Outages::Saved(Place host, int entry, Place probed, std::int64_t now,
                                           bool* back) {
    std::vector<Place> ended;
    Health& h = At(host);
    Health& folder = At(kSaveFolder);
    if (h.running > 0) --h.running;
    if (probed >= 0 && At(probed).probes > 0) --At(probed).probes;
    ++h.saves;
    h.refusedInARow = 0;
    if (&h != &folder) ++folder.saves;
    h.lastAnsweredStart = entries_[static_cast<std::size_t>(entry)].startedAt;
    if (EndOutage(folder, now)) ended.push_back(kSaveFolder);
    if (EndOutage(h, now)) ended.push_back(host);
    const bool slowed = h.state == State::Slowed;
    if (slowed) Recover(h);
    if (back) *back = slowed && h.state == State::Up;
    return ended;
}

bool Outages::EndOutage(Health& place, std::int64_t now) {
    const bool wasOut = place.state == State::Out;
    place.inARow = 0;
    place.severalUrls = false;
    place.connection = false;
    place.failedSinceSaved.clear();
    if (!wasOut) return false;
    --out_;
    place.outBefore += now - place.outSince;
    place.probes = 0;
    place.state = place.limit < controls_ || place.gap > 0 ? State::Slowed : State::Up;
    return true;
}

bool Outages::Slow(Health& host, std::uint64_t startSeq) {
    // One slowing for the attempts that were under way together: they met the same load.
    if (startSeq <= host.slowedAfter) return false;
    host.slowedAfter = starts_;
    host.limit = std::max(1, host.limit / 2);
    // Refusals in a row, with nothing taken between them, double the interval: the host's rate
    // may be far below the run's.
    host.gap = host.gap == 0            ? timings_.firstGapMs
               : host.refusedInARow > 1 ? std::min(host.gap * 2, timings_.maxGapMs)
                                        : std::min(host.gap + host.gap / 4, timings_.maxGapMs);
    host.savesSinceChange = 0;
    if (host.state == State::Up) host.state = State::Slowed;
    return true;
}

void Outages::Recover(Health& host) {
    // At least a millisecond a file: a thirty-second of a short interval is nothing, and the
    // host would never be back at its full pace.
    host.gap -= std::max<std::int64_t>(host.gap / 32, 1);
    if (host.gap < kMinGapMs) host.gap = 0;
    if (++host.savesSinceChange >= 2 * host.limit && host.limit < controls_) {
        ++host.limit;
        host.savesSinceChange = 0;
    }
    if (host.limit >= controls_ && host.gap == 0) host.state = State::Up;
}

std::int64_t Outages::LimitAt(const Health& place) const {
    return place.outSince +
           std::min(timings_.outageLimitMs,
                    std::max<std::int64_t>(timings_.runOutageLimitMs - place.outBefore, 0));
}

std::vector<Outages::Place> Outages::Expire(std::int64_t now) {
    std::vector<Place> expired;
    for (Place p = 0; p < Places() && out_ > 0; ++p) {
        Health& place = At(p);
        if (place.state != State::Out || place.probes > 0 || now < LimitAt(place)) continue;
        place.runLimit = place.outBefore + (now - place.outSince) >= timings_.runOutageLimitMs;
        place.outBefore += now - place.outSince;
        place.state = State::GivenUp;
        --out_;
        expired.push_back(p);
    }
    return expired;
}

std::int64_t Outages::NextChange(std::int64_t now) const {
    std::int64_t next = kNever;
    if (out_ == 0) return next;
    const auto consider = [&](std::int64_t t) {
        if (t > now) next = std::min(next, t);
    };
    for (const Health& place : places_) {
        if (place.state != State::Out) continue;
        consider(LimitAt(place));
        if (place.probes < kProbesAtOnce) consider(std::max(place.nextProbeAt, place.notBefore));
    }
    return next;
}

std::string Outages::GivenUpReason(Place place) const {
    const Health& p = places_[Index(place)];
    if (p.runLimit)
        return "Outages of " + p.name + " lasted " +
               std::to_string(timings_.runOutageLimitMs / 1000) + " s in this run";
    return "Outage of " + p.name + " lasted " + std::to_string(timings_.outageLimitMs / 1000) +
           " s with no file saved";
}

}  // namespace vel
