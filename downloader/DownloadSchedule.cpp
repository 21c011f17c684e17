// The schedule of a download run.
#include "DownloadSchedule.h"

#include <algorithm>
#include <cmath>

#include "ActivityLog.h"
#include "NumberText.h"

namespace vel {

namespace {

bool IsLoad(AttemptFailure why) {
    return why == AttemptFailure::Transient || why == AttemptFailure::Throttled;
}

// A URL whose every failure was a refusal for load while its host served is given up only once
// that run of refusals is less likely than this by chance (a sweep of thousands of runs of hundreds
// of URLs must not meet it).
constexpr double kBadLuck = 1e-9;
// The weight of the prior of a host's share of refusals: a share of one in this many.
constexpr double kPriorAnswers = 20;
constexpr double kHighestShare = 0.95;
constexpr double kGoldenRatio = 0.6180339887498949;
constexpr double kSquareRootOf2 = 1.4142135623730951;

std::string Percent(int percent) {
    return std::to_string(percent) + " %";
}

}  // namespace

DownloadSchedule::DownloadSchedule(int entries, int controls, int attemptsMax,
                                   const std::string& saveFolderName, const Timings& timings)
    : count_(std::max(entries, 0)),
      controls_(std::max(controls, 1)),
      attemptsMax_(std::max(attemptsMax, 1)),
      timings_(timings),
      health_(saveFolderName, timings.outages),
      entries_(static_cast<std::size_t>(count_) + 1) {
    records_.emplace_back(HostPace(controls_, timings_.pace));
}

DownloadSchedule::Place DownloadSchedule::HostOf(const std::string& origin) {
    const auto [it, made] = byOrigin_.try_emplace(origin, health_.Count());
    if (made) {
        health_.Add(origin);
        records_.emplace_back(HostPace(controls_, timings_.pace));
    }
    return it->second;
}

bool DownloadSchedule::GivenUp(Place host) const {
    return health_.StateOf(host) == Outages::State::GivenUp ||
           health_.StateOf(Outages::kSaveFolder) == Outages::State::GivenUp;
}

bool DownloadSchedule::HealthyWaits(std::int64_t now) const {
    for (Place h = 1; h < health_.Count(); ++h) {
        const PlaceRecord& p = Record(h);
        if ((!p.fresh.empty() || !p.failed.empty()) && health_.StateOf(h) == Outages::State::Up &&
            now >= p.pace.AllowsAt() && !InTrouble(h, now))
            return true;
    }
    return false;
}

bool DownloadSchedule::RoomForTrouble(std::int64_t now) const {
    // The last control is kept while a host that answers could use it, or the list may hold
    // such a host's URLs.
    return TroubleRunning(now) < controls_ - 1 || (!HealthyWaits(now) && next_ > count_);
}

bool DownloadSchedule::InTrouble(Place host, std::int64_t now) const {
    const PlaceRecord& p = Record(host);
    return !p.answered || Out(host) || p.slow || now < p.troubleUntil ||
           std::any_of(running_.begin(), running_.end(),
                       [&](int entry) { return At(entry).host == host && Stuck(At(entry), now); });
}

int DownloadSchedule::TroubleRunning(std::int64_t now) const {
    return static_cast<int>(std::count_if(running_.begin(), running_.end(),
                                          [&](int entry) { return InTrouble(At(entry), now); }));
}

int DownloadSchedule::Cap(Place host) const {
    const PlaceRecord& p = Record(host);
    return !p.answered || p.slow ? 1 : p.pace.Limit();
}

void DownloadSchedule::Heard(PlaceRecord& p, std::int64_t now) {
    if (!p.answered) p.firstAnswerAt = now;
    p.answered = true;
    p.slow = false;
}

void DownloadSchedule::Served(PlaceRecord& p, std::int64_t now) {
    ++p.served;
    p.servedAt = now;
    p.refusedSinceServed = 0;
}

bool DownloadSchedule::MayStart(Place host, std::int64_t now, bool room) const {
    if (health_.StateOf(Outages::kSaveFolder) != Outages::State::Up ||
        health_.StateOf(host) != Outages::State::Up)
        return false;
    const PlaceRecord& p = Record(host);
    if (p.running >= Cap(host) || now < p.pace.AllowsAt()) return false;
    return room || !InTrouble(host, now);
}

bool DownloadSchedule::MayProbe(Place host, std::int64_t now, bool room) const {
    const PlaceRecord& p = Record(host);
    const int probes = !p.answered || p.slow ? 1 : kProbesAtOnce;
    // A probe that is stuck (it answered, and its body stalls) holds no other probe back.
    const auto moving = std::count_if(running_.begin(), running_.end(), [&](int entry) {
        const Entry& e = At(entry);
        return e.probed == host && !(e.answered && Stuck(e, now));
    });
    return health_.StateOf(Outages::kSaveFolder) == Outages::State::Up &&
           health_.ProbeDue(host, now) && moving < probes && now >= p.pace.HeldUntil() && room;
}

bool DownloadSchedule::MayCarry(Place host, std::int64_t now) const {
    const PlaceRecord& p = Record(host);
    return health_.StateOf(host) != Outages::State::GivenUp && p.running < Cap(host) &&
           now >= p.pace.HeldUntil();
}

template <typename May>
bool DownloadSchedule::TakeWaiting(bool failed, const May& may, int& entry, bool room) {
    if (waiting_ == 0) return false;
    std::deque<int>* best = nullptr;
    std::deque<int>::iterator chosen;
    for (Place h = 1; h < health_.Count(); ++h) {
        std::deque<int>& q = failed ? Record(h).failed : Record(h).fresh;
        if (q.empty() || (best && q.front() > *chosen) || !may(h)) continue;
        // A URL that held a control long before goes only where the attempts in trouble leave
        // room.
        const auto it =
            room ? q.begin()
                 : std::find_if(q.begin(), q.end(), [this](int e) { return !At(e).stalled; });
        if (it != q.end() && (!best || *it < *chosen)) {
            best = &q;
            chosen = it;
        }
    }
    if (!best) return false;
    entry = *chosen;
    best->erase(chosen);
    --waiting_;
    return true;
}

bool DownloadSchedule::TakeProbe(Place host, int& entry) {
    PlaceRecord& p = Record(host);
    if (!p.fresh.empty()) {
        entry = p.fresh.front();
        p.fresh.pop_front();
        --waiting_;
        return true;
    }
    if (p.failed.empty()) return false;
    // Each probe to another URL, and not twice to one that held a control for long.
    auto it =
        std::find_if(p.failed.begin(), p.failed.end(), [this](int e) { return !At(e).stalled; });
    if (it == p.failed.end()) it = p.failed.begin();
    entry = *it;
    p.failed.erase(it);
    --waiting_;
    return true;
}

template <typename Which>
bool DownloadSchedule::TakeProbeOf(const Which& which, std::int64_t now, bool room, int& entry,
                                   Place& probed) {
    for (Place h = 1; h < health_.Count(); ++h)
        if (Out(h) && which(Record(h)) && MayProbe(h, now, room) && TakeProbe(h, entry)) {
            probed = h;
            return true;
        }
    return false;
}

DownloadSchedule::Step DownloadSchedule::Next(std::int64_t now) {
    const auto start = [this](int entry, Place probed) {
        At(entry).probed = probed;
        return Step{Step::Kind::Start, entry, probed};
    };
    const auto look = [this] { return Step{Step::Kind::Look, next_, -1}; };
    int entry = 0;
    Place probed = -1;
    const Outages::State folder = health_.StateOf(Outages::kSaveFolder);
    // A save folder given up gives up the rest of the list: its entries are looked at, each
    // given up and named.
    if (folder == Outages::State::GivenUp) return next_ <= count_ ? look() : Step{};
    // While the save folder is out, its probe is the only attempt: an entry of a host that may
    // take it (a file it saves ends both outages).
    if (folder == Outages::State::Out) {
        if (!health_.ProbeDue(Outages::kSaveFolder, now) ||
            health_.Probes(Outages::kSaveFolder) >= kProbesAtOnce)
            return {};
        const auto upAndFree = [&](Place h) {
            return health_.StateOf(h) == Outages::State::Up && MayCarry(h, now);
        };
        if (TakeWaiting(false, upAndFree, entry, true) || TakeWaiting(true, upAndFree, entry, true))
            return start(entry, Outages::kSaveFolder);
        if (next_ <= count_) return look();
        for (Place h = 1; h < health_.Count(); ++h)
            if (Out(h) && MayCarry(h, now) && TakeProbe(h, entry))
                return start(entry, Outages::kSaveFolder);
        return {};
    }
    // Worked out once for the pass: whether the attempts in trouble leave room for one more.
    const bool room = RoomForTrouble(now);
    // Probes come first: a file of theirs ends an outage. Those of hosts that never answered give
    // way to the first attempts of hosts not yet tried: however many such hosts are out, the
    // others are tried.
    const bool untried = UntriedWaits();
    if (TakeProbeOf([untried](const PlaceRecord& p) { return p.answered || !untried; }, now, room,
                    entry, probed))
        return start(entry, probed);
    const auto may = [&](Place h) { return MayStart(h, now, room); };
    if (TakeWaiting(false, may, entry, room)) return start(entry, -1);
    if (next_ <= count_) return look();
    if (TakeWaiting(true, may, entry, room)) return start(entry, -1);
    if (TakeProbeOf([](const PlaceRecord& p) { return !p.answered; }, now, room, entry, probed))
        return start(entry, probed);
    return {};
}

void DownloadSchedule::Looked(int entry, bool wanted, const std::string& origin,
                              const std::string& logUrl) {
    next_ = std::max(next_, entry + 1);
    Entry& e = At(entry);
    if (!wanted) {
        e.status = Status::Skipped;
        return;
    }
    e.host = HostOf(origin);
    e.url = logUrl;
    if (GivenUp(e.host))
        GiveUpWithHost(entry);
    else
        Hold(entry);
}

void DownloadSchedule::Started(int entry, std::int64_t now) {
    Entry& e = At(entry);
    PlaceRecord& p = Record(e.host);
    e.status = Status::Running;
    e.startedAt = now;
    e.movedAt = now;
    e.answered = false;
    e.servedCounted = false;
    e.servedAtStart = p.served;
    ++starts_;
    ++p.running;
    p.tried = true;
    running_.push_back(entry);
    e.paced = e.probed < 0;
    if (e.paced)
        e.paceStart = p.pace.Started(starts_, now);
    else
        health_.ProbeStarted(e.probed, now);
}

int DownloadSchedule::Allowed(int entry) const {
    const Entry& e = At(entry);
    const PlaceRecord& p = Record(e.host);
    // Refusals for load while the host served since the first of them.
    if (!e.failed || e.nonLoad > 0 || p.served <= e.servedAtFailure) return attemptsMax_;
    return AttemptsAgainstBadLuck(attemptsMax_, p.firstRefused, p.firstAnswers);
}

int DownloadSchedule::AttemptsAgainstBadLuck(int attemptsMax, int refused, int answers) {
    // As many attempts as make a run of refusals that long unlikely at the host's share of
    // refused first attempts (with a prior of one in kPriorAnswers), taken a standard error high:
    // a share measured low would lose a file now and then.
    const double seen = (refused + 1.0) / (answers + kPriorAnswers);
    const double share =
        std::min(seen + std::sqrt(seen * (1 - seen) / (answers + kPriorAnswers)), kHighestShare);
    const int needed = static_cast<int>(std::ceil(std::log(kBadLuck) / std::log(share)));
    return std::max(attemptsMax, std::min(needed, kMaxAttemptsOfBadLuck));
}

void DownloadSchedule::Answered(int entry, std::int64_t now, bool served) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    e.answered = true;
    e.movedAt = std::max(e.movedAt, now);
    PlaceRecord& p = Record(e.host);
    Heard(p, now);
    if (served && !e.servedCounted) {
        e.servedCounted = true;
        Served(p, now);
    }
}

void DownloadSchedule::Progressed(int entry, std::int64_t at) {
    Entry& e = At(entry);
    if (e.status == Status::Running) e.movedAt = std::max(e.movedAt, at);
}

void DownloadSchedule::Finish(int entry, bool told) {
    Entry& e = At(entry);
    PlaceRecord& p = Record(e.host);
    if (p.running > 0) --p.running;
    running_.erase(std::find(running_.begin(), running_.end(), entry));
    if (e.probed >= 0) health_.ProbeEnded(e.probed, told);
}

void DownloadSchedule::Saved(int entry, std::int64_t now) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    Finish(entry);
    e.status = Status::Saved;
    PlaceRecord& p = Record(e.host);
    PlaceRecord& folder = Record(Outages::kSaveFolder);
    if (!e.failed) ++p.firstAnswers;
    Heard(p, now);
    if (!e.servedCounted) Served(p, now);
    p.charged.clear();
    folder.charged.clear();
    for (const Place place : health_.Saved(e.host, now)) OutageEnded(place);
    if (e.paced) LogPace(e.host, p.pace.Saved(e.paceStart));
}

void DownloadSchedule::Failed(int entry, AttemptFailure why, std::int64_t retryAfterMs,
                              std::int64_t now) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    // A probe of the save folder that its host refused did not reach the folder.
    Finish(entry, e.probed != Outages::kSaveFolder || why == AttemptFailure::Saving);
    const Place host = e.host;
    PlaceRecord& p = Record(host);
    FailureFacts facts;
    facts.why = why;
    facts.placeOut = Out(why == AttemptFailure::Saving ? Outages::kSaveFolder : host);
    facts.hostAnswered = p.answered;
    facts.hostServes =
        p.served > e.servedAtStart || (p.served > 0 && now - p.servedAt <= kServingMs);
    facts.failedWhileServed = e.failedWhileServed;
    if (IsLoad(why)) p.refusedSinceServed = std::min(p.refusedSinceServed + 1, kRefusalsInDoubt);
    facts.refusedSinceServed = p.refusedSinceServed;
    facts.quietMs = now - (p.served > 0 ? p.servedAt : p.firstAnswerAt);
    facts.retryAfter = retryAfterMs >= 0;
    facts.servedSinceLastFailure = p.served > std::max<long>(e.servedAtLastFailure, 0);
    facts.servedSinceFirstFailure = e.servedAtFailure >= 0 && p.served > e.servedAtFailure;
    facts.urlOnlyLoad = e.nonLoad == 0;
    const FailureVerdict v = ClassifyFailure(facts);

    // A first attempt refused for its host's load, or that found no server, counts towards the
    // host's share of such quick failures, which the attempts against bad luck follow; a stall or
    // a time-out, which holds a control long, always counts against the list's attempts.
    const bool ofHost = v.load || why == AttemptFailure::Connection;
    if (ofHost && !v.explained && !e.failed) {
        ++p.firstAnswers;
        ++p.firstRefused;
    }
    if (v.load) {
        if (retryAfterMs >= 0) {
            const std::int64_t kept = p.pace.Hold(now, retryAfterMs);
            WriteActivityLog(health_.NameOf(host) + " asks for no request within " +
                             std::to_string((retryAfterMs + 999) / 1000) +
                             " s (Retry-After): none goes for " +
                             std::to_string((kept + 999) / 1000) + " s.");
        }
        // Whether slowing helps, the pace finds out; a host that is out is not served.
        if (e.paced)
            LogPace(host, p.pace.Refused(e.paceStart, health_.StateOf(host) == Outages::State::Up,
                                         p.running));
    }
    // An attempt that stalled or met its time-out held a control long: its URL goes behind the
    // others and probes pass it over, whatever explains it.
    if (why == AttemptFailure::Stalled || why == AttemptFailure::Silent) {
        e.stalled = true;
        p.troubleUntil = std::max(p.troubleUntil, now + kTroubleMemoryMs);
    }

    const Place place = v.of == FailureVerdict::Of::SaveFolder ? Outages::kSaveFolder : host;
    bool began = false;
    if (!v.explained && v.of != FailureVerdict::Of::Url &&
        health_.StateOf(place) == Outages::State::Up)
        began = health_.Failed(place, entry, v.fromOneUrl, now, v.conclusive);
    if (began) {
        OutageBegan(place, why, !p.answered);
    } else if (!v.explained) {
        // The URL's own record: an outage explains none of this failure.
        if (v.of == FailureVerdict::Of::Url && facts.hostServes)
            e.failedWhileServed = std::min(e.failedWhileServed + 1, kOwnRefusals);
        if (e.servedAtFailure < 0) e.servedAtFailure = e.servedAtStart;
        e.servedAtLastFailure = p.served;
        e.failed = true;
        if (v.costs) {
            ++e.attempts;
            if (!ofHost) ++e.nonLoad;
            Record(place).charged.emplace_back(entry, ofHost);
        }
    }
    if (GivenUp(host)) {
        GiveUpWithHost(entry);
        return;
    }
    if (e.attempts >= Allowed(entry)) {
        e.status = Status::GivenUp;
        e.givenUpIn = -1;
        WriteActivityLog("Given up after attempt" + formatWholeExport(e.attempts) +
                         " URL=" + e.url);
        return;
    }
    // A URL whose failure an outage explains waits for its end; refusals that the host's load
    // explains while it serves others are no reason to wait longer each time.
    const std::int64_t pause = began || v.explained ? 0
                               : v.shortPause
                                   ? Varied(timings_.firstRetryPauseMs, entry, ++e.pauses)
                                   : Varied(RetryPause(e.attempts + 1), entry, ++e.pauses);
    if (pause <= 0) {
        Hold(entry);
        return;
    }
    e.status = Status::Pausing;
    pauses_.emplace(now + pause, entry);
}

std::int64_t DownloadSchedule::Varied(std::int64_t pause, int entry, int nth) {
    // Between three quarters and five quarters of the pause, at a point that varies from URL to
    // URL and from pause to pause: retries at a fixed rhythm would meet a server that is up and
    // down at that rhythm in its down time every time.
    const double point = std::fmod(entry * kGoldenRatio + nth * kSquareRootOf2, 1.0);
    return static_cast<std::int64_t>(static_cast<double>(pause) * (0.75 + 0.5 * point));
}

std::int64_t DownloadSchedule::RetryPause(int attempt) const {
    if (attempt <= 1) return 0;
    std::int64_t pause = timings_.firstRetryPauseMs;
    for (int n = 2; n < attempt && pause < timings_.maxRetryPauseMs; ++n) pause *= 2;
    return std::min(pause, timings_.maxRetryPauseMs);
}

void DownloadSchedule::Refund(int entry, bool load, Place place) {
    Entry& e = At(entry);
    if (e.attempts > 0) --e.attempts;
    if (!load && e.nonLoad > 0) --e.nonLoad;
    if (e.status == Status::GivenUp && e.givenUpIn < 0 && !GivenUp(e.host)) {
        WriteActivityLog("Goes again, its failed attempts explained by the outage of " +
                         health_.NameOf(place) + ": URL=" + e.url);
        Hold(entry);
    }
}

void DownloadSchedule::Hold(int entry) {
    Entry& e = At(entry);
    e.status = Status::Waiting;
    e.givenUpIn = -1;
    (e.failed || e.stalled ? Record(e.host).failed : Record(e.host).fresh).push_back(entry);
    ++waiting_;
}

void DownloadSchedule::GiveUp(int entry, Place place) {
    Entry& e = At(entry);
    e.status = Status::GivenUp;
    e.givenUpIn = place;
    WriteActivityLog("Given up in the outage of " + health_.NameOf(place) + " URL=" + e.url);
}

void DownloadSchedule::GiveUpWithHost(int entry) {
    const Place host = At(entry).host;
    GiveUp(entry, health_.StateOf(host) == Outages::State::GivenUp ? host : Outages::kSaveFolder);
}

void DownloadSchedule::OutageBegan(Place place, AttemptFailure why, bool neverAnswered) {
    const int failed = health_.InARow(place);
    std::string text = "Outage of " + health_.NameOf(place) + " after " + std::to_string(failed);
    if (place == Outages::kSaveFolder) {
        text += failed == 1 ? " file that could not be saved"
                            : " files in a row that could not be saved";
    } else {
        text += failed == 1 ? " failed attempt (" : " failed attempts in a row (the last: ";
        switch (why) {
            case AttemptFailure::Connection:
                text += "no connection";
                break;
            case AttemptFailure::Silent:
                text += "no answer within its time-out";
                break;
            case AttemptFailure::Stalled:
                text += "its answer stalled";
                break;
            default:
                text += "refused for load";
                break;
        }
        text += neverAnswered ? "; the host never answered)" : ")";
    }
    WriteActivityLog(text + ": its URLs wait while one of them is tried at growing intervals.");
    // The attempts charged since the place's last saved file are explained: each refunded once.
    std::vector<std::pair<int, bool>> explained;
    explained.swap(Record(place).charged);
    for (const auto& [entry, load] : explained) Refund(entry, load, place);
}

void DownloadSchedule::OutageEnded(Place place) {
    // A probe still under way is an attempt like the others now; the URLs given up in the
    // outage go again, each named as it was when it was given up.
    std::vector<int> back;
    for (int entry = 1; entry <= count_; ++entry) {
        Entry& e = At(entry);
        if (e.status == Status::Running && e.probed == place) e.probed = -1;
        if (e.status == Status::GivenUp && e.givenUpIn == place) back.push_back(entry);
    }
    for (const int entry : back) {
        WriteActivityLog("Goes again after the outage of " + health_.NameOf(place) +
                         ": URL=" + At(entry).url);
        Hold(entry);
    }
    std::size_t waiting = 0;
    for (Place h = 1; h < health_.Count(); ++h)
        if (Covers(place, h)) waiting += Record(h).fresh.size() + Record(h).failed.size();
    WriteActivityLog("Outage of " + health_.NameOf(place) + " ended: " + std::to_string(waiting) +
                     " waiting URLs go again.");
}

void DownloadSchedule::GiveUpWaiting(Place place) {
    std::vector<int> gone;
    for (Place h = 1; h < health_.Count(); ++h) {
        if (!Covers(place, h)) continue;
        PlaceRecord& p = Record(h);
        gone.insert(gone.end(), p.fresh.begin(), p.fresh.end());
        gone.insert(gone.end(), p.failed.begin(), p.failed.end());
        waiting_ -= p.fresh.size() + p.failed.size();
        p.fresh.clear();
        p.failed.clear();
    }
    for (auto it = pauses_.begin(); it != pauses_.end();) {
        if (Covers(place, At(it->second).host)) {
            gone.push_back(it->second);
            it = pauses_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(gone.begin(), gone.end());
    for (const int entry : gone) GiveUp(entry, place);
}

std::vector<int> DownloadSchedule::Advance(std::int64_t now) {
    while (!pauses_.empty() && pauses_.begin()->first <= now) {
        const int entry = pauses_.begin()->second;
        pauses_.erase(pauses_.begin());
        if (GivenUp(At(entry).host))
            GiveUpWithHost(entry);
        else
            Hold(entry);
    }
    for (const Place place : health_.Expire(now)) {
        WriteActivityLog(health_.GivenUpReason(place) + ": its remaining URLs are given up.");
        // The rest of the list is given up as it comes up.
        GiveUpWaiting(place);
    }
    for (const int entry : running_) {
        const Entry& e = At(entry);
        if (!Stuck(e, now)) continue;
        PlaceRecord& p = Record(e.host);
        if (!e.answered) p.slow = true;
        p.troubleUntil = std::max(p.troubleUntil, now + kTroubleMemoryMs);
    }
    // Where the attempts in trouble hold every control while a host that answers has a URL that
    // could go (or the list has URLs not yet looked at), the newest of them makes way; where they
    // have waited long and a host not yet tried has a URL, the newest of those that waited long.
    std::vector<int> stop;
    if (TroubleRunning(now) < controls_) return stop;
    const bool forHealthy = HealthyWaits(now) || next_ <= count_;
    if (!forHealthy && !UntriedWaits()) return stop;
    int newest = 0;
    for (const int entry : running_) {
        const Entry& e = At(entry);
        if (e.probed != Outages::kSaveFolder && InTrouble(e, now) &&
            (forHealthy || Stuck(e, now)) && (newest == 0 || e.startedAt >= At(newest).startedAt))
            newest = entry;
    }
    if (newest != 0) stop.push_back(newest);
    return stop;
}

bool DownloadSchedule::UntriedWaits() const {
    for (Place h = 1; h < health_.Count(); ++h) {
        const PlaceRecord& p = Record(h);
        if (!p.tried && health_.StateOf(h) == Outages::State::Up && !p.fresh.empty()) return true;
    }
    return false;
}

void DownloadSchedule::Stopped(int entry) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    Finish(entry);
    WriteActivityLog("Stopped to free a control for another host, to go again later: URL=" + e.url);
    // Behind the URLs that have not failed, and passed over by probes: it held a control long.
    e.stalled = true;
    Hold(entry);
}

std::int64_t DownloadSchedule::WakeAt(std::int64_t now) const {
    std::int64_t at = kNever;
    const auto consider = [&](std::int64_t t) {
        if (t > now) at = std::min(at, t);
    };
    if (!pauses_.empty()) consider(pauses_.begin()->first);
    consider(health_.NextLimit(now));
    for (Place h = 0; h < health_.Count(); ++h) {
        const PlaceRecord& p = Record(h);
        if (Out(h)) consider(std::max(health_.NextProbeAt(h), p.pace.HeldUntil()));
        if (h > 0 && (!p.fresh.empty() || !p.failed.empty())) consider(p.pace.AllowsAt());
    }
    for (const int entry : running_) consider(At(entry).movedAt + timings_.slowAnswerMs);
    return at;
}

bool DownloadSchedule::Done() const {
    return next_ > count_ && waiting_ == 0 && pauses_.empty() && running_.empty();
}

DownloadSchedule::Trouble DownloadSchedule::TroubleNow() const {
    Trouble t;
    for (Place h = 0; h < health_.Count(); ++h)
        if (Out(h)) {
            t.place = health_.NameOf(h);
            t.out = true;
            t.probing = health_.Probes(h) > 0;
            t.nextProbeAt = std::max(health_.NextProbeAt(h), Record(h).pace.HeldUntil());
            return t;
        }
    for (Place h = 1; h < health_.Count(); ++h) {
        const HostPace& pace = Record(h).pace;
        if (health_.StateOf(h) == Outages::State::Up && pace.Lowered()) {
            t.place = health_.NameOf(h);
            t.limit = pace.Limit();
            t.gapMs = pace.GapMs();
            return t;
        }
    }
    return t;
}

void DownloadSchedule::LogPace(Place host, HostPace::Change change) {
    const HostPace& pace = Record(host).pace;
    const std::string name = "Pace of " + health_.NameOf(host);
    switch (change) {
        case HostPace::Change::None:
            return;
        case HostPace::Change::Lowered:
            WriteActivityLog(name + " lowered (it sheds load): " + std::to_string(pace.Limit()) +
                             " transfers at a time, " + std::to_string(pace.GapMs()) +
                             " ms apart.");
            return;
        case HostPace::Change::BackToFull:
            WriteActivityLog(name + " back to full.");
            return;
        case HostPace::Change::Floor:
            WriteActivityLog(name + ": " +
                             Percent(static_cast<int>(std::lround(100 * pace.Floor()))) +
                             " of its answers are refused however slowly it is asked; only "
                             "refusals beyond that lower its pace.");
            return;
        case HostPace::Change::Test:
            WriteActivityLog(name + " back to full for a test: " + Percent(pace.LowShare()) +
                             " of its answers were refusals at the lowered pace.");
            return;
        case HostPace::Change::Random:
            WriteActivityLog(name + " stays full: its refusals (" + Percent(pace.FullShare()) +
                             " at full pace, " + Percent(pace.LowShare()) +
                             " at the lowered pace) do not fall as its pace falls, so its refused "
                             "URLs are retried as their own trouble.");
            return;
    }
}

}  // namespace vel
