// The tamberlo program as a process: single instance across two real processes, clean shutdown on a
// termination signal, and non-zero exits for every failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/SingleInstance.h"
#include "platform/files/SettingsStore.h"
#include "support/GameDataSet.h"
#include "support/TempDir.h"

namespace
{

// The program runs on its own copy of the data set, which lets it start whatever the build holds.
std::string ProgramPath()
{
    // A function-local static, so the data set is built on the first call and shared by every
    // later Program in this test process.
    static testsupport::GameDataSet data;
    return data.Program();
}

// Runs the program as a forked child process. The destructor kills and reaps a child that Wait
// never saw end.
class Program
{
public:
    // Starts the program with the arguments; its standard error goes to errFile.
    Program(const std::vector<std::string>& args, const std::string& errFile,
            const std::vector<std::pair<std::string, std::string>>& env = {})
    {
        std::string path = ProgramPath();
        // fork returns 0 in the child, which redirects its output and then replaces itself with
        // the program. The parent keeps the child's pid, or -1 if fork failed.
        mPid = fork();
        if (mPid == 0) {
            int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Standard error goes to the file so each test can print or search what the program
            // wrote.
            dup2(fd, 2);
            int devnull = open("/dev/null", O_WRONLY);
            // Standard output is thrown away.
            dup2(devnull, 1);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            // argv[0] is the program path. std::string::data() is writable since C++17, so no cast
            // is needed for it.
            argv.push_back(path.data());
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            // Reached only when execv fails. _exit ends the child without running the test
            // process's exit handlers or flushing its buffers a second time.
            _exit(127);
        }
    }
    ~Program()
    {
        // Kills a child still running so no process or zombie outlives the test; it is skipped
        // once Wait has reaped the child.
        if (mPid > 0 && !mDone) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }

    // The exit code; -1 when the program did not end within the time, -100 - n when signal n ended it.
    int Wait(int ms = 10000)
    {
        // Polls with WNOHANG every 10 ms until the deadline, so a hung program costs at most ms
        // and gives -1.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(mPid, &status, WNOHANG);
            if (r == mPid) {
                mDone = true;
                // A normal exit gives its code; a signal gives -100 minus its number, e.g. SIGKILL
                // (9) gives -109.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool Running()
    {
        int status = 0;
        return !mDone && waitpid(mPid, &status, WNOHANG) == 0;
    }
    void Signal(int sig) { kill(mPid, sig); }

    // True once the program has put its own handler on the signal: a signal sent earlier, while the
    // loader is still mapping libraries, would end it by the default action instead.
    bool WaitUntilCatching(int sig, int ms = 10000)
    {
        // /proc/<pid>/status lists caught signals as a hex mask in which signal n is bit n-1:
        // SIGINT (2) is 0x2.
        const uint64_t bit = uint64_t(1) << (sig - 1);
        for (int waited = 0; waited < ms; waited += 10) {
            std::ifstream status("/proc/" + std::to_string(mPid) + "/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    pid_t mPid = -1;
    bool mDone = false;
};

// True once the file exists, checked every 10 ms for up to ms.
bool WaitForFile(const std::string& path, int ms = 10000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (std::filesystem::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::string ReadAll(const std::string& path)
{
    // The whole file as bytes; an empty string when it cannot be opened.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Program, ASecondStartExitsWithZeroAndTheFirstEndsCleanlyOnSigterm)
{
    testsupport::TempDir dir;
    // Removes stored settings so the run below writes its own from nothing.
    std::filesystem::remove(Olvarn::SettingsStore::PathForKey("Quendril\\Tamberlo"));
    Program first({}, dir.File("first.err"));
    // The socket file appears once the first program holds the single-instance lock; its error
    // output is shown if it never does.
    ASSERT_TRUE(WaitForFile(Olvarn::SingleInstance::SocketPath("TamberloMutex"))) << ReadAll(dir.File("first.err"));

    Program second({}, dir.File("second.err"));
    // A second start finds the lock held and exits 0, while the first keeps running.
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_TRUE(first.Running());

    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << ReadAll(dir.File("first.err"));
    std::string settings = ReadAll(Olvarn::SettingsStore::PathForKey("Quendril\\Tamberlo"));
    // The settings record InProgress 0 after the clean shutdown, and the socket file is gone.
    EXPECT_NE(settings.find("dword InProgress 0\r\n"), std::string::npos) << settings;
    EXPECT_FALSE(std::filesystem::exists(Olvarn::SingleInstance::SocketPath("TamberloMutex")));
}

TEST(Program, ScreensaverModeSkipsTheSingleInstanceCheck)
{
    testsupport::TempDir dir;
    Program first({}, dir.File("first.err"));
    ASSERT_TRUE(WaitForFile(Olvarn::SingleInstance::SocketPath("TamberloMutex")));
    Program saver({"-screensaver"}, dir.File("saver.err"));
    // Waits until the saver has its own SIGINT handler, so the signal below ends it through that
    // handler and not by the default action.
    ASSERT_TRUE(saver.WaitUntilCatching(SIGINT)) << ReadAll(dir.File("saver.err"));
    // Half a second for the saver to show it does not exit on finding the first instance.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(saver.Running()) << ReadAll(dir.File("saver.err"));
    saver.Signal(SIGINT);
    first.Signal(SIGTERM);
    EXPECT_EQ(saver.Wait(), 0);
    EXPECT_EQ(first.Wait(), 0);
}

TEST(Program, FailuresExitNonZero)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        std::string message;
    };
    // Each case must exit with code 1 and write its message to standard error.
    const std::vector<Case> cases = {
        {{"-bogus"}, {}, "Invalid Command Line Param: -bogus"},
        {{"-play", "", "-x"}, {}, "Invalid Command Line Param: -x"},
        {{"-play"}, {}, "olvarnapp.dmo"},
        {{}, {{"SDL_VIDEODRIVER", "no-such-driver"}}, "Failed to start the display"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        Program program(c.args, dir.File("err"), c.env);
        EXPECT_EQ(program.Wait(), 1) << c.message;
        EXPECT_NE(ReadAll(dir.File("err")).find(c.message), std::string::npos) << ReadAll(dir.File("err"));
    }
}
