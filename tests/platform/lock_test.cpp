// Exclusive use of a working directory through its lock file.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

TEST(DirectoryLock, OneHolderAtATimeAndNothingLeftBehind) {
    TempDir dir;
    const std::string path = (dir / "Casewright.lock").string();
    platform::DirectoryLock first, second;
    EXPECT_FALSE(first.IsHeld());
    ASSERT_EQ(first.TryAcquire(path), platform::LockResult::Acquired);
    EXPECT_TRUE(first.IsHeld());
    // A second holder, also in the same process, is refused without waiting.
    EXPECT_EQ(second.TryAcquire(path), platform::LockResult::Busy);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(second.TryAcquire(path), platform::LockResult::Acquired);
    second.Release();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DirectoryLock, ALeftOverLockFileIsNoLock) {
    TempDir dir;
    const std::string path = (dir / "Casewright.lock").string();
    testsupport::WriteFile(path, "");  // left by a program that ended without cleaning up
    platform::DirectoryLock lock;
    EXPECT_EQ(lock.TryAcquire(path), platform::LockResult::Acquired);
}

TEST(DirectoryLock, NoWayToMakeTheFile) {
    TempDir dir;
    platform::DirectoryLock lock;
    EXPECT_EQ(lock.TryAcquire((dir / "no" / "such" / "dir" / "x.lock").string()), platform::LockResult::Unavailable);
    std::filesystem::create_directory(dir / "a.lock");
    EXPECT_EQ(lock.TryAcquire((dir / "a.lock").string()), platform::LockResult::Unavailable);
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
