// The schedule of a download run.
#include "DownloadSchedule.h"

#include <algorithm>
#include <cmath>

#include "ActivityLog.h"
#include "NumberText.h"

namespace vel {

namespace {

// A URL whose every failure was a refusal for load while its host saved files is given up only
// once that run of refusals is less likely than this by chance.
constexpr double kBadLuck = 1e-6;
// The weight of the prior of a host's share of refusals: a share of one in this many.
constexpr double kPriorAnswers = 20;

bool IsLoad(AttemptFailure why) {
    return why == AttemptFailure::Transient || why == AttemptFailure::Throttled;
}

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
    if (next_ <= count_) return true;
    for (Place h = 1; h < health_.Count(); ++h) {
        const PlaceRecord& p = Record(h);
        if ((!p.fresh.empty() || !p.failed.empty()) && health_.StateOf(h) == Outages::State::Up &&
            now >= p.pace.AllowsAt() && !InTrouble(h, now))
            return true;
    }
    return false;
}

bool DownloadSchedule::RoomForTrouble(std::int64_t now) const {
    return TroubleRunning(now) < controls_ - 1 || !HealthyWaits(now);
}

bool DownloadSchedule::InTrouble(Place host, std::int64_t now) const {
    return Out(host) || Record(host).slow || now < Record(host).troubleUntil ||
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

DownloadSchedule::Step DownloadSchedule::Next(std::int64_t now) {
    const auto start = [this](int entry, Place probed) {
        At(entry).probed = probed;
        return Step{Step::Kind::Start, entry, probed};
    };
    const auto look = [this] { return Step{Step::Kind::Look, next_, -1}; };
    int entry = 0;
    // While the save folder is out, its probe is the only attempt: an entry of a host that may
    // take it (a file it saves ends both outages).
    if (health_.StateOf(Outages::kSaveFolder) != Outages::State::Up) {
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
    for (Place h = 1; h < health_.Count(); ++h)
        if (Out(h) && MayProbe(h, now, room) && TakeProbe(h, entry)) return start(entry, h);
    const auto may = [&](Place h) { return MayStart(h, now, room); };
    if (TakeWaiting(false, may, entry, room)) return start(entry, -1);
    if (next_ <= count_) return look();
    if (TakeWaiting(true, may, entry, room)) return start(entry, -1);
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
    e.savesAtStart = p.saves;
    ++starts_;
    ++p.running;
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
    // Refusals for load while the host saved files since the first of them.
    if (!e.failed || !e.onlyLoad || p.saves <= e.savesAtFailure) return attemptsMax_;
    return AttemptsAgainstBadLuck(attemptsMax_, p.firstRefused, p.firstAnswers);
}

int DownloadSchedule::AttemptsAgainstBadLuck(int attemptsMax, int refused, int answers) {
    // As many attempts as make a run of refusals that long unlikely at the host's share of
    // refused first attempts (with a prior of one in kPriorAnswers).
    const double share = (refused + 1.0) / (answers + kPriorAnswers);
    const int needed = static_cast<int>(std::ceil(std::log(kBadLuck) / std::log(share)));
    return std::max(attemptsMax, std::min(needed, kMaxAttemptsOfBadLuck));
}

void DownloadSchedule::Answered(int entry, std::int64_t now) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    e.answered = true;
    e.movedAt = std::max(e.movedAt, now);
    PlaceRecord& p = Record(e.host);
    p.answered = true;
    p.slow = false;
}

void DownloadSchedule::Progressed(int entry, std::int64_t at) {
    Entry& e = At(entry);
    if (e.status == Status::Running) e.movedAt = std::max(e.movedAt, at);
}

void DownloadSchedule::Finish(int entry) {
    Entry& e = At(entry);
    PlaceRecord& p = Record(e.host);
    if (p.running > 0) --p.running;
    running_.erase(std::find(running_.begin(), running_.end(), entry));
    if (e.probed >= 0) health_.ProbeEnded(e.probed);
}

void DownloadSchedule::Saved(int entry, std::int64_t now) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    Finish(entry);
    e.status = Status::Saved;
    PlaceRecord& p = Record(e.host);
    PlaceRecord& folder = Record(Outages::kSaveFolder);
    if (!e.failed) ++p.firstAnswers;
    p.answered = true;
    p.slow = false;
    ++p.saves;
    p.lastSaveAt = now;
    ++folder.saves;
    p.charged.clear();
    folder.charged.clear();
    for (const Place place : health_.Saved(e.host, now)) OutageEnded(place);
    if (e.paced) LogPace(e.host, p.pace.Saved(e.paceStart));
}

void DownloadSchedule::Failed(int entry, AttemptFailure why, std::int64_t retryAfterMs,
                              std::int64_t now) {
    Entry& e = At(entry);
    if (e.status != Status::Running) return;
    Finish(entry);
    const Place host = e.host;
    PlaceRecord& p = Record(host);
    // A URL that failed before, and whose host has saved files since that failed attempt began,
    // fails on its own: its failures say nothing of the host's health or load.
    const bool own = e.savesAtFailure >= 0 && p.saves > e.savesAtFailure;
    if (e.savesAtFailure < 0) e.savesAtFailure = e.savesAtStart;
    // Nor does a failure while other URLs of the host saved, during the attempt or just before
    // its end: the host was serving.
    const bool savedMeanwhile =
        p.saves > e.savesAtStart || (p.saves > 0 && now - p.lastSaveAt <= kServingMs);
    // The host saves files: it saved one since the URL's last failure (at all, for its first).
    const bool servedSince = p.saves > std::max<long>(e.savesAtLastFailure, 0);
    e.savesAtLastFailure = p.saves;
    const bool load = IsLoad(why);
    const bool up = health_.StateOf(host) == Outages::State::Up;
    bool costs = true;
    if (load) {
        if (!e.failed) {
            ++p.firstAnswers;
            ++p.firstRefused;
        }
        if (retryAfterMs >= 0) {
            const std::int64_t kept = p.pace.Hold(now, retryAfterMs);
            WriteActivityLog(health_.NameOf(host) + " asks for no request within " +
                             std::to_string((retryAfterMs + 999) / 1000) +
                             " s (Retry-After): none goes for " +
                             std::to_string((kept + 999) / 1000) + " s.");
        }
        // Whether slowing helps, the pace finds out; a host that is out is not served.
        if (e.paced) LogPace(host, p.pace.Refused(e.paceStart, up, p.running));
        // A request refused for its timing (429) while the host serves others costs nothing.
        if (why == AttemptFailure::Throttled && servedSince && up) costs = false;
    }
    if (!load) e.onlyLoad = false;
    e.failed = true;
    if (why == AttemptFailure::Stalled || why == AttemptFailure::Silent) {
        e.stalled = true;
        p.troubleUntil = std::max(p.troubleUntil, now + kTroubleMemoryMs);
    }

    const Place place = why == AttemptFailure::Saving ? Outages::kSaveFolder : host;
    const bool connection = why == AttemptFailure::Connection || why == AttemptFailure::Saving;
    // Failures of the kinds that an outage brings (a URL's own, a body broken off say, are not).
    const bool ofOutage =
        connection || load || why == AttemptFailure::Silent || why == AttemptFailure::Stalled;
    if (Out(place)) {
        if (ofOutage) costs = false;  // the outage explains it
    } else if (health_.StateOf(place) == Outages::State::Up) {
        const bool tells = connection || (!own && !savedMeanwhile && ofOutage);
        // A host that never answered, and let an attempt wait its whole time-out, is out.
        const bool conclusive = why == AttemptFailure::Silent && !p.answered;
        if (tells && health_.Failed(place, entry, connection, now, conclusive)) {
            costs = false;
            OutageBegan(place);
        }
    }
    if (costs) {
        ++e.attempts;
        Record(place).charged.push_back(entry);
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
    // Refusals that the host's load explains while it saves other files are no reason to wait
    // longer each time.
    const std::int64_t pause = e.onlyLoad && p.saves > e.savesAtFailure
                                   ? timings_.firstRetryPauseMs
                                   : RetryPause(e.attempts + 1);
    if (pause <= 0) {
        Hold(entry);
        return;
    }
    e.status = Status::Pausing;
    pauses_.emplace(now + pause, entry);
}

std::int64_t DownloadSchedule::RetryPause(int attempt) const {
    if (attempt <= 1) return 0;
    std::int64_t pause = timings_.firstRetryPauseMs;
    for (int n = 2; n < attempt && pause < timings_.maxRetryPauseMs; ++n) pause *= 2;
    return std::min(pause, timings_.maxRetryPauseMs);
}

void DownloadSchedule::Refund(int entry) {
    Entry& e = At(entry);
    if (e.attempts > 0) --e.attempts;
    if (e.status == Status::GivenUp && e.givenUpIn < 0 && !GivenUp(e.host)) Hold(entry);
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

void DownloadSchedule::OutageBegan(Place place) {
    WriteActivityLog("Outage of " + health_.NameOf(place) + " after " +
                     std::to_string(Outages::kFailedInARow) +
                     (place == Outages::kSaveFolder ? " files in a row that could not be saved"
                                                    : " failed attempts in a row") +
                     ": its URLs wait while one of them is tried at growing intervals.");
    // The attempts charged since the place's last saved file are explained: each refunded once.
    std::vector<int> explained;
    explained.swap(Record(place).charged);
    for (const int entry : explained) Refund(entry);
}

void DownloadSchedule::OutageEnded(Place place) {
    // A probe still under way is an attempt like the others now; the URLs given up in the
    // outage go again.
    std::vector<int> back;
    for (int entry = 1; entry <= count_; ++entry) {
        Entry& e = At(entry);
        if (e.status == Status::Running && e.probed == place) e.probed = -1;
        if (e.status == Status::GivenUp && e.givenUpIn == place) back.push_back(entry);
    }
    for (const int entry : back) Hold(entry);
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
    // Where the attempts in trouble hold every control while another host's URL could go, the
    // newest of them makes way.
    std::vector<int> stop;
    if (TroubleRunning(now) < controls_ || !HealthyWaits(now)) return stop;
    int newest = 0;
    for (const int entry : running_) {
        const Entry& e = At(entry);
        if (e.probed != Outages::kSaveFolder && InTrouble(e, now) &&
            (newest == 0 || e.startedAt >= At(newest).startedAt))
            newest = entry;
    }
    if (newest != 0) stop.push_back(newest);
    return stop;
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
