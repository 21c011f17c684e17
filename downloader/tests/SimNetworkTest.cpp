// The simulated network that the schedule's tests run on, on the scripted door's clock: the
// jitter of its times stays within its bounds, spreads over them, follows its seed alone, and
// is nothing at all when switched off; a server sees a request when it arrives, in the order of
// arrival, and never one aborted on its way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "SimNetwork.h"

namespace vel {
namespace {

using testing::SimAnswer;
using testing::SimJitter;
using testing::SimNetwork;
using testing::SimRequest;
using testing::SimServed;

// Takes a transfer's events and notes when its head came.
struct Client : TransferClient {
    std::int64_t headAt = -1;
    bool TakeTransferBody(const char*, std::size_t) override { return true; }
    void TransferHeadArrived(int) override { headAt = door().MonotonicMs(); }
    void TransferEnded(const TransferOutcome&) override {}
};

class SimNetworkTest : public testing::PlatformFixture {
protected:
    // A request of URL n of host h.
    static TransferRequest Of(int n) {
        TransferRequest request;
        request.url = SimNetwork::Url("h", n);
        return request;
    }
    // Makes `count` requests of host h, one every `everyMs`, answered by a page after `headMs`,
    // and runs the network until every one has ended: what became of them, and the times at
    // which the server saw them.
    std::vector<SimServed> Run(SimNetwork& net, int count, std::int64_t everyMs,
                               std::int64_t headMs, std::vector<std::int64_t>* seen = nullptr) {
        net.AddHost("h", [=](const SimRequest& r) {
            if (seen) seen->push_back(r.at);
            SimAnswer a;
            a.headAfterMs = headMs;
            return a;
        });
        std::vector<Client> clients(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            net.Start(Of(i + 1), clients[static_cast<std::size_t>(i)]);
            door_.AdvanceMs(everyMs);
        }
        door_.AdvanceMs(1000);
        EXPECT_EQ(door_.PendingTimers(), 0u);
        return net.Requests();
    }
};

TEST_F(SimNetworkTest, JitterStaysWithinItsBoundsAndSpreadsOverThem) {
    const struct {
        SimJitter jitter;
        std::int64_t headMs;
    } cases[] = {
        {testing::kNoJitter, 10},
        {testing::kNoJitter, 0},
        {{5, 20}, 10},
        {{0, 20}, 10},
        {{5, 0}, 0},
        {{50, 200}, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("reach " + std::to_string(c.jitter.reachMs) + ", head " +
                     std::to_string(c.jitter.headMs) + ", answer " + std::to_string(c.headMs));
        SimNetwork net(SimNetwork::kSeed, c.jitter);
        const std::vector<SimServed> served = Run(net, 400, 7, c.headMs);
        ASSERT_EQ(served.size(), 400u);
        std::int64_t reachLeast = INT64_MAX, reachMost = -1, headLeast = INT64_MAX, headMost = -1;
        for (const SimServed& s : served) {
            ASSERT_TRUE(s.whole);
            reachLeast = std::min(reachLeast, s.reachedAt - s.at);
            reachMost = std::max(reachMost, s.reachedAt - s.at);
            // A page comes whole with its head.
            headLeast = std::min(headLeast, s.endedAt - s.reachedAt - c.headMs);
            headMost = std::max(headMost, s.endedAt - s.reachedAt - c.headMs);
        }
        // Each bound is met or nearly so among 400 draws, and never passed.
        EXPECT_EQ(reachLeast, 0);
        EXPECT_EQ(headLeast, 0);
        EXPECT_LE(reachMost, c.jitter.reachMs);
        EXPECT_GE(reachMost, c.jitter.reachMs * 9 / 10);
        EXPECT_LE(headMost, c.jitter.headMs);
        EXPECT_GE(headMost, c.jitter.headMs * 9 / 10);
    }
}

TEST_F(SimNetworkTest, TheSameSeedGivesTheSameTimesAndAnotherSeedOthers) {
    const auto times = [&](unsigned seed) {
        SimNetwork net(seed);
        std::vector<std::int64_t> t;
        for (const SimServed& s : Run(net, 50, 3, 10)) {
            t.push_back(s.reachedAt - s.at);
            t.push_back(s.endedAt - s.at);
        }
        return t;
    };
    const std::vector<std::int64_t> first = times(SimNetwork::kSeed);
    EXPECT_EQ(times(SimNetwork::kSeed), first);
    EXPECT_NE(times(SimNetwork::kSeed + 1), first);
}

// The server's behaviour is asked as each request arrives, with the time of its arrival: in the
// order of arrival, which the jitter may make another than the order in which they were made.
TEST_F(SimNetworkTest, AServerSeesEachRequestWhenItArrives) {
    SimNetwork net(SimNetwork::kSeed, {20, 0});
    std::vector<std::int64_t> seen;
    const std::vector<SimServed> served = Run(net, 100, 1, 10, &seen);
    std::vector<std::int64_t> arrivals;
    for (const SimServed& s : served) arrivals.push_back(s.reachedAt);
    std::sort(arrivals.begin(), arrivals.end());
    EXPECT_EQ(seen, arrivals);
    EXPECT_FALSE(std::is_sorted(served.begin(), served.end(), [](auto& a, auto& b) {
        return a.reachedAt < b.reachedAt;
    })) << "no request overtook another";
}

TEST_F(SimNetworkTest, ARequestAbortedOnItsWayNeverReachesTheServer) {
    SimNetwork net(SimNetwork::kSeed, {20, 0});
    int seen = 0;
    net.AddHost("h", [&](const SimRequest&) {
        ++seen;
        return SimAnswer{};
    });
    Client client;
    net.Abort(net.Start(Of(1), client));
    door_.AdvanceMs(1000);
    EXPECT_EQ(seen, 0);
    ASSERT_EQ(net.Requests().size(), 1u);
    EXPECT_EQ(net.Requests()[0].reachedAt, -1);
    EXPECT_EQ(net.Requests()[0].endedAt, 0);
    EXPECT_EQ(client.headAt, -1);
    EXPECT_EQ(door_.PendingTimers(), 0u);
}

}  // namespace
}  // namespace vel
