// The pace of one host on a simulated clock: requests go as the pace lets them, each answered
// 10 ms later by a server that limits its rate or refuses a random share whatever the pace. The
// pace meets a rate limit near its rate, goes back to full where refusals are random or load was
// shed for a moment, and keeps its word on Retry-After and on how far it lowers itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "HostPace.h"
#include "SimNetwork.h"

namespace vel {
namespace {

constexpr int kControls = 5;
constexpr std::int64_t kAnswerMs = 10;

struct Drive {
    std::int64_t endedAt = 0;  // when the last file was saved
    int refused = 0;
    int random = 0;  // the verdicts that its refusals are random
    // The files saved from the last refusal until the pace was back at full, -1 where it was not.
    int filesToFull = -1;
};

// Saves `files` files through the pace from a server that refuses a request started at `at` when
// `refuses(at)` says so. Gives up with a failure after kDriveSteps steps of the loop per file or
// kDriveBoundMs of its clock.
constexpr int kDriveSteps = 1000;
constexpr std::int64_t kDriveBoundMs = 3 * 3600000;
Drive DriveTo(HostPace& pace, int files, const std::function<bool(std::int64_t)>& refuses) {
    Drive d;
    std::multimap<std::int64_t, HostPace::Start> running;  // by the time of their answer
    std::uint64_t seq = 0;
    std::int64_t now = 0;
    int sinceRefused = 0;
    for (int saved = 0, steps = 0; saved < files; ++steps) {
        if (steps > kDriveSteps * files || now > kDriveBoundMs) {
            ADD_FAILURE() << saved << " of " << files << " files saved after " << steps
                          << " steps and " << now << " ms";
            break;
        }
        while (static_cast<int>(running.size()) < pace.Limit() && now >= pace.AllowsAt())
            running.emplace(now + kAnswerMs, pace.Started(++seq, now));
        std::int64_t next = running.empty() ? pace.AllowsAt() : running.begin()->first;
        if (static_cast<int>(running.size()) < pace.Limit())
            next = std::min(next, std::max(pace.AllowsAt(), now + 1));
        now = std::max(now, next);
        while (!running.empty() && running.begin()->first <= now) {
            const HostPace::Start start = running.begin()->second;
            running.erase(running.begin());
            HostPace::Change change;
            if (refuses(start.at)) {
                ++d.refused;
                change = pace.Refused(start, true, static_cast<int>(running.size()));
                sinceRefused = 0;
                d.filesToFull = -1;
            } else {
                ++saved;
                change = pace.Saved(start);
                d.endedAt = now;
                ++sinceRefused;
                if (change == HostPace::Change::BackToFull) d.filesToFull = sinceRefused;
            }
            d.random += change == HostPace::Change::Random ? 1 : 0;
        }
    }
    return d;
}

using testing::RandomShare;
using testing::RateLimit;

// A rate limit that refuses what comes too soon, before a backend that refuses a random share of
// what it takes.
std::function<bool(std::int64_t)> LimitedWithRandom(double rate, double share, unsigned seed) {
    return [limit = RateLimit(rate), random = RandomShare(share, seed)](std::int64_t at) {
        return limit(at) || random(at);
    };
}

// A rate limit, with a random share on top or not, is met near its rate less that share, and the
// refusals stay near what the share and finding the limit cost; a random share alone leaves the
// host at its full pace.
TEST(HostPaceTest, ARateLimitIsMetNearItsRateWhateverTheRandomShareOnTop) {
    for (const double rate : {1.0, 5.0, 20.0})
        for (const double share : {0.0, 0.2, 0.5}) {
            SCOPED_TRACE(std::to_string(rate) + " a second, " + std::to_string(share));
            HostPace pace(kControls, HostPace::Timings{});
            const int files = 200;
            const Drive d = DriveTo(pace, files, LimitedWithRandom(rate, share, 11));
            // As the schedule promises: 1.5 times the ideal and the time to find the limit, 2.5
            // times where more than 40 % are refused at random.
            const double ideal = files * 1000 / (rate * (1 - share));
            EXPECT_LE(d.endedAt,
                      static_cast<std::int64_t>((share > 0.4 ? 2.5 : 1.5) * ideal) + 20000);
            // The random share's refusals, and a few a file at most for finding the limit and
            // testing the full pace now and then.
            EXPECT_LE(d.refused, static_cast<int>(files * share / (1 - share)) + 2 * files);
            EXPECT_EQ(d.random, 0);
        }
    // Whatever the seed of the random share: a test that finds slowing helpful by chance now and
    // then leaves the pace lowered for a while, never for long.
    for (const double share : {0.1, 0.3, 0.6}) {
        int full = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::to_string(share) + ", seed " + std::to_string(seed));
            HostPace pace(kControls, HostPace::Timings{});
            const Drive d = DriveTo(pace, 400, RandomShare(share, seed));
            full += pace.Random() || !pace.Lowered() ? 1 : 0;
            EXPECT_NEAR(pace.Floor(), share, 0.2);
            // At full pace, 400 files and their retries take 400 / 5 * 10 ms and a little more,
            // with the tests that find the share random; lowered for good they would take minutes.
            EXPECT_LE(d.endedAt, 40000);
        }
        EXPECT_GE(full, 15) << share;
    }
}

// Slowing helps where the share refused at full pace is above the share at the lowered pace by a
// margin and by `z` standard errors of the difference: a difference below the margin tells
// nothing, however many answers show it.
TEST(HostPaceTest, SlowingHelpsWhereTheShareFallsByAMarginAndBeyondChance) {
    const struct {
        double full;
        int fullAnswers;
        double low;
        int lowAnswers;
        bool helps;
    } cases[] = {
        {0.5, 1000, 0.4, 1000, false},  // beyond chance, within the margin
        {0.5, 1000, 0.3, 1000, true},
        {0.5, 20, 0.2, 20, false},  // beyond the margin, 1.99 standard errors
        {0.6, 20, 0.2, 20, true},   // 2.58 standard errors
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostPace::SlowingHelps(c.full, c.fullAnswers, c.low, c.lowAnswers, 2), c.helps)
            << c.full << " of " << c.fullAnswers << " against " << c.low << " of " << c.lowAnswers;
}

TEST(HostPaceTest, LoadShedForAMomentLetsThePaceComeBackToFull) {
    HostPace pace(kControls, HostPace::Timings{});
    const Drive d = DriveTo(pace, 400, [](std::int64_t at) { return at >= 200 && at < 400; });
    EXPECT_GT(d.refused, 0);
    EXPECT_FALSE(pace.Lowered());
    EXPECT_EQ(pace.Limit(), kControls);
    // A refusal of the attempts under way together lowers the pace once: every two files for each
    // attempt it may have under way give it one more, and its interval shortens with each file,
    // so that some twenty files bring it back to full.
    HostPace once(kControls, HostPace::Timings{});
    const Drive lone = DriveTo(once, 400, [](std::int64_t at) { return at == 200; });
    EXPECT_GE(lone.filesToFull, 1);
    EXPECT_LE(lone.filesToFull, 25);
}

// Two hours of a limit of two requests a second on the simulated clock: every counter and interval
// of the pace stays bounded, and the refusals a minute do not grow as the run goes on.
TEST(HostPaceTest, TwoHoursAtARateLimitRefuseNoMoreLateThanEarly) {
    HostPace pace(kControls, HostPace::Timings{});
    std::map<std::int64_t, int> refusedIn;  // by the minute of the request
    const auto limit = RateLimit(2);
    DriveTo(pace, 2 * 7200, [&](std::int64_t at) {
        const bool refused = limit(at);
        refusedIn[at / 60000] += refused ? 1 : 0;
        EXPECT_GE(pace.Limit(), 1);
        EXPECT_LE(pace.Limit(), kControls);
        EXPECT_LE(pace.GapMs(), HostPace::Timings{}.maxGapMs);
        return refused;
    });
    ASSERT_GE(refusedIn.size(), 100u);
    const auto average = [&](std::int64_t from, std::int64_t to) {
        int sum = 0;
        for (std::int64_t m = from; m < to; ++m) sum += refusedIn[m];
        return static_cast<double>(sum) / static_cast<double>(to - from);
    };
    const auto minutes = static_cast<std::int64_t>(refusedIn.size());
    EXPECT_LE(average(minutes - 30, minutes), 1.5 * average(10, 40) + 2);
}

TEST(HostPaceTest, OneLoweringForTheAttemptsUnderWayTogether) {
    HostPace pace(kControls, HostPace::Timings{});
    std::vector<HostPace::Start> batch;
    for (std::uint64_t seq = 1; seq <= 5; ++seq) batch.push_back(pace.Started(seq, 0));
    int lowered = 0;
    for (std::size_t i = 0; i < batch.size(); ++i)
        lowered += pace.Refused(batch[i], true, static_cast<int>(batch.size() - i - 1)) ==
                   HostPace::Change::Lowered;
    EXPECT_EQ(lowered, 1);
    EXPECT_EQ(pace.Limit(), 2);
    // A refusal that does not tell of the load (the host is out, or the URL fails on its own)
    // leaves the pace.
    const std::int64_t gap = pace.GapMs();
    EXPECT_EQ(pace.Refused(pace.Started(6, 1000), false, 0), HostPace::Change::None);
    EXPECT_EQ(pace.GapMs(), gap);
}

TEST(HostPaceTest, ARetryAfterHoldsEveryRequestUpToTheCap) {
    const struct {
        std::int64_t askedMs;
        std::int64_t keptMs;
    } cases[] = {{0, 0}, {5000, 5000}, {30000, 30000}, {3600000, 30000}, {-1000, 0}};
    for (const auto& c : cases) {
        HostPace pace(kControls, HostPace::Timings{});
        EXPECT_EQ(pace.Hold(1000, c.askedMs), c.keptMs) << c.askedMs;
        EXPECT_EQ(pace.AllowsAt(), 1000 + c.keptMs) << c.askedMs;
        // A shorter pause later does not shorten it.
        pace.Hold(1500, 0);
        EXPECT_EQ(pace.HeldUntil(), std::max<std::int64_t>(1000 + c.keptMs, 1500)) << c.askedMs;
    }
}

}  // namespace
}  // namespace vel
