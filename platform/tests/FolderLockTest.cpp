// The lock of a data folder: one holder at a time, also within one process, released with its
// holder; nothing is made for it, and a path that is no folder is refused at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "FolderLock.h"
#include "PlatformFixture.h"

namespace vel {
namespace {

class FolderLockTest : public testing::PlatformFixture {};

TEST_F(FolderLockTest, OneHolderAtATimeUntilItReleasesTheLock) {
    const std::string folder = TempPath("Set-EOD/");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(TempPath("Other-EOD"));
    {
        const FolderLock first(folder);
        ASSERT_TRUE(first.held()) << first.error();
        EXPECT_EQ(first.error(), "");
        const FolderLock second(folder);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.inUse());
        EXPECT_NE(second.error(), "");
        EXPECT_TRUE(FolderLock(TempPath("Other-EOD/")).held());  // another folder is free
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));  // the lock made nothing in it
    EXPECT_TRUE(FolderLock(folder).held());

    // A missing folder is not in use, says why, and is not made.
    const FolderLock none(TempPath("Gone-EOD/"));
    EXPECT_FALSE(none.held());
    EXPECT_FALSE(none.inUse());
    EXPECT_NE(none.error(), "");
    EXPECT_FALSE(std::filesystem::exists(TempPath("Gone-EOD")));
}

// A handed lock counts only for the folder it was taken on: a descriptor of another folder, even
// one that holds that folder's lock, gains nothing where a third holder has the folder (a Tarquel
// handed its starter's lock and pointed at another run's save folder must be refused).
TEST_F(FolderLockTest, AHandedLockCountsOnlyForItsOwnFolder) {
    const std::string folder = TempPath("Set-EOD/");
    const std::string other = TempPath("Other-EOD/");
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(other);
    const FolderLock starter(folder);  // the run that hands its lock on
    const FolderLock otherHolder(other);
    ASSERT_TRUE(starter.held() && otherHolder.held());
    // Descriptors that share the holders' open folders, as a child inherits them: (lock, path).
    for (const auto& [holder, path] : {std::pair{&starter, folder}, std::pair{&otherHolder, folder},
                                       std::pair{&starter, other}}) {
        const bool own = path == (holder == &starter ? folder : other);
        SCOPED_TRACE(path + (own ? " with its own lock" : " with another folder's lock"));
        const int handed = ::dup(holder->descriptor());
        const FolderLock lock(path, handed);
        EXPECT_EQ(lock.held(), own);
        EXPECT_EQ(lock.inUse(), !own);
        // A descriptor that the lock did not take stays the caller's.
        if (lock.descriptor() != handed) ::close(handed);
    }
    // The handed lock was never released: both holders keep theirs.
    EXPECT_TRUE(FolderLock(folder).inUse());
    EXPECT_TRUE(FolderLock(other).inUse());
}

TEST_F(FolderLockTest, APathThatIsNoFolderIsRefusedAtOnce) {
    const std::string path = TempPath("Set-EOD");
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
    // Held open for writing here, so that a lock that took the FIFO fails this test instead of
    // waiting in it for a writer.
    const int writer = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const FolderLock fifo(path + "/");
    EXPECT_FALSE(fifo.held());
    EXPECT_FALSE(fifo.inUse());
    EXPECT_EQ(fifo.error(), "not a folder");
    ::close(writer);
}

}  // namespace
}  // namespace vel
