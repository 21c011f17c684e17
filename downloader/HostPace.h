// The pace at which a download run asks one host: how many attempts it may have under way and
// the interval between its requests. A host that refuses requests for its load (429, or 408, 500,
// 502, 503 or 504, while it serves) is slowed, not held; slowing lasts only while it helps.
//
// The rule, in short:
// - Slowing. A refusal beyond the host's floor halves the attempts it may have under way (down to
//   one) and sets the interval between its requests: just above that of the two closest files
//   saved lately (a rate limit took those, and takes any farther apart), holding there for a few
//   files; or, where no file tells, firstGapMs, a quarter longer, or twice as long for lowerings in
//   a row with nothing saved between. One lowering serves the attempts under way together; after
//   a refusal the next request goes one interval after the last one that was answered.
// - Growing back. Each saved file shortens the interval by a thirty-second (more for files in a
//   row far above the limit found) and every twice as many files as it may have under way give it
//   one more, until it is back at its full pace, where it starts afresh.
// - The floor. Some refusals no slowing removes (a bad backend behind the limiter, say): their
//   share is the floor, measured on the requests that went farther apart than the two closest
//   files saved. Only refusals beyond it lower the pace: an excess of refusals over the floor is
//   summed over the answers, and a refusal lowers the pace once it is more than one refusal (one
//   more where the pace tries nearer than those two files: a random refusal there tells little).
// - Whether it helps. Once the answers at the lowered pace hold refusals beyond the floor, the
//   pace goes back to full for a test. Where the share refused at full pace is clearly above the
//   share at the lowered pace (or the floor), slowing helps: the lowered pace comes back (after a
//   test of the floor at a slow pace, where it is not known, slower again where no saved files
//   told that pace was above the limit and it still refused much), for a minute at least and while
//   its share stays near the floor. Otherwise the refusals are random: the host keeps its full pace
//   (its refused URLs retry as trouble of their own) until far more are refused than their share.
// - A Retry-After (at most retryAfterCapMs) holds every request to the host.
// Every counter and interval is bounded: the intervals by maxGapMs, the counts of answers by the
// windows they are judged in.
#pragma once

#include <cstdint>
#include <deque>

namespace vel {

class HostPace {
public:
    struct Timings {
        std::int64_t firstGapMs = 100;
        std::int64_t maxGapMs = 8000;
        std::int64_t retryAfterCapMs = 30000;
    };
    // The answers a judgement of the pace counts.
    static constexpr int kJudgedAnswers = 20;

    // The pace at which an attempt started.
    enum class Phase { Full, Lowered, Test, Floor };
    // How an attempt started: what its answer tells of the pace.
    struct Start {
        std::uint64_t seq = 0;  // the number of the start among the run's starts
        std::int64_t at = 0;    // on the door's clock
        Phase phase = Phase::Full;
        // It went farther from the request before than two requests that both came through
        // lately: no rate limit that takes those refuses it, so its answer tells the floor.
        bool belowLimit = false;
    };

    enum class Change {
        None,
        Lowered,     // by a refusal, or again after a test at full pace
        BackToFull,  // its saved files brought it back
        Test,        // back at full pace for a test
        Floor,       // the test of its floor is over
        Random,      // its refusals are random: it stays at full pace
    };

    HostPace(int controls, const Timings& timings);

    // The attempts it may have under way, and the interval between its requests.
    int Limit() const { return limit_; }
    std::int64_t GapMs() const { return gap_; }
    bool Lowered() const { return limit_ < controls_ || gap_ > 0; }
    // Whether its refusals were found random.
    bool Random() const { return mode_ == Mode::Random; }
    // The share of its answers that are refused whatever its pace, as far as it is known (0 when
    // it is not).
    double Floor() const { return floor_; }
    // The share of refused answers that the last judgement saw at the lowered pace and at full
    // pace, in percent (for the log).
    int LowShare() const { return lowShare_; }
    int FullShare() const { return fullShare_; }
    // The time from which the next request may go: an interval after the last one, and the end
    // of a Retry-After.
    std::int64_t AllowsAt() const { return nextStartAt_ > notBefore_ ? nextStartAt_ : notBefore_; }
    std::int64_t HeldUntil() const { return notBefore_; }

    // A request goes (no probe): how it started, to be handed back with its answer.
    Start Started(std::uint64_t seq, std::int64_t now);
    // The attempt was answered and not refused.
    Change Saved(const Start& start);
    // The attempt was refused for the host's load; `serving`: the host is not out and the URL
    // fails not on its own, so the refusal tells of its load; `underWay`: its attempts still
    // under way.
    Change Refused(const Start& start, bool serving, int underWay);
    // An answer asked for no request within `ms`: every request waits until then (at most the
    // cap). Returns the wait kept.
    std::int64_t Hold(std::int64_t now, std::int64_t ms);

    // Whether the share `full` of `fullAnswers` refused at full pace is clearly above the share
    // `low` of `lowAnswers` at the lowered pace: by a margin, and by `z` standard errors of the
    // difference.
    static bool SlowingHelps(double full, int fullAnswers, double low, int lowAnswers, double z);

private:
    enum class Mode { Pace, Test, Floor, Random };

    // Counts an answer for the judgement; returns a change of the mode.
    Change Judge(const Start& start, bool refused);
    Change JudgeLowered(const Start& start);
    Change JudgeTest(std::int64_t at);
    Change JudgeFloor(const Start& start);
    Change JudgeRandom(bool refused);
    // The refusals are random, `refused` of `answers`: the host goes back to its full pace.
    Change RandomFound(int refused, int answers);
    Change FloorFound(int refused, int answers);
    // Slowing helps: the lowered pace before the test comes back, for as long as the verdict
    // covers.
    void Helped();
    // The share of refusals that a refusal must go beyond to lower the pace.
    double FloorOrGuess() const;
    // Sums the excess of refusals over the floor; true when a refusal goes beyond it.
    bool BeyondFloor(bool refused);
    // Counts the answer of a request that went below the limit for the floor.
    void CountFloor(const Start& start, bool refused);
    void CountFloor(bool refused);
    // Lowers the pace for a refused attempt; false when a refusal of an attempt under way with
    // it lowered it already, or it was lowered kLoweredInARow times with nothing saved.
    bool Lower(std::uint64_t seq);
    // The shortest interval between the starts of two files saved lately, 0 where none.
    std::int64_t ShortestSavedGap() const;
    // Sets the pace, and forgets the answers counted at the one before.
    void SetPace(int limit, std::int64_t gap);

    int controls_;
    Timings timings_;
    int limit_;
    std::int64_t gap_ = 0;
    std::int64_t nextStartAt_ = 0;
    std::int64_t notBefore_ = 0;
    std::int64_t lastAnsweredStart_ = -1;  // the start of the last attempt that saved, -1 none
    std::uint64_t lastSeq_ = 0;            // its latest start
    std::uint64_t loweredAfter_ = 0;  // the attempts started up to this one met the last lowering
    int loweredInARow_ = 0;           // lowerings since the last saved file
    int savesSinceChange_ = 0;
    int streak_ = 0;  // files since the last refusal beyond the floor (bounded)
    // The interval at which it was last refused beyond the floor after files came through at
    // longer ones: where the limit lies.
    std::int64_t limitGap_ = 0;
    int held_ = 0;        // files since the last lowering, while the pace holds (bounded)
    int keptInARow_ = 0;  // lowerings that kept the interval since the last hold ended (bounded)
    // The starts of the last files saved, in order (bounded), and the last start.
    std::deque<std::int64_t> savedStarts_;
    std::int64_t lastStartAt_ = -1;
    int savesSinceLowering_ = 0;   // files at a lowered pace since the last lowering (bounded)
    double floor_ = 0;             // the share no slowing removes
    bool floorKnown_ = false;      // enough answers below the limit were counted
    std::deque<bool> belowLimit_;  // refused or not, the last answers below the limit
    double excess_ = 0;            // refusals beyond the floor, summed (bounded)
    // The judgement.
    Mode mode_ = Mode::Pace;
    int answers_ = 0;  // counted in the window of the mode: lowered answers, or of its test
    int refused_ = 0;
    int lowAnswers_ = 0;  // the lowered window that a test at full pace is judged against
    int lowRefused_ = 0;
    int testAnswers_ = 0;  // the last test at full pace
    int testRefused_ = 0;
    bool savedLowered_ = false;    // a file came through at a lowered pace
    std::int64_t windowFrom_ = 0;  // the start of the first answer counted in the window
    bool helped_ = false;          // the last test found that slowing helps
    bool floorInDoubt_ = false;    // the floor test's pace may go beyond the limit
    int floorAnswers_ = 0;         // the floor test before it went slower
    int floorRefused_ = 0;
    int testAfter_ = 0;        // lowered answers that its verdict covers at least
    int sinceTest_ = 0;        // lowered answers since that test (bounded)
    std::int64_t testAt_ = 0;  // the start of the last test
    int testLimit_ = 0;        // the lowered pace before the test
    std::int64_t testGap_ = 0;
    int lowShare_ = 0;
    int fullShare_ = 0;
    std::deque<bool> recent_;  // refused or not, the last answers at full pace (random mode)
};

}  // namespace vel
