// The pace of one host of a download run.
#include "HostPace.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// An interval between requests below this is none.
constexpr std::int64_t kMinGapMs = 10;
// Slowing helps where the share refused at full pace is at least this much above the share at
// the lowered pace; random refusals come back where the share at full pace rises at least
// kRiseOverRandom above theirs. Both lie far beyond what chance gives over kJudgedAnswers.
constexpr double kHelps = 0.35;
constexpr double kRiseOverRandom = 0.35;
// A test at full pace ends early once its first kEarlyAnswers answers are refused this much more
// than at the lowered pace.
constexpr int kEarlyAnswers = 10;
constexpr double kHelpsEarly = 0.55;
// The longest that answers at the lowered pace are gathered for a judgement (but five at least),
// and twice it the longest that a test at full pace tells.
constexpr std::int64_t kJudgedMs = 60000;
// Lowerings with nothing saved between them at the most.
constexpr int kLoweredInARow = 3;

int Percent(int part, int whole) {
    return whole > 0 ? static_cast<int>(std::lround(100.0 * part / whole)) : 0;
}

}  // namespace

HostPace::HostPace(int controls, const Timings& timings)
    : controls_(std::max(controls, 1)), timings_(timings), limit_(controls_) {}

HostPace::Start HostPace::Started(std::uint64_t seq, std::int64_t now) {
    lastSeq_ = seq;
    nextStartAt_ = std::max(nextStartAt_, now + gap_);
    return {seq, now, mode_ == Mode::Pace && Lowered()};
}

std::int64_t HostPace::Hold(std::int64_t now, std::int64_t ms) {
    const std::int64_t kept = std::min(std::max<std::int64_t>(ms, 0), timings_.retryAfterCapMs);
    notBefore_ = std::max(notBefore_, now + kept);
    return kept;
}

HostPace::Change HostPace::Saved(const Start& start) {
    lastAnsweredStart_ = start.at;
    loweredInARow_ = 0;
    const Change judged = Judge(start, false);
    if (judged != Change::None || mode_ != Mode::Pace || !Lowered()) return judged;
    // At least a millisecond a file: a thirty-second of a short interval is nothing, and the
    // host would never be back at its full pace.
    gap_ -= std::max<std::int64_t>(gap_ / 32, 1);
    if (gap_ < kMinGapMs) gap_ = 0;
    if (++savesSinceChange_ >= 2 * limit_ && limit_ < controls_) {
        ++limit_;
        savesSinceChange_ = 0;
    }
    if (Lowered()) return Change::None;
    Full();
    return Change::BackToFull;
}

HostPace::Change HostPace::Refused(const Start& start, bool serving, int underWay) {
    if (!serving) return Change::None;
    Change change = Judge(start, true);
    if (mode_ != Mode::Pace) return change;
    if (Lower(start.seq)) change = Change::Lowered;
    // The next request goes one interval after the last one that was taken, or after this one
    // when the refusal came later than that.
    if (underWay == 0) {
        std::int64_t next = lastAnsweredStart_ >= 0 ? lastAnsweredStart_ + gap_ : -1;
        if (next <= start.at) next = start.at + gap_;
        nextStartAt_ = next;
    }
    return change;
}

HostPace::Change HostPace::Judge(const Start& start, bool refused) {
    switch (mode_) {
        case Mode::Pace: {
            if (!start.lowered) return Change::None;
            if (lowAnswers_ == 0) windowFrom_ = start.at;
            ++lowAnswers_;
            lowRefused_ += refused ? 1 : 0;
            ++sinceTest_;
            // kJudgedAnswers answers, or fewer of a pace so low that they take a minute.
            if (lowAnswers_ < kJudgedAnswers &&
                (lowAnswers_ < kJudgedAnswers / 4 || start.at - windowFrom_ < kJudgedMs))
                return Change::None;
            const double low = static_cast<double>(lowRefused_) / lowAnswers_;
            lowShare_ = Percent(lowRefused_, lowAnswers_);
            // A test at full pace that found slowing helps tells for a while (the host may change
            // its ways), and only of a lowered pace that few of its answers refuse.
            const bool helps = helped_ && sinceTest_ < testAfter_ &&
                               start.at - testAt_ < kJudgedMs && low < kHelps;
            if (lowRefused_ < 2 || helps) {
                // Slowing helps, or too little was refused to tell. A doubt goes to a test.
                lowAnswers_ = lowRefused_ = 0;
                return Change::None;
            }
            testAt_ = start.at;
            testLimit_ = limit_;
            testGap_ = gap_;
            limit_ = controls_;
            gap_ = 0;
            nextStartAt_ = 0;
            testAnswers_ = testRefused_ = 0;
            mode_ = Mode::Test;
            return Change::Test;
        }
        case Mode::Test: {
            if (start.lowered) {
                // Started before the test: still of the lowered pace.
                ++lowAnswers_;
                lowRefused_ += refused ? 1 : 0;
                return Change::None;
            }
            ++testAnswers_;
            testRefused_ += refused ? 1 : 0;
            const double low = static_cast<double>(lowRefused_) / lowAnswers_;
            const double test = static_cast<double>(testRefused_) / testAnswers_;
            // A test whose first answers are refused far more than at the lowered pace ends
            // early: each of its answers is a request beyond the host's rate.
            if (testRefused_ >= std::ceil((low + kHelps) * kJudgedAnswers) ||
                (testAnswers_ >= kEarlyAnswers && test >= low + kHelpsEarly)) {
                // A second test in a row that finds slowing helps lets the next one wait longer.
                if (helped_) testAfter_ *= 2;
                helped_ = true;
                fullShare_ = Percent(testRefused_, testAnswers_);
                lowShare_ = Percent(lowRefused_, lowAnswers_);
                limit_ = testLimit_;
                gap_ = testGap_;
                savesSinceChange_ = 0;
                loweredInARow_ = 0;
                loweredAfter_ = lastSeq_;
                mode_ = Mode::Pace;
                lowAnswers_ = lowRefused_ = 0;
                sinceTest_ = 0;
                return Change::Lowered;
            }
            if (testAnswers_ < kJudgedAnswers) return Change::None;
            return Random(test);
        }
        case Mode::Random: {
            recent_.push_back(refused);
            if (recent_.size() > static_cast<std::size_t>(kJudgedAnswers)) recent_.pop_front();
            if (recent_.size() < static_cast<std::size_t>(kJudgedAnswers)) return Change::None;
            const auto count = std::count(recent_.begin(), recent_.end(), true);
            if (count < std::ceil((randomShare_ + kRiseOverRandom) * kJudgedAnswers))
                return Change::None;
            // Far more refusals than chance gives: the host sheds load after all.
            mode_ = Mode::Pace;
            helped_ = false;
            testAfter_ = kJudgedAnswers;
            lowAnswers_ = lowRefused_ = 0;
            recent_.clear();
            return Change::None;
        }
    }
    return Change::None;
}

HostPace::Change HostPace::Random(double full) {
    const double low = static_cast<double>(lowRefused_) / lowAnswers_;
    fullShare_ = static_cast<int>(std::lround(100 * full));
    lowShare_ = Percent(lowRefused_, lowAnswers_);
    randomShare_ = (full + low) / 2;
    helped_ = false;
    recent_.clear();
    mode_ = Mode::Random;
    Full();
    return Change::Random;
}

bool HostPace::Lower(std::uint64_t seq) {
    // One lowering for the attempts that were under way together: they met the same load. And
    // no more than kLoweredInARow with nothing saved between them: a pace that brings nothing
    // through is lowered again only once something came through at it.
    if (seq <= loweredAfter_ || loweredInARow_ >= kLoweredInARow) return false;
    loweredAfter_ = lastSeq_;
    limit_ = std::max(1, limit_ / 2);
    // Lowerings in a row, with nothing taken between them, double the interval: the host's rate
    // may be far below the run's.
    ++loweredInARow_;
    gap_ = gap_ == 0            ? timings_.firstGapMs
           : loweredInARow_ > 1 ? std::min(gap_ * 2, timings_.maxGapMs)
                                : std::min(gap_ + gap_ / 4, timings_.maxGapMs);
    savesSinceChange_ = 0;
    return true;
}

void HostPace::Full() {
    limit_ = controls_;
    gap_ = 0;
    savesSinceChange_ = 0;
    lowAnswers_ = lowRefused_ = 0;
}

}  // namespace vel
