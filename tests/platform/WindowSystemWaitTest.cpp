// Waits on the window system give way: a window manager that never maps the window, and a message
// box nobody answers, hold the program neither for good nor past a termination request. Each case
// runs on an X server of its own whose "window manager" (the test) takes every map request and
// carries out none.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/display/Window.h"
#include "support/Xvfb.h"

namespace
{

using Clock = std::chrono::steady_clock;

// An Xvfb of the test's own, and a connection to it that redirects every map request of a top-level
// window to itself and never answers one, as a stuck window manager would.
class StuckWindowManager
{
public:
    StuckWindowManager() = default;
    ~StuckWindowManager()
    {
        if (mConnection)
            mClose(mConnection);
        if (mServer > 0) {
            kill(mServer, SIGTERM);
            waitpid(mServer, nullptr, 0);
        }
        if (mXlib)
            dlclose(mXlib);
    }
    StuckWindowManager(const StuckWindowManager&) = delete;
    StuckWindowManager& operator=(const StuckWindowManager&) = delete;

    // Empty when it runs; else why not.
    std::string Start()
    {
        if (!testsupport::HaveXvfb())
            return "no Xvfb";
        mXlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!mXlib)
            return "no Xlib";
        auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(mXlib, "XOpenDisplay"));
        mClose = reinterpret_cast<int (*)(Display*)>(dlsym(mXlib, "XCloseDisplay"));
        auto select = reinterpret_cast<int (*)(Display*, ::Window, long)>(dlsym(mXlib, "XSelectInput"));
        auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(mXlib, "XSync"));
        auto root = reinterpret_cast<::Window (*)(Display*)>(dlsym(mXlib, "XDefaultRootWindow"));
        if (!open || !mClose || !select || !sync || !root)
            return "Xlib lacks a function";
        mServer = testsupport::StartXvfb(testsupport::SmallScreen(), mDisplayName);
        if (mServer < 0)
            return "Xvfb did not start";
        mConnection = open(mDisplayName.c_str());
        if (!mConnection)
            return "no connection to the test's Xvfb";
        select(mConnection, root(mConnection), SubstructureRedirectMask);
        sync(mConnection, False);
        return "";
    }
    const std::string& Name() const { return mDisplayName; }

private:
    std::string mDisplayName;
    void* mXlib = nullptr;
    int (*mClose)(Display*) = nullptr;
    Display* mConnection = nullptr;
    pid_t mServer = -1;
};

struct ChildRun {
    // The wait status, or -1 when the child did not end within the limit (it is killed then).
    int mStatus = -1;
    // From the signal (or from the start when none was sent) to the end.
    std::chrono::milliseconds mTook{0};
    bool mEndedBeforeSignal = false;
};

// Runs `body` in a child on the given X server; `body` writes one byte to the pipe it gets once it
// is about to wait. With `signalAfter` set, SIGTERM goes that long after the byte.
ChildRun RunOnDisplay(const std::string& display, const std::function<int(int ready)>& body,
                      std::chrono::milliseconds signalAfter, std::chrono::milliseconds limit)
{
    ChildRun run;
    int ready[2];
    if (pipe(ready) != 0)
        return run;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        Olvarn::Process::InstallTerminationHandler();
        _exit(body(ready[1]));
    }
    close(ready[1]);
    char byte = 0;
    const bool gotReady = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    auto waitFor = [&](Clock::time_point until) {
        int status = 0;
        do {
            if (waitpid(child, &status, WNOHANG) == child)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (Clock::now() < until);
        return -1;
    };
    Clock::time_point from = Clock::now();
    if (gotReady && signalAfter.count() > 0) {
        run.mStatus = waitFor(from + signalAfter);
        run.mEndedBeforeSignal = run.mStatus != -1;
        if (!run.mEndedBeforeSignal) {
            from = Clock::now();
            kill(child, SIGTERM);
        }
    }
    if (!run.mEndedBeforeSignal)
        run.mStatus = waitFor(from + limit);
    run.mTook = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from);
    if (run.mStatus == -1) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return run;
}

// Exit codes of the children.
constexpr int kPendingAfterwards = 0;
constexpr int kNoRequestAfterwards = 1;
constexpr int kNoWindow = 20;
constexpr int kBoxNotShown = 21;
constexpr int kWrongAnswer = 22;
constexpr int kBoxLeftOpen = 23;

// The processes this one has started, from any of its threads, that are still there.
int LiveChildren()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (dirent* task = readdir(tasks)) {
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (long pid = 0; children >> pid;)
            ++count;
    }
    closedir(tasks);
    return count;
}

int ShowWindowAndReport(int ready, int limitMs)
{
    Olvarn::Window::SetShowWaitLimit(limitMs);
    Olvarn::WindowSpec spec;
    spec.mTitle = "never mapped";
    spec.mWidth = 64;
    spec.mHeight = 48;
    std::string error;
    std::unique_ptr<Olvarn::Window> window = Olvarn::Window::Create(spec, error);
    if (!window)
        return kNoWindow;
    if (write(ready, "r", 1) != 1)
        return kNoWindow;
    window->Show();
    // A second show finds the request standing and does not wait again.
    window->Show();
    // The request stays for the event pump, which ends the program in order.
    return Olvarn::Process::TerminationPending() ? kPendingAfterwards : kNoRequestAfterwards;
}

} // namespace

TEST(WindowSystemWaits, AWindowTheWindowManagerNeverMapsHoldsTheShowOnlyUpToItsLimitOrATerminationRequest)
{
    StuckWindowManager manager;
    const std::string why = manager.Start();
    if (!why.empty())
        GTEST_SKIP() << why;
    using std::chrono::milliseconds;

    // Left alone, the show gives up after its limit (SDL's own wait would never end).
    ChildRun alone = RunOnDisplay(
        manager.Name(), [](int ready) { return ShowWindowAndReport(ready, 300); }, milliseconds(0),
        milliseconds(20000));
    ASSERT_NE(alone.mStatus, -1) << "the show waited for good";
    ASSERT_TRUE(WIFEXITED(alone.mStatus)) << "ended by signal " << WTERMSIG(alone.mStatus);
    ASSERT_NE(WEXITSTATUS(alone.mStatus), kNoWindow);
    EXPECT_EQ(WEXITSTATUS(alone.mStatus), kNoRequestAfterwards);

    // With a long limit, a termination request ends the wait at once and is left for the pump.
    ChildRun signalled = RunOnDisplay(
        manager.Name(), [](int ready) { return ShowWindowAndReport(ready, 60000); }, milliseconds(300),
        milliseconds(20000));
    ASSERT_FALSE(signalled.mEndedBeforeSignal) << "the show did not wait for the map";
    ASSERT_NE(signalled.mStatus, -1) << "the termination request did not end the wait";
    ASSERT_TRUE(WIFEXITED(signalled.mStatus)) << "ended by signal " << WTERMSIG(signalled.mStatus);
    EXPECT_EQ(WEXITSTATUS(signalled.mStatus), kPendingAfterwards);
    RecordProperty("show_ms_after_sigterm", static_cast<int>(signalled.mTook.count()));
    std::printf("the show ended %d ms after SIGTERM\n", static_cast<int>(signalled.mTook.count()));
}

TEST(WindowSystemWaits, ATerminationRequestClosesAnOpenMessageBoxWithItsDefaultAnswer)
{
    StuckWindowManager manager;
    const std::string why = manager.Start();
    if (!why.empty())
        GTEST_SKIP() << why;
    auto showBox = [](int ready) {
        if (write(ready, "r", 1) != 1)
            return kBoxNotShown;
        const int answer = Olvarn::MessageBox::Show("Your files were damaged.", "Damaged files",
                                                    Olvarn::MB_YESNO | Olvarn::MB_DEFBUTTON2, nullptr);
        if (answer != Olvarn::IDNO)
            return kWrongAnswer;
        if (!Olvarn::Process::TerminationPending())
            return kNoRequestAfterwards;
        // SDL shows the box from a process of its own, which would stay on the screen.
        if (LiveChildren() != 0)
            return kBoxLeftOpen;
        // A box asked for once the program is ending is not shown at all (shown, it would wait here
        // until the test's limit).
        if (Olvarn::MessageBox::Show("again", "Damaged files", Olvarn::MB_OK, nullptr) != Olvarn::IDOK)
            return kWrongAnswer;
        return kPendingAfterwards;
    };
    ChildRun run = RunOnDisplay(manager.Name(), showBox, std::chrono::milliseconds(500), std::chrono::seconds(20));
    if (run.mEndedBeforeSignal)
        GTEST_SKIP() << "no message box on this X server (exit " << WEXITSTATUS(run.mStatus) << ")";
    ASSERT_NE(run.mStatus, -1) << "the open box kept the program from ending";
    ASSERT_TRUE(WIFEXITED(run.mStatus)) << "ended by signal " << WTERMSIG(run.mStatus);
    EXPECT_EQ(WEXITSTATUS(run.mStatus), kPendingAfterwards);
    RecordProperty("box_ms_after_sigterm", static_cast<int>(run.mTook.count()));
    std::printf("the box's wait ended %d ms after SIGTERM\n", static_cast<int>(run.mTook.count()));
}
