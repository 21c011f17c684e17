// The health of a run's hosts on a simulated clock: which failures begin an outage, probes whose
// pauses vary so that no rhythm of a server meets them all in its down time, and the limits after
// which a host is given up (and a saved file that brings it back).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Outages.h"

namespace vel {
namespace {

TEST(OutagesTest, FailuresInARowBeginAnOutageAsTheirKindSays) {
    const struct {
        const char* name;
        std::vector<int> entries;  // the failing entries, in turn
        bool connection;
        bool conclusive;
        bool out;
    } cases[] = {
        {"three refused connections of one URL", {1, 1, 1}, true, false, true},
        {"two refused connections", {1, 2}, true, false, false},
        {"three busy answers of one URL", {1, 1, 1}, false, false, false},
        {"three busy answers of two URLs", {1, 2, 1}, false, false, true},
        {"one conclusive failure", {1}, false, true, true},
    };
    for (const auto& c : cases) {
        Outages health("the save folder", Outages::Timings{});
        const Outages::Place host = health.Add("http://h:80");
        bool began = false;
        for (const int entry : c.entries)
            began = health.Failed(host, entry, c.connection, 0, c.conclusive) || began;
        EXPECT_EQ(began, c.out) << c.name;
        EXPECT_EQ(health.StateOf(host) == Outages::State::Out, c.out) << c.name;
    }
    // A saved file between the failures starts their count afresh.
    Outages health("the save folder", Outages::Timings{});
    const Outages::Place host = health.Add("http://h:80");
    health.Failed(host, 1, true, 0);
    health.Failed(host, 1, true, 0);
    health.Saved(host, 0);
    EXPECT_FALSE(health.Failed(host, 1, true, 0));
}

// The probes of an outage go at growing, varied intervals up to 8 s: the first within a second,
// the last ones farther apart than the first ones, none more than 8 s after the one before, and
// the pauses between them vary.
TEST(OutagesTest, ProbesGoAtGrowingVariedIntervalsUpTo8Seconds) {
    Outages health("the save folder", Outages::Timings{});
    const Outages::Place host = health.Add("http://h:80");
    for (int entry = 1; entry <= 3; ++entry) health.Failed(host, entry, true, 0);
    std::vector<std::int64_t> pauses;
    std::int64_t last = 0;
    for (int probe = 1; probe <= 14; ++probe) {
        const std::int64_t due = health.NextProbeAt(host);
        EXPECT_FALSE(health.ProbeDue(host, due - 1)) << probe;
        ASSERT_TRUE(health.ProbeDue(host, due)) << probe;
        pauses.push_back(due - last);
        last = due;
        health.ProbeStarted(host, due);
        health.ProbeEnded(host);
    }
    EXPECT_LE(pauses.front(), 1000);
    EXPECT_LE(*std::max_element(pauses.begin(), pauses.end()), 8000);
    EXPECT_GT(pauses[10] + pauses[11] + pauses[12] + pauses[13],
              pauses[0] + pauses[1] + pauses[2] + pauses[3]);
    std::sort(pauses.begin() + 4, pauses.end());
    EXPECT_EQ(std::unique(pauses.begin() + 4, pauses.end()), pauses.end()) << "pauses repeat";
    // A probe that goes late (held by a Retry-After) begins the next slot when it goes.
    health.ProbeStarted(host, last + 30000);
    EXPECT_GE(health.NextProbeAt(host), last + 30000);
    EXPECT_LT(health.NextProbeAt(host), last + 34000);
}

// A server up and down at a rhythm of its own, whatever its period (half a second to 20 s), its
// share of down time (a half or three quarters) and the moment of the outage's begin, meets a
// probe in its up time before the outage's limit.
TEST(OutagesTest, NoRhythmOfAServerMeetsEveryProbeInItsDownTime) {
    std::int64_t worst = 0;
    std::int64_t sum = 0;
    int rhythms = 0;
    for (std::int64_t period = 500; period <= 20000; period += 250)
        for (const int downPercent : {50, 75})
            for (int phase = 0; phase < 8; ++phase) {
                const std::int64_t down = period * downPercent / 100;
                // The outage begins in a down time, a share of it in.
                const std::int64_t begin = period * phase / 8 * downPercent / 100;
                const auto up = [&](std::int64_t t) { return (begin + t) % period >= down; };
                Outages health("the save folder", Outages::Timings{});
                const Outages::Place host = health.Add("http://h:80");
                for (int entry = 1; entry <= 3; ++entry) health.Failed(host, entry, true, 0);
                std::int64_t met = -1;
                for (std::int64_t t = health.NextProbeAt(host); health.ProbeDue(host, t);
                     t = health.NextProbeAt(host)) {
                    if (up(t)) {
                        met = t;
                        break;
                    }
                    health.ProbeStarted(host, t);
                    health.ProbeEnded(host);
                }
                ASSERT_GE(met, 0) << period << " " << downPercent << " " << phase;
                worst = std::max(worst, met);
                sum += met;
                ++rhythms;
            }
    // Before the outage's limit of 2 minutes, and most of them at once.
    EXPECT_LE(worst, 90000);
    EXPECT_LE(sum / rhythms, 8000);
}

TEST(OutagesTest, AHostIsGivenUpAtItsLimitsOnceItsProbesEndAndComesBackWithAFile) {
    Outages::Timings timings;
    timings.runOutageLimitMs = 150000;
    Outages health("the save folder", timings);
    const Outages::Place host = health.Add("http://h:80");
    const auto out = [&](std::int64_t at) {
        for (int entry = 1; entry <= 3; ++entry) health.Failed(host, entry, true, at);
        ASSERT_EQ(health.StateOf(host), Outages::State::Out);
    };
    out(0);
    EXPECT_EQ(health.NextLimit(0), 120000);
    EXPECT_TRUE(health.Expire(119999).empty());
    // A probe under way holds the giving up until it ends.
    health.ProbeStarted(host, 119000);
    EXPECT_TRUE(health.Expire(120000).empty());
    EXPECT_FALSE(health.ProbeDue(host, 120000));
    health.ProbeEnded(host);
    EXPECT_EQ(health.Expire(121000), std::vector<Outages::Place>{host});
    EXPECT_EQ(health.GivenUpReason(host), "Outage of http://h:80 lasted 120 s with no file saved");
    // A file that an attempt under way saves brings it back.
    EXPECT_EQ(health.Saved(host, 125000), std::vector<Outages::Place>{host});
    EXPECT_EQ(health.StateOf(host), Outages::State::Up);
    // The run's outages have lasted 121 s: the next one ends at the run's limit of 150 s.
    out(200000);
    EXPECT_EQ(health.NextLimit(200000), 229000);
    EXPECT_EQ(health.Expire(229000), std::vector<Outages::Place>{host});
    EXPECT_EQ(health.GivenUpReason(host), "Outages of http://h:80 lasted 150 s in this run");
}

}  // namespace
}  // namespace vel
