// The inline writer of the tests on the scripted door's clock: each work runs when the writing of
// its bytes is over, one after another in the order handed over, as on the one writer thread,
// and its outcome follows at once; never inside Run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "FileWriter.h"
#include "PlatformFixture.h"

namespace vel {
namespace {

class FileWriterTest : public testing::PlatformFixture {
protected:
    void TearDown() override {
        FileWriter::SetInline(false);
        PlatformFixture::TearDown();
    }
};

TEST_F(FileWriterTest, InlineWorksEndOneAfterAnotherAfterTheTimeTheirBytesTake) {
    constexpr std::uint64_t kMB = 1 << 20;
    const struct {
        const char* name;
        std::int64_t writeMs, perMegabyteMs;
        // Works handed over at a time with their bytes, and when each must have run.
        std::vector<std::int64_t> at;
        std::vector<std::uint64_t> bytes;
        std::vector<std::int64_t> doneAt;
    } cases[] = {
        {"at once", 0, 0, {0, 0, 5}, {0, kMB, 100}, {0, 0, 5}},
        {"a few ms each", 3, 0, {0, 0, 10}, {10, 20, 30}, {3, 6, 13}},
        {"by the MB", 0, 10, {0, 0}, {kMB / 2, 3 * kMB}, {5, 35}},
        {"both, the writer free meanwhile", 2, 10, {0, 50}, {kMB, 0}, {12, 52}},
        {"both, the writer still busy", 2, 10, {0, 5}, {kMB, kMB / 2}, {12, 19}},
        {"negative times count as 0", -5, -1, {0, 7}, {kMB, 1}, {0, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileWriter::SetInline(true, c.writeMs, c.perMegabyteMs);
        FileWriter writer;
        const std::int64_t start = door_.MonotonicMs();
        std::vector<std::int64_t> ran, done;
        for (std::size_t i = 0; i < c.at.size(); ++i) {
            door_.AdvanceMs(start + c.at[i] - door_.MonotonicMs());
            writer.Run(
                [&, i] {
                    ran.push_back(door_.MonotonicMs() - start);
                    EXPECT_EQ(done.size(), i) << "a work ran before the one handed over before it";
                    errno = static_cast<int>(i) + 1;
                    return i % 2 == 0;
                },
                [&, i](bool ok, int reason) {
                    done.push_back(door_.MonotonicMs() - start);
                    EXPECT_EQ(ok, i % 2 == 0);
                    EXPECT_EQ(reason, static_cast<int>(i) + 1);
                    EXPECT_EQ(errno, reason);
                },
                c.bytes[i]);
            EXPECT_EQ(ran.size(), done.size()) << "the work ran inside Run";
            EXPECT_LT(done.size(), i + 1) << "the outcome came inside Run";
        }
        door_.AdvanceMs(1000);
        EXPECT_EQ(done, c.doneAt);
        EXPECT_EQ(ran, c.doneAt);
        EXPECT_EQ(door_.PendingTimers(), 0u);
    }
}

}  // namespace
}  // namespace vel
