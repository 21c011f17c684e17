// The pace of one host of a download run.
#include "HostPace.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// An interval between requests below this is none.
constexpr std::int64_t kMinGapMs = 10;
// Lowerings with nothing saved between them at the most: a pace that brings nothing through is
// lowered again only once something came through at it.
constexpr int kLoweredInARow = 3;
// The longest that answers are gathered for a judgement (but kFewestJudged at least), and the
// least that a verdict that slowing helps keeps the lowered pace.
constexpr std::int64_t kJudgedMs = 60000;
constexpr int kFewestJudged = 5;
// The most lowered answers that a verdict covers: a host may change its ways.
constexpr int kMaxTestAfter = 8 * HostPace::kJudgedAnswers;
// Slowing helps where the share refused at full pace is above the share at the lowered pace by
// at least kHelpsBy and by kHelpsZ standard errors of the difference (a random share gives that
// about once in forty tests); a test whose first kEarlyAnswers answers are refused above that by
// kEarlyZ ends early: each of its answers is a request beyond the host's rate.
constexpr double kHelpsBy = 0.15;
constexpr double kHelpsZ = 2.0;
constexpr int kEarlyAnswers = 10;
constexpr double kEarlyZ = 3.0;
// The floor is the share refused of the last kFloorAnswers requests that went farther from the
// one before than the two closest files saved lately (no rate limit that took those refuses
// them), counted with kFloorPrior more that were not refused, and at most kMaxFloor. It is known
// once kFloorKnownAnswers were counted; until then a share of kUnknownFloor is taken for it.
constexpr std::size_t kFloorAnswers = 40;
constexpr double kFloorPrior = 1;
constexpr double kMaxFloor = 0.75;
constexpr std::size_t kFloorKnownAnswers = 10;
constexpr double kUnknownFloor = 0.3;
// The starts of the last kSavedStartsKept files saved: their two closest tell how far apart the
// host's limit takes requests.
constexpr std::size_t kSavedStartsKept = 20;
// Fewer than this tell little: a lowering toward them goes a quarter longer, not twice as long.
constexpr std::size_t kFewSavedStarts = 5;
// Where slowing helps and the floor is not known, it is tested: kJudgedAnswers answers (or those
// of kFloorMs, kLeastFloorAnswers at least) at kFloorTestSlowing times the interval of the two
// closest files saved (no rate limit that took those refuses these), but at most
// kLongestFloorGapMs apart (a rate limit of one request in more than that is rare).
constexpr std::int64_t kFloorMs = 6000;
constexpr int kLeastFloorAnswers = 8;
constexpr std::int64_t kFloorTestSlowing = 2;
constexpr std::int64_t kLongestFloorGapMs = 2000;
// A floor this high, tested where no two files saved told how far apart the limit takes
// requests, is tested again twice as far apart (up to kLongestFloorGapMs) before it is taken: the
// slow pace may be beyond a limit lower still. Where slowing did not help, only a share of
// kMaxFloor or more is tested again.
constexpr double kDoubtedFloor = 0.4;
// A floor test after a full pace that refused this share or more (as one far beyond a limit does)
// says that the refusals are random only after kJudgedAnswers answers.
constexpr double kNearlyAll = 0.9;
// A verdict keeps the lowered pace while its share stays within this of the floor.
constexpr double kNearFloor = 0.3;
// The excess of refusals over the floor: each answer counts against the floor and this slack, so
// that refusals at the floor sum to nothing; a refusal lowers the pace once the excess reaches
// kExcess (more than one refusal beyond the floor). While the floor is a guess the pace grows back
// only while the excess is below kGrowBelow. The excess never goes above kMaxExcess.
constexpr double kSlack = 0.2;
constexpr double kExcess = 1.5;
constexpr double kGrowBelow = 0.5;
constexpr double kMaxExcess = 4;
// A lowering after kSavesBeforeLimit files came through at the lowered pace since the one before
// tells where the limit lies: near that interval the pace grows by a thirty-second a file; far
// above it files in a row add up (kLongestStreak at the most), so that a pace far below the host's
// rate comes back in seconds.
constexpr int kSavesBeforeLimit = 3;
constexpr int kLongestStreak = 8;
// A lowering to just above the interval of the two closest files saved holds the pace there for
// kHeldFiles files before it tries nearer. A refusal beyond the floor at an interval no shorter
// than theirs is taken for chance, kKeptInARow times before the hold ends: more of them, a limit
// that lets bursts through, lengthen the interval by a quarter.
constexpr int kHeldFiles = 10;
constexpr int kKeptInARow = 3;
// Random refusals come back to load shedding where kJudgedAnswers answers in a row at full pace
// hold more refusals than their share by kRiseZ standard errors, and by kLeastRise at least.
constexpr double kRiseZ = 3.0;
constexpr double kLeastRise = 2.0;

int Percent(int part, int whole) {
    return whole > 0 ? static_cast<int>(std::lround(100.0 * part / whole)) : 0;
}

}  // namespace

HostPace::HostPace(int controls, const Timings& timings)
    : controls_(std::max(controls, 1)), timings_(timings), limit_(controls_) {}

bool HostPace::SlowingHelps(double full, int fullAnswers, double low, int lowAnswers, double z) {
    if (fullAnswers <= 0 || lowAnswers <= 0 || full - low < kHelpsBy) return false;
    const double pooled = (full * fullAnswers + low * lowAnswers) / (fullAnswers + lowAnswers);
    const double error = std::sqrt(pooled * (1 - pooled) * (1.0 / fullAnswers + 1.0 / lowAnswers));
    return error <= 0 || (full - low) / error >= z;
}

HostPace::Start HostPace::Started(std::uint64_t seq, std::int64_t now) {
    lastSeq_ = seq;
    nextStartAt_ = std::max(nextStartAt_, now + gap_);
    Start start{seq, now, Phase::Full, false};
    if (mode_ == Mode::Test) start.phase = Phase::Test;
    if (mode_ == Mode::Floor) start.phase = Phase::Floor;
    if (mode_ == Mode::Pace && Lowered()) {
        start.phase = Phase::Lowered;
        // A rate limit that took two requests this far apart takes any that go farther apart
        // from the one before.
        const std::int64_t shortest = ShortestSavedGap();
        start.belowLimit = shortest > 0 && lastStartAt_ >= 0 &&
                           now - lastStartAt_ >= shortest + std::max(shortest / 20, kMinGapMs);
    }
    lastStartAt_ = now;
    return start;
}

std::int64_t HostPace::Hold(std::int64_t now, std::int64_t ms) {
    const std::int64_t kept = std::min(std::max<std::int64_t>(ms, 0), timings_.retryAfterCapMs);
    notBefore_ = std::max(notBefore_, now + kept);
    return kept;
}

double HostPace::FloorOrGuess() const {
    return floorKnown_ ? floor_ : kUnknownFloor;
}

bool HostPace::BeyondFloor(bool refused) {
    const double floor = FloorOrGuess();
    excess_ = std::clamp(excess_ + (refused ? 1.0 : 0.0) - (floor + kSlack), 0.0, kMaxExcess);
    // Until a file came through at a lowered pace, every refusal lowers it.
    return refused && (!savedLowered_ || floor <= 0 || excess_ >= kExcess);
}

void HostPace::CountFloor(const Start& start, bool refused) {
    if (start.belowLimit && mode_ == Mode::Pace) CountFloor(refused);
}

void HostPace::CountFloor(bool refused) {
    belowLimit_.push_back(refused);
    if (belowLimit_.size() > kFloorAnswers) belowLimit_.pop_front();
    const double count =
        static_cast<double>(std::count(belowLimit_.begin(), belowLimit_.end(), true));
    floor_ = std::min(count / (static_cast<double>(belowLimit_.size()) + kFloorPrior), kMaxFloor);
    floorKnown_ = floorKnown_ || belowLimit_.size() >= kFloorKnownAnswers;
}

HostPace::Change HostPace::Saved(const Start& start) {
    lastAnsweredStart_ = start.at;
    // Files of the floor test came through as far apart as the test asked them: they tell nothing
    // of how close the limit takes them.
    if (start.phase != Phase::Floor) {
        savedStarts_.insert(std::upper_bound(savedStarts_.begin(), savedStarts_.end(), start.at),
                            start.at);
        if (savedStarts_.size() > kSavedStartsKept) savedStarts_.pop_front();
    }
    loweredInARow_ = 0;
    savedLowered_ = savedLowered_ || start.phase == Phase::Lowered;
    if (start.phase == Phase::Lowered)
        savesSinceLowering_ = std::min(savesSinceLowering_ + 1, kSavesBeforeLimit);
    CountFloor(start, false);
    const Change judged = Judge(start, false);
    if (judged != Change::None || mode_ != Mode::Pace) return judged;
    BeyondFloor(false);
    // While the floor is a guess, the pace grows back only while refusals stay below it.
    if (!Lowered() || (!floorKnown_ && excess_ >= kGrowBelow)) return Change::None;
    // A thirty-second of the interval for a file, more for files in a row far from where the
    // last refusal beyond the floor came, and a millisecond at least (a thirty-second of a short
    // interval is nothing, and the host would never be back at its full pace).
    // After a lowering the pace holds for kHeldFiles files before it tries nearer the limit.
    if (held_ < kHeldFiles) {
        if (++held_ == kHeldFiles) keptInARow_ = 0;
    } else {
        // Far above the last limit found, files in a row add up.
        streak_ = gap_ > limitGap_ + limitGap_ / 4 ? std::min(streak_ + 1, kLongestStreak) : 1;
        gap_ -= std::max<std::int64_t>(gap_ * streak_ / 32, 1);
    }
    if (gap_ < kMinGapMs) gap_ = 0;
    if (++savesSinceChange_ >= 2 * limit_ && limit_ < controls_) {
        ++limit_;
        savesSinceChange_ = 0;
    }
    if (Lowered()) return Change::None;
    SetPace(controls_, 0);
    // Back at its full pace the host starts afresh: the next refusals lower the pace until a file
    // comes through again.
    savedLowered_ = false;
    return Change::BackToFull;
}

HostPace::Change HostPace::Refused(const Start& start, bool serving, int underWay) {
    if (!serving) return Change::None;
    CountFloor(start, true);
    Change change = Judge(start, true);
    // Closer than the closest files saved lately, where the pace tries whether the limit lets it
    // nearer, it takes a refusal more beyond a floor to go back: one of a host that refuses at
    // random now and then tells little there.
    if (mode_ == Mode::Pace && BeyondFloor(true) &&
        (gap_ == 0 || gap_ >= ShortestSavedGap() || FloorOrGuess() <= 0 ||
         excess_ >= kExcess + 1 - FloorOrGuess() - kSlack)) {
        streak_ = 0;
        if (Lower(start.seq)) change = Change::Lowered;
    }
    // The next request goes one interval after the last one that was taken, or after this one
    // when the refusal came later than that.
    if (mode_ != Mode::Random && underWay == 0) {
        std::int64_t next = lastAnsweredStart_ >= 0 ? lastAnsweredStart_ + gap_ : -1;
        if (next <= start.at) next = start.at + gap_;
        nextStartAt_ = next;
    }
    return change;
}

HostPace::Change HostPace::Judge(const Start& start, bool refused) {
    switch (mode_) {
        case Mode::Pace:
            if (start.phase != Phase::Lowered) return Change::None;
            if (answers_ == 0) windowFrom_ = start.at;
            ++answers_;
            refused_ += refused ? 1 : 0;
            sinceTest_ = std::min(sinceTest_ + 1, kMaxTestAfter);
            return JudgeLowered(start);
        case Mode::Test:
            if (start.phase == Phase::Lowered) {
                // Started before the test: still of the lowered pace.
                ++lowAnswers_;
                lowRefused_ += refused ? 1 : 0;
                return Change::None;
            }
            if (start.phase != Phase::Test) return Change::None;
            ++answers_;
            refused_ += refused ? 1 : 0;
            return JudgeTest(start.at);
        case Mode::Floor:
            if (start.phase != Phase::Floor) return Change::None;
            if (answers_ == 0) windowFrom_ = start.at;
            ++answers_;
            refused_ += refused ? 1 : 0;
            return JudgeFloor(start);
        case Mode::Random:
            return start.phase == Phase::Full ? JudgeRandom(refused) : Change::None;
    }
    return Change::None;
}

HostPace::Change HostPace::JudgeLowered(const Start& start) {
    // kJudgedAnswers answers, or fewer of a pace so low that they take a minute; the first
    // judgement comes after kEarlyAnswers, before refusals that may be random have driven the pace
    // far down.
    const int judged = floorKnown_ ? kJudgedAnswers : kEarlyAnswers;
    if (answers_ < judged && (answers_ < kFewestJudged || start.at - windowFrom_ < kJudgedMs))
        return Change::None;
    const double low = static_cast<double>(refused_) / answers_;
    lowShare_ = Percent(refused_, answers_);
    // A verdict that slowing helps tells for a while (the host may change its ways), and only of
    // a lowered pace whose share stays near the floor.
    const bool helps = helped_ && (sinceTest_ < testAfter_ || start.at - testAt_ < kJudgedMs) &&
                       low < floor_ + kNearFloor;
    if (refused_ - floor_ * answers_ < 2 || helps) {
        // Slowing helps, or too little was refused beyond the floor to tell.
        answers_ = refused_ = 0;
        return Change::None;
    }
    lowAnswers_ = answers_;
    lowRefused_ = refused_;
    testAt_ = start.at;
    testLimit_ = limit_;
    testGap_ = gap_;
    SetPace(controls_, 0);
    nextStartAt_ = 0;
    mode_ = Mode::Test;
    return Change::Test;
}

HostPace::Change HostPace::JudgeTest(std::int64_t at) {
    const double low = static_cast<double>(lowRefused_) / lowAnswers_;
    const double full = static_cast<double>(refused_) / answers_;
    const bool judged = answers_ >= kJudgedAnswers;
    // The share below the limit tells too: a lowered pace that came too near the limit refuses
    // nearly as much as the full one, and slowing still helps.
    const bool floorKnown = floorKnown_ && !belowLimit_.empty();
    const auto helpsAgainst = [&](double share, int answers) {
        return (judged && SlowingHelps(full, answers_, share, answers, kHelpsZ)) ||
               (answers_ >= kEarlyAnswers && SlowingHelps(full, answers_, share, answers, kEarlyZ));
    };
    const bool helps = helpsAgainst(low, lowAnswers_) ||
                       (floorKnown && helpsAgainst(floor_, static_cast<int>(belowLimit_.size())));
    if (!helps && !judged) return Change::None;
    fullShare_ = Percent(refused_, answers_);
    lowShare_ = Percent(lowRefused_, lowAnswers_);
    testAnswers_ = answers_;
    testRefused_ = refused_;
    if (!helps && floorKnown) return RandomFound(refused_ + lowRefused_, answers_ + lowAnswers_);
    // Slowing helps, or a pace so far beyond the limit that it refuses nearly as much as the full
    // one cannot tell: the floor tells, tested where it is not known.
    if (floorKnown) {
        Helped();
    } else {
        // Twice as far apart as the closest files that came through lately (no rate limit that
        // took those refuses these), or as the lowered pace where none did.
        const std::int64_t shortest = ShortestSavedGap();
        SetPace(testLimit_,
                std::clamp((shortest > 0 ? shortest : testGap_) * kFloorTestSlowing,
                           timings_.firstGapMs, std::min(kLongestFloorGapMs, timings_.maxGapMs)));
        mode_ = Mode::Floor;
        // Without a saved interval to go by, the slow pace may itself go beyond the limit.
        floorInDoubt_ = shortest <= 0;
        floorAnswers_ = floorRefused_ = 0;
    }
    loweredInARow_ = 0;
    loweredAfter_ = lastSeq_;
    nextStartAt_ = std::max(lastAnsweredStart_, at) + gap_;
    return Change::Lowered;
}

HostPace::Change HostPace::JudgeFloor(const Start& start) {
    if (answers_ < kJudgedAnswers &&
        (answers_ < kLeastFloorAnswers || start.at - windowFrom_ < kFloorMs))
        return Change::None;
    const double share = static_cast<double>(refused_) / answers_;
    const bool helps = SlowingHelps(static_cast<double>(testRefused_) / testAnswers_, testAnswers_,
                                    share, answers_, kHelpsZ);
    // A verdict that the refusals are random keeps the host at its full pace for long: after a
    // full pace that refused nearly everything, which a limit far below it does, it waits for a
    // whole window of answers.
    const bool random =
        !helps && (answers_ >= kJudgedAnswers || testRefused_ < kNearlyAll * testAnswers_);
    // Slowed again, a pace that refuses as much as the slow one before: that one was above the
    // limit already, and both tell the floor, or that the refusals are random.
    if (floorAnswers_ > 0 && !SlowingHelps(static_cast<double>(floorRefused_) / floorAnswers_,
                                           floorAnswers_, share, answers_, kHelpsZ)) {
        if (helps) return FloorFound(floorRefused_ + refused_, floorAnswers_ + answers_);
        if (!random) return Change::None;
        return RandomFound(testRefused_ + floorRefused_ + refused_,
                           testAnswers_ + floorAnswers_ + answers_);
    }
    // A slow pace that still refuses this much, where no files saved told how far apart the limit
    // takes requests, may be beyond a limit lower still: slower again, judged against this one.
    // So is one that refuses nearly everything, as the full pace does.
    const std::int64_t slowest = std::min(kLongestFloorGapMs, timings_.maxGapMs);
    if (floorInDoubt_ && share >= (helps ? kDoubtedFloor : kMaxFloor) && gap_ < slowest) {
        floorAnswers_ = answers_;
        floorRefused_ = refused_;
        SetPace(limit_, std::min(gap_ * kFloorTestSlowing, slowest));
        return Change::None;
    }
    // A slow pace that refuses as much as the full one: slowing does not help.
    if (random) return RandomFound(testRefused_ + refused_, testAnswers_ + answers_);
    if (!helps) return Change::None;
    return FloorFound(refused_, answers_);
}

HostPace::Change HostPace::FloorFound(int refused, int answers) {
    // What the slow pace refused is the floor.
    held_ = kHeldFiles;
    belowLimit_.clear();
    for (int n = 0; n < answers; ++n) CountFloor(n < refused);
    floorKnown_ = true;
    loweredAfter_ = lastSeq_;
    Helped();
    return Change::Floor;
}

void HostPace::Helped() {
    // The verdict covers twice as many lowered answers where the test before found it so too.
    testAfter_ = helped_ ? std::min(2 * testAfter_, kMaxTestAfter) : kJudgedAnswers;
    helped_ = true;
    sinceTest_ = 0;
    SetPace(testLimit_, testGap_);
    mode_ = Mode::Pace;
}

HostPace::Change HostPace::RandomFound(int refused, int answers) {
    // The refusals do not fall as the pace falls: they are random, at their share.
    floor_ = std::min(static_cast<double>(refused) / answers, kMaxFloor);
    floorKnown_ = true;
    helped_ = false;
    testAfter_ = 0;
    recent_.clear();
    belowLimit_.clear();
    SetPace(controls_, 0);
    mode_ = Mode::Random;
    return Change::Random;
}

HostPace::Change HostPace::JudgeRandom(bool refused) {
    recent_.push_back(refused);
    if (recent_.size() > static_cast<std::size_t>(kJudgedAnswers)) recent_.pop_front();
    if (recent_.size() < static_cast<std::size_t>(kJudgedAnswers)) return Change::None;
    const double count = static_cast<double>(std::count(recent_.begin(), recent_.end(), true));
    const double expected = floor_ * kJudgedAnswers;
    const double rise = std::max(kLeastRise, kRiseZ * std::sqrt(expected * (1 - floor_)));
    if (count < std::min(expected + rise, static_cast<double>(kJudgedAnswers))) return Change::None;
    // Far more refusals than chance gives: the host sheds load after all; its random share is
    // its floor until the pace finds it anew.
    mode_ = Mode::Pace;
    excess_ = 0;
    answers_ = refused_ = 0;
    recent_.clear();
    return Change::None;
}

std::int64_t HostPace::ShortestSavedGap() const {
    std::int64_t shortest = 0;
    for (std::size_t i = 1; i < savedStarts_.size(); ++i) {
        const std::int64_t gap = savedStarts_[i] - savedStarts_[i - 1];
        if (shortest == 0 || gap < shortest) shortest = gap;
    }
    return shortest;
}

bool HostPace::Lower(std::uint64_t seq) {
    // One lowering for the attempts that were under way together: they met the same load.
    if (seq <= loweredAfter_ || loweredInARow_ >= kLoweredInARow) return false;
    loweredAfter_ = lastSeq_;
    // Where files came through at longer intervals before, the limit lies near this one; a
    // lowering on the way down from far beyond the limit tells nothing of where it lies.
    const bool limitFound = savesSinceLowering_ >= kSavesBeforeLimit && gap_ > 0;
    savesSinceLowering_ = 0;
    ++loweredInARow_;
    // A rate limit takes requests as far apart as the closest two that came through lately: the
    // interval goes just above that. Where it is there already (a refusal beyond the floor by
    // chance, or a limit that lets bursts through), it stays, unless the last lowering is recent:
    // then a quarter longer, or twice as long for lowerings in a row with nothing taken between
    // where no floor is known (the host's rate may be far below the run's).
    const std::int64_t shortest = ShortestSavedGap();
    const std::int64_t above = shortest + std::max<std::int64_t>(shortest / 10, kMinGapMs);
    std::int64_t gap;
    bool nearLimit = false;  // the interval is just above the limit: it holds there a while
    int heldBefore = -1;     // the hold that goes on, where it does
    if (gap_ == 0) {
        // The files that came through at full pace tell nothing of a limit that refuses now.
        savedStarts_.clear();
        gap = timings_.firstGapMs;
    } else if (shortest > gap_) {
        // A few files saved far apart tell little of how close the limit takes them.
        gap = std::min(above, savedStarts_.size() < kFewSavedStarts ? gap_ + gap_ / 4 : 2 * gap_);
        nearLimit = true;
        if (limitFound) limitGap_ = gap_;
    } else if (shortest > 0 && (keptInARow_ < kKeptInARow || loweredInARow_ <= 1)) {
        // Taken for chance: the pace holds where it is, and its hold goes on as it was.
        ++keptInARow_;
        gap = gap_;
        heldBefore = held_;
    } else {
        keptInARow_ = 0;
        // Nor do those that came through before a limit that refuses at longer intervals.
        savedStarts_.clear();
        if (limitFound) limitGap_ = gap_;
        gap = loweredInARow_ > 1 && !floorKnown_ ? gap_ * 2 : gap_ + gap_ / 4;
    }
    const int answers = answers_;
    const int refused = refused_;
    SetPace(std::max(1, limit_ / 2), std::min(gap, timings_.maxGapMs));
    held_ = heldBefore >= 0 ? heldBefore : nearLimit ? 0 : kHeldFiles;
    // The lowered answers still count for the judgement.
    answers_ = answers;
    refused_ = refused;
    return true;
}

void HostPace::SetPace(int limit, std::int64_t gap) {
    limit_ = limit;
    gap_ = gap;
    savesSinceChange_ = 0;
    excess_ = 0;
    streak_ = 0;
    answers_ = refused_ = 0;
}

}  // namespace vel
