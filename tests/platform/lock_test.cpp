// Exclusive use of a working directory through its lock file.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/lock.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::TempDir;

// Two lock objects take turns on one path: the first acquires, the second is refused, and only
// after Release does the same second object succeed. Each Release must also remove the file, so
// the path is checked twice.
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

// What counts is a lock held on the file, not that the file exists. The lock is still held when
// the test ends; declared after dir, it is destroyed before the directory object.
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
    // The parent directories are missing and must not be made on the way. Nothing stands under the
    // name here, so the result is CannotCreate and not Refused.
    EXPECT_EQ(lock.TryAcquire((dir / "no" / "such" / "dir" / "x.lock").string()), platform::LockResult::CannotCreate);
    EXPECT_FALSE(lock.Problem().empty());
    EXPECT_FALSE(lock.IsHeld());
}

// Whatever stands under the name that cannot be locked refuses the lock, for
// every holder alike: none may then think it is alone.
TEST(DirectoryLock, WhatIsNoLockFileRefusesEveryHolder) {
    TempDir dir;
    // Make puts the obstacle at the path it is given; Problem is the exact text expected from
    // Obstacle() and from Problem() alike.
    struct Case {
        const char* Name;
        std::function<void(const std::filesystem::path&)> Make;
        const char* Problem;
    };
    std::vector<Case> cases = {
        {"a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "is a directory"},
    };
#ifndef _WIN32
    // The target is never created, so the check after the loop can tell whether a lock attempt
    // went through the link and made it.
    cases.push_back({"a dangling link",
                     [&](const std::filesystem::path& p) { std::filesystem::create_symlink(dir / "nothing", p); },
                     "is a symbolic link"});
    // The target is a regular file, yet the link itself decides.
    cases.push_back({"a link to a file",
                     [&](const std::filesystem::path& p) {
                         testsupport::WriteFile(dir / "target", "");
                         std::filesystem::create_symlink(dir / "target", p);
                     },
                     "is a symbolic link"});
    // ASSERT_EQ needs a function returning void, and a failure leaves only this lambda, not the
    // test.
    cases.push_back({"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); },
                     "is not a regular file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::filesystem::path path = dir / (std::string(c.Name) + ".lock");
        c.Make(path);
        EXPECT_EQ(platform::DirectoryLock::Obstacle(path.string()), c.Problem);
        platform::DirectoryLock first, second;
        EXPECT_EQ(first.TryAcquire(path.string()), platform::LockResult::Refused);
        EXPECT_EQ(first.Problem(), c.Problem);
        EXPECT_FALSE(first.IsHeld());
        EXPECT_EQ(second.TryAcquire(path.string()), platform::LockResult::Refused);
        // symlink_status does not follow links; a plain exists(path) would be false for the
        // dangling link even though it is still there.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "nothing"));
    // A free name is no obstacle and gives an empty text.
    EXPECT_EQ(platform::DirectoryLock::Obstacle((dir / "none.lock").string()), "");
}

}  // namespace
