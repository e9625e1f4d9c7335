// The single-instance lock and its notice, within one process (two locks conflict there too) and
// across two real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/SingleInstance.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

using Olvarn::SingleInstance;

// Two holders in one process conflict like two processes. PollNotices counts only notices of the
// given name and clears them, so two "NotifyX" give 2, then 0.
TEST(SingleInstance, ASecondHolderIsRefusedAndItsNoticeArrives)
{
    SingleInstance first("Test Product/Mutex");
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    // A new holder starts with no notices waiting.
    EXPECT_EQ(first.PollNotices("NotifyX"), 0);

    SingleInstance second("Test Product/Mutex");
    EXPECT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_TRUE(second.Notify("NotifyX"));
    EXPECT_TRUE(second.Notify("something else"));
    EXPECT_TRUE(second.Notify("NotifyX"));
    // The "something else" notice is not counted under "NotifyX".
    EXPECT_EQ(first.PollNotices("NotifyX"), 2);
    EXPECT_EQ(first.PollNotices("NotifyX"), 0);
}

// Leaving the scope frees the lock for a new holder, and a lock of another name never conflicts
// with it.
TEST(SingleInstance, TheLockIsFreeAgainOnceItsHolderIsGone)
{
    {
        SingleInstance first("ReleaseMutex");
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    }
    SingleInstance again("ReleaseMutex");
    EXPECT_EQ(again.Acquire(), SingleInstance::Result::First);
    SingleInstance other("OtherMutex");
    EXPECT_EQ(other.Acquire(), SingleInstance::Result::First);
}

TEST(SingleInstance, NoticeWithNobodyRunningFails)
{
    SingleInstance lonely("NobodyMutex");
    // Notify returns false when no instance holds the lock.
    EXPECT_FALSE(lonely.Notify("Notify"));
}

// A forked child's own attempt must be refused, and its notice must reach the parent.
TEST(SingleInstance, AChildProcessSeesTheParentsLockAndReachesIt)
{
    SingleInstance parent("ForkMutex");
    ASSERT_EQ(parent.Acquire(), SingleInstance::Result::First);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A fresh process: its own lock attempt must fail while the parent holds it.
        SingleInstance mine("ForkMutex");
        bool refused = mine.Acquire() == SingleInstance::Result::AlreadyRunning;
        bool told = mine.Notify("NotifyFork");
        // _exit ends the child without running atexit handlers or static destructors from the
        // copied parent state; the exit code carries both checks.
        _exit(refused && told ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child's exit ensures its notice was sent before the parent polls.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent sees the child's notice after the child has exited.
    EXPECT_EQ(parent.PollNotices("NotifyFork"), 1);
}

namespace
{

using testsupport::ScopedEnv;

// Returns the permission bits of the path itself (lstat does not follow links), or 0 when the path
// cannot be examined.
mode_t ModeOf(const std::string& path)
{
    struct stat info {
    };
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// With no runtime folder the lock goes to XDG_CACHE_HOME/instances. If that cannot be made, it
// goes to a 0700 folder under TMPDIR named after the effective user. A wider folder already there
// is refused: no path, and Acquire gives Unavailable.
TEST(SingleInstance, WithoutARuntimeFolderTheFilesGoToAFolderOfTheUsersOwn)
{
    testsupport::TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    const std::string tmpFolder = dir.File("olvarn-" + std::to_string(geteuid()));
    struct Case {
        const char* name;
        std::string cache;  // XDG_CACHE_HOME
        std::string folder; // where the lock must be, "" for nowhere
        mode_t plantedMode; // a folder of that mode already at the /tmp place, 0 for none
    };
    dir.WriteFile("not-a-folder", "x");
    const Case cases[] = {
        {"the cache", dir.File("cache"), dir.File("cache/instances"), 0},
        {"tmp when the cache cannot be made", dir.File("not-a-folder/cache"), tmpFolder, 0},
        {"a planted open folder is refused", dir.File("not-a-folder/cache"), "", 0777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the TMPDIR folder left by the one before.
        std::filesystem::remove_all(tmpFolder);
        if (c.plantedMode) {
            // mkdir's mode is cut by the umask, so chmod sets the planted mode exactly.
            ASSERT_EQ(mkdir(tmpFolder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(tmpFolder.c_str(), c.plantedMode), 0);
        }
        ScopedEnv cache("XDG_CACHE_HOME", c.cache.c_str());
        std::string lock = SingleInstance::LockPath("PlaceMutex");
        if (c.folder.empty()) {
            EXPECT_EQ(lock, "");
            SingleInstance refused("PlaceMutex");
            EXPECT_EQ(refused.Acquire(), SingleInstance::Result::Unavailable);
            continue;
        }
        EXPECT_EQ(lock, c.folder + "/PlaceMutex.lock");
        // Whichever place is chosen, the folder it made has mode 0700.
        EXPECT_EQ(ModeOf(c.folder), 0700u);
        SingleInstance first("PlaceMutex");
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
        SingleInstance second("PlaceMutex");
        EXPECT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
        EXPECT_TRUE(second.Notify("N"));
        EXPECT_EQ(first.PollNotices("N"), 1);
    }
}

TEST(SingleInstance, ALinkOrSomeoneElsesLockIsNeverOurRunningInstance)
{
    testsupport::TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path().c_str());

    // A link at the lock's place is not followed: its target is neither made nor locked.
    ASSERT_EQ(symlink(dir.File("target").c_str(), SingleInstance::LockPath("LinkMutex").c_str()), 0);
    SingleInstance linked("LinkMutex");
    // A link at the lock's place makes Acquire give Unavailable, not First or AlreadyRunning.
    EXPECT_EQ(linked.Acquire(), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(dir.File("target")));

    // A lock file of another user, held: the game goes on rather than exit as a second copy.
    std::string foreign = SingleInstance::LockPath("ForeignMutex");
    int fd = open(foreign.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Handing the file to uid 65534 fails without root, so the test skips then.
    if (fchown(fd, 65534, 65534) != 0) {
        close(fd);
        GTEST_SKIP() << "giving a file to another user needs root";
    }
    // The lock is held through this descriptor, so the store's own attempt on the same file meets
    // a held lock owned by another user.
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    SingleInstance mine("ForeignMutex");
    EXPECT_EQ(mine.Acquire(), SingleInstance::Result::Unavailable);
    close(fd);
}
