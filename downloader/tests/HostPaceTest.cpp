// The pace of one host on a simulated clock: requests go as the pace lets them, each answered
// 10 ms later by a server that limits its rate or refuses a random share whatever the pace. The
// pace meets a rate limit near its rate, goes back to full where refusals are random or load was
// shed for a moment, and keeps its word on Retry-After and on how far it lowers itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>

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
};

// Saves `files` files through the pace from a server that refuses a request started at `at` when
// `refuses(at)` says so. Gives up with a failure after kDriveSteps steps of the loop per file or
// kDriveBoundMs of its clock.
constexpr int kDriveSteps = 1000;
constexpr std::int64_t kDriveBoundMs = 3600000;
Drive DriveTo(HostPace& pace, int files, const std::function<bool(std::int64_t)>& refuses) {
    Drive d;
    std::multimap<std::int64_t, HostPace::Start> running;  // by the time of their answer
    std::uint64_t seq = 0;
    std::int64_t now = 0;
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
            } else {
                ++saved;
                change = pace.Saved(start);
                d.endedAt = now;
            }
            d.random += change == HostPace::Change::Random ? 1 : 0;
        }
    }
    return d;
}

using testing::RandomShare;
using testing::RateLimit;

TEST(HostPaceTest, ARateLimitIsMetNearItsRate) {
    for (const double rate : {1.0, 5.0, 20.0}) {
        SCOPED_TRACE(rate);
        HostPace pace(kControls, HostPace::Timings{});
        const Drive d = DriveTo(pace, 200, RateLimit(rate));
        // The ideal is 200 / rate seconds; the pace stays below the limit by about a tenth.
        EXPECT_LE(d.endedAt, static_cast<std::int64_t>(1.2 * 200 * 1000 / rate));
        EXPECT_LE(d.refused, 100);
        EXPECT_EQ(d.random, 0);
        EXPECT_TRUE(pace.Lowered());
    }
}

TEST(HostPaceTest, RandomRefusalsLeaveTheHostAtItsFullPace) {
    for (const double share : {0.1, 0.2, 0.5}) {
        SCOPED_TRACE(share);
        HostPace pace(kControls, HostPace::Timings{});
        const Drive d = DriveTo(pace, 400, RandomShare(share, 7));
        EXPECT_EQ(d.random, 1);
        EXPECT_TRUE(pace.Random());
        EXPECT_FALSE(pace.Lowered());
        EXPECT_NEAR(pace.RandomShare(), share, 0.15);
        // At full pace, 400 files and their retries take 400 / 5 * 10 ms and a little more;
        // lowered for good they would take minutes.
        EXPECT_LE(d.endedAt, 20000);
    }
}

TEST(HostPaceTest, LoadShedForAMomentLetsThePaceComeBackToFull) {
    HostPace pace(kControls, HostPace::Timings{});
    const Drive d = DriveTo(pace, 400, [](std::int64_t at) { return at >= 200 && at < 400; });
    EXPECT_GT(d.refused, 0);
    EXPECT_FALSE(pace.Lowered());
    EXPECT_EQ(pace.Limit(), kControls);
}

TEST(HostPaceTest, OneLoweringForTheAttemptsUnderWayTogetherAndFewInARow) {
    HostPace pace(kControls, HostPace::Timings{});
    std::vector<HostPace::Start> batch;
    for (std::uint64_t seq = 1; seq <= 5; ++seq) batch.push_back(pace.Started(seq, 0));
    int lowered = 0;
    for (std::size_t i = 0; i < batch.size(); ++i)
        lowered += pace.Refused(batch[i], true, static_cast<int>(batch.size() - i - 1)) ==
                   HostPace::Change::Lowered;
    EXPECT_EQ(lowered, 1);
    EXPECT_EQ(pace.Limit(), 2);
    EXPECT_EQ(pace.GapMs(), 100);
    // Refused one at a time with nothing saved: the interval doubles, three times in a row at
    // the most, until something comes through.
    std::uint64_t seq = 5;
    std::int64_t now = 0;
    std::vector<std::int64_t> gaps;
    for (int i = 0; i < 5; ++i) {
        now = std::max(now + kAnswerMs, pace.AllowsAt());
        pace.Refused(pace.Started(++seq, now), true, 0);
        gaps.push_back(pace.GapMs());
    }
    EXPECT_EQ(gaps, (std::vector<std::int64_t>{200, 400, 400, 400, 400}));
    now = std::max(now + kAnswerMs, pace.AllowsAt());
    pace.Saved(pace.Started(++seq, now));
    now = std::max(now + kAnswerMs, pace.AllowsAt());
    pace.Refused(pace.Started(++seq, now), true, 0);
    EXPECT_EQ(pace.GapMs(), 485);  // a thirty-second less for the file, then a quarter more
    // A refusal that does not tell of the load (the host is out, or the URL fails on its own)
    // leaves the pace.
    EXPECT_EQ(pace.Refused(pace.Started(++seq, now), false, 0), HostPace::Change::None);
    EXPECT_EQ(pace.GapMs(), 485);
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
