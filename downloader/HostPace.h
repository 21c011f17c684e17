// The pace at which a download run asks one host: how many attempts it may have under way and
// the interval between its requests. A host that refuses requests for its load (429, or 502, 503
// or 504, while it serves) is slowed, not held; and slowing lasts only while it helps: where the
// share of refused answers does not fall as the pace falls, the refusals are the answers' own
// trouble, and the host goes back to its full pace.
//
// Slowing. A refusal of an attempt that started after the last slowing halves the attempts the
// host may have under way (down to one) and makes the interval between its requests firstGapMs,
// or a quarter longer, or twice as long for lowerings in a row with nothing saved between (at most
// maxGapMs); after a refusal the next request goes one interval after the last request that was
// answered, so that a rate limit that counts only the requests it takes is met near its rate.
// Each saved file shrinks the interval by a thirty-second (a millisecond at least, none below
// 10 ms) and every twice as many files as it may have under way give it one more, until it is
// back at its full pace. A Retry-After (at most retryAfterCapMs) holds every request to the host.
//
// Whether it helps. Once kJudgedAnswers answers of attempts started at the lowered pace (or a
// minute's answers, five at least, at a pace so low) hold at least two refusals, the pace goes back
// to full for a test of up to kJudgedAnswers answers (fewer where its first ones are refused far
// more). Where the share refused at full pace is not clearly above (by 35 points) the share at
// the lowered pace, the refusals are random: the host stays at its full pace and refusals no
// longer slow it (its refused URLs retry as trouble of their own), until kJudgedAnswers answers in
// a row at full pace hold far more refusals than that share (35 points more). Otherwise the
// lowered pace comes back; for a minute, and as many lowered answers as before the test (twice as
// many where two tests in a row found it so), a judgement whose lowered pace refuses less than 35
// % of its answers keeps it, and a higher share, or an older test, goes to a new test.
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
    static constexpr int kJudgedAnswers = 20;

    // How an attempt started: what its answer tells of the pace.
    struct Start {
        std::uint64_t seq = 0;  // the number of the start among the run's starts
        std::int64_t at = 0;    // on the door's clock
        bool lowered = false;   // the pace was lowered (not a test at full pace)
    };

    enum class Change {
        None,
        Lowered,     // by a refusal, or again after a test at full pace
        BackToFull,  // its saved files brought it back
        Test,        // back at full pace for a test
        Random,      // its refusals are random: it stays at full pace
    };

    HostPace(int controls, const Timings& timings);

    // The attempts it may have under way, and the interval between its requests.
    int Limit() const { return limit_; }
    std::int64_t GapMs() const { return gap_; }
    bool Lowered() const { return limit_ < controls_ || gap_ > 0; }
    // Whether its refusals were found random, and their share then.
    bool Random() const { return mode_ == Mode::Random; }
    double RandomShare() const { return randomShare_; }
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
    // The attempt saved its file.
    Change Saved(const Start& start);
    // The attempt was refused for the host's load; `serving`: the host is not out and the URL
    // fails not on its own, so the refusal tells of its load; `underWay`: its attempts still
    // under way.
    Change Refused(const Start& start, bool serving, int underWay);
    // An answer asked for no request within `ms`: every request waits until then (at most the
    // cap). Returns the wait kept.
    std::int64_t Hold(std::int64_t now, std::int64_t ms);

private:
    enum class Mode { Pace, Test, Random };

    // Counts an answer for the judgement; returns a change of the mode.
    Change Judge(const Start& start, bool refused);
    // The refusals are random: `full`, the share refused at full pace, is not clearly above the
    // share at the lowered pace.
    Change Random(double full);
    // Lowers the pace for a refused attempt; false when a refusal of an attempt under way with
    // it lowered it already.
    bool Lower(std::uint64_t seq);
    void Full();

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
    // The judgement.
    Mode mode_ = Mode::Pace;
    int lowAnswers_ = 0;
    int lowRefused_ = 0;
    int testAnswers_ = 0;
    int testRefused_ = 0;
    bool helped_ = false;             // the last test found that slowing helps
    int testAfter_ = kJudgedAnswers;  // answers at the lowered pace from one test to the next
    int sinceTest_ = 0;
    std::int64_t windowFrom_ = 0;  // the start of the first answer of the lowered ones counted
    std::int64_t testAt_ = 0;      // the start of the last test
    int testLimit_ = 0;            // the lowered pace before the test
    std::int64_t testGap_ = 0;
    double randomShare_ = 0;
    int lowShare_ = 0;
    int fullShare_ = 0;
    std::deque<bool> recent_;  // refused or not, the last answers at full pace (random mode)
};

}  // namespace vel
