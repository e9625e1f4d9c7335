// The application object's life: construction, early shutdown, threads, deferred deletion, the image
// registry, the window-message queue and the resource manifest.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "AppTestSupport.h"
#include "platform/Process.h"
#include "resources/ResourceManager.h"
#include "support/TempDir.h"

using namespace Olvarn;
using apptest::CountingApp;
using apptest::RecordingWidgetManager;

namespace
{

// Widget that adds one to a caller's counter when it is destroyed, so a test can tell exactly when
// a deferred deletion ran it.
class NoteWidget : public Widget
{
public:
    explicit NoteWidget(int& deleted) : mDeleted(deleted) {}
    ~NoteWidget() override { ++mDeleted; }
    // A reference to the caller's counter, which must outlive the widget; each test below deletes
    // every queued widget before its counter goes out of scope.
    int& mDeleted;
};

// Builds a window message of the given kind with only its first parameter set; every other field
// keeps AppMessage's default.
AppMessage Message(AppMessageKind kind, int64_t param1 = 0)
{
    AppMessage m;
    m.mKind = kind;
    m.mParam1 = param1;
    return m;
}

} // namespace

TEST(AppObject, ConstructionSetsTheGlobalPointerAndTheSaturationTable)
{
    EXPECT_EQ(gOlvarnApp, nullptr);
    {
        CountingApp app;
        EXPECT_EQ(gOlvarnApp, &app);
        // The table clamps indices 0 to 511 at 255. For example, entry 100 reads 100, while
        // entries 255 and 400 both read 255.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(app.GetSaturationTable()[i], i < 255 ? i : 255) << i;
        // With nothing configured, the product title and the demo file name take these default
        // values.
        EXPECT_EQ(app.Product().mTitle, "OlvarnApp");
        EXPECT_EQ(app.Demo().FileName(), "olvarnapp.dmo");
    }
    // Leaving the scope ran the destructor, which cleared the global again, so no stale pointer
    // survives the object.
    EXPECT_EQ(gOlvarnApp, nullptr);
}

TEST(AppObject, ShutDownBeforeInitSkipsEverythingAndInitThenDoesNothing)
{
    CountingApp app;
    app.Settings().SetKey("Quendril\\EarlyShutdown");
    // Shutting down before InitApp only marks the lifecycle as shutting down. The second call
    // below must not repeat or undo that.
    app.ShutDownApp();
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
    app.ShutDownApp(); // idempotent
    // InitApp after an early shutdown must do nothing: it creates no main window and loads no
    // settings.
    app.InitApp();
    EXPECT_FALSE(app.Lifecycle().Initialized());
    EXPECT_EQ(app.DisplayControl().MainWindow(), nullptr);
    EXPECT_FALSE(app.Lifecycle().LoadedSettings());
    // The shutdown flag is already set, so the loop ends before its first update and the update
    // count stays at 0.
    app.RunApp(); // returns at once
    EXPECT_EQ(app.Loop().UpdateCount(), 0);
}

TEST(AppObject, TheDestructorWaitsForTheLoaderBeforeFreeingWhatItUses)
{
    // Static because a local class's member function cannot capture the test's locals.
    static std::atomic<bool> started{false}, finished{false};
    struct LoaderApp : CountingApp {
        void LoadResourcesInBackground() override
        {
            started = true;
            // The sleep lets the test body leave its scope while the loader still runs, so the
            // destructor meets a live loader thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Touches the framework's part of the object, as a real loader does (AddressSanitizer
            // reports it if the object is already gone).
            Loading().CompleteTask();
            RegisteredImages().size();
            finished = true;
        }
    };
    {
        LoaderApp app;
        // The second launch must not start a second thread.
        app.LaunchLoader();
        app.LaunchLoader(); // only once
        // Waiting for the loader to start matters. Without it the destructor could run before the
        // loader began, and the test would prove nothing.
        while (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // finished can only be true here if the destructor waited for the loader before returning.
    EXPECT_TRUE(finished);
}

TEST(AppObject, LoadingHandsOverOnceOnTheMainThread)
{
    struct HandOverApp : CountingApp {
        void LoadResourcesInBackground() override
        {
            // One of four tasks is done, so progress reads 0.25 once the background function
            // returns.
            Loading().SetTaskCount(4);
            Loading().CompleteTask();
        }
        void OnLoadingFinished() override { ++mHandOvers; }
        int mHandOvers = 0;
    };
    HandOverApp app;
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.0);
    app.LaunchLoader();
    // Completed turns true when the background function returns, even though only one of its four
    // tasks was marked done.
    while (!app.Loading().Completed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.25);
    // While the hand-over is still pending, the loop yields to the loader.
    EXPECT_TRUE(app.Loop().YieldsToLoader());
    // Two ticks give a single hand-over. The first tick calls OnLoadingFinished on this thread,
    // the second does not repeat it, and progress then reports 1.0.
    EXPECT_TRUE(app.UpdateAppTick());
    EXPECT_TRUE(app.UpdateAppTick());
    EXPECT_EQ(app.mHandOvers, 1);
    EXPECT_FALSE(app.Loop().YieldsToLoader());
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 1.0);
}

TEST(AppObject, LoadingProgressIsBounded)
{
    CountingApp app;
    app.Loading().Start();
    app.Loading().SetTaskCount(2);
    // Five completions against a count of two still report 1.0, not 2.5.
    for (int task = 0; task < 5; ++task)
        app.Loading().CompleteTask();
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 1.0);
    // A task count of zero reports 0.0 instead of dividing by zero.
    app.Loading().SetTaskCount(0);
    EXPECT_DOUBLE_EQ(app.GetLoadingProgress(), 0.0);
}

TEST(DeferredDeletion, AnEntryGoesOnlyOnceThePumpIsBelowItsDepthOrAtTheTop)
{
    struct Case {
        int queuedAt;
        int performedAt;
        bool deleted;
    };
    // Each case queues a widget at one pump depth and performs deletions at another. The entry
    // goes only when performedAt is below queuedAt or is 0. For example, {2, 1} and {3, 2} delete,
    // while {1, 1} and {2, 2} wait.
    const std::vector<Case> cases = {
        {1, 1, false}, {2, 2, false}, {2, 1, true}, {1, 0, true}, {0, 0, true}, {3, 2, true},
    };
    // Passes of the pump entered or left until the loop stands at the depth.
    auto goToDepth = [](Olvarn::MainLoopClock& loop, int depth) {
        while (loop.PumpDepth() < depth)
            loop.EnterPump();
        while (loop.PumpDepth() > depth)
            loop.LeavePump();
    };
    for (const Case& c : cases) {
        CountingApp app;
        int deleted = 0;
        goToDepth(app.Loop(), c.queuedAt);
        app.DeleteWidgetLater(new NoteWidget(deleted));
        goToDepth(app.Loop(), c.performedAt);
        app.PerformDeferredDeletions();
        EXPECT_EQ(deleted, c.deleted ? 1 : 0) << c.queuedAt << " at " << c.performedAt;
        // Back at the top every pending entry goes, so each case ends with exactly one deletion
        // and the widget never outlives its counter.
        goToDepth(app.Loop(), 0);
        app.PerformDeferredDeletions();
        EXPECT_EQ(deleted, 1);
    }
}

TEST(DeferredDeletion, ADialogsNestedLoopNeverSeesItsWidgetDeleted)
{
    // An update opens a "modal dialog" that queues its own deletion and then runs a nested loop, as
    // a dialog closing itself from a button inside its loop does.
    struct DialogApp : CountingApp {
        void UpdateAppOnce() override
        {
            CountingApp::UpdateAppOnce();
            // Only the third update opens the dialog, so the nested loop runs once in the whole
            // test.
            if (Loop().UpdateCount() != 3)
                return;
            // The dialog is queued at this update's depth before its nested loop pumps. The deeper
            // pumps inside that loop must leave it alone.
            auto* dialog = new NoteWidget(mDeleted);
            DeleteWidgetLater(dialog);
            for (int i = 0; i < 50; ++i) {
                bool updated = false;
                // Any deletion during these nested passes would set the flag that the test later
                // expects to stay false.
                PumpStep(updated);
                mDeletedDuringNestedLoop |= mDeleted != 0;
                // This widget is queued between nested passes, at the dialog's depth, so the
                // remaining 39 passes must not delete it either.
                if (i == 10)
                    DeleteWidgetLater(new NoteWidget(mInnerDeleted));
            }
            // The inner count is taken before control returns to the outer loop, which is where
            // both entries may finally go.
            mInnerDeletedInsideLoop = mInnerDeleted;
        }
        int mDeleted = 0;
        int mInnerDeleted = 0;
        int mInnerDeletedInsideLoop = -1;
        bool mDeletedDuringNestedLoop = false;
    };
    DialogApp app;
    // By the tenth outer update both widgets have been deleted exactly once and the queue is
    // empty.
    while (app.Loop().UpdateCount() < 10)
        app.RunUntilUpdate();
    EXPECT_FALSE(app.mDeletedDuringNestedLoop);
    EXPECT_EQ(app.mInnerDeletedInsideLoop, 0);
    EXPECT_EQ(app.mDeleted, 1);
    EXPECT_EQ(app.mInnerDeleted, 1);
    EXPECT_TRUE(app.DeferredDeletions().empty());
}

TEST(ImageRegistry, ImagesRegisteredFromTwoThreadsAreAllKept)
{
    CountingApp app;
    // The 2000 bytes supply 2000 distinct addresses, which the test passes as images without
    // creating any.
    static char slots[2000];
    auto work = [&](int from) {
        for (int i = from; i < from + 1000; ++i)
            app.RegisterImage(reinterpret_cast<MemoryImage*>(&slots[i]));
    };
    // Two threads register disjoint halves at the same time. A count of 2000 shows that no
    // concurrent insertion was lost.
    std::thread a(work, 0), b(work, 1000);
    a.join();
    b.join();
    EXPECT_EQ(app.RegisteredImages().size(), 2000u);
    // Removing the even addresses leaves 1000. The odd ones go next, so the app ends with an empty
    // registry.
    for (int i = 0; i < 2000; i += 2)
        app.UnregisterImage(reinterpret_cast<MemoryImage*>(&slots[i]));
    EXPECT_EQ(app.RegisteredImages().size(), 1000u);
    for (int i = 1; i < 2000; i += 2)
        app.UnregisterImage(reinterpret_cast<MemoryImage*>(&slots[i]));
}

TEST(MessageQueue, NothingIsQueuedAfterACloseAndTimersDoNotPileUp)
{
    CountingApp app;
    app.Input().QueueMessage(Message(AppMessageKind::Timer));
    app.Input().QueueMessage(Message(AppMessageKind::Timer));
    app.Input().QueueMessage(Message(AppMessageKind::Activate, 1));
    app.Input().QueueMessage(Message(AppMessageKind::Timer));
    app.Input().QueueMessage(Message(AppMessageKind::Close));
    app.Input().QueueMessage(Message(AppMessageKind::Activate, 0));
    // Six messages go in and four stay. The Activate sent after Close is refused, so exactly one
    // of the three timers was dropped.
    ASSERT_EQ(app.Input().QueuedMessages().size(), 4u);
    // Here the call with true handles a single message, taking the queue from four to three.
    EXPECT_TRUE(app.Input().DrainQueuedMessages(true));
    EXPECT_EQ(app.Input().QueuedMessages().size(), 3u);
    // Draining the rest reaches the Close, which reports false and starts the shutdown.
    EXPECT_FALSE(app.Input().DrainQueuedMessages(false));
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
}

TEST(MessageQueue, MinimisingAndFocusMuteAutomaticallyAndTellTheWidgets)
{
    CountingApp app;
    auto* widgets = app.RecordWidgets();
    // Minimising makes the app inactive, sends one deactivation and one release to the widgets,
    // and mutes the sound.
    app.Input().QueueMessage(Message(AppMessageKind::Size, kSizeMinimized));
    app.Input().DrainQueuedMessages(false);
    EXPECT_TRUE(app.Focus().Minimized());
    EXPECT_FALSE(app.Focus().Active());
    EXPECT_EQ(widgets->mDeactivations, 1);
    EXPECT_EQ(widgets->mReleases, 1);
    EXPECT_TRUE(app.Sound().IsMuted());
    // Every mute here came from minimising, so the automatic count equals the total.
    int mutes = app.Sound().MuteCount();
    EXPECT_EQ(app.Sound().AutoMuteCount(), mutes);

    // No widget updates while minimised.
    app.UpdateAppOnce();
    EXPECT_EQ(widgets->mUpdates, 0);

    // Restoring reactivates the app and the widgets. It also undoes the automatic mutes, bringing
    // that count back to 0.
    app.Input().QueueMessage(Message(AppMessageKind::Size, kSizeRestored));
    app.Input().DrainQueuedMessages(false);
    EXPECT_TRUE(app.Focus().Active());
    EXPECT_EQ(widgets->mActivations, 1);
    EXPECT_FALSE(app.Sound().IsMuted());
    EXPECT_EQ(app.Sound().AutoMuteCount(), 0);
}

TEST(MessageQueue, ATerminationRequestShutsDownAtTheNextPump)
{
    // The handler must be installed before the raise below, since SIGTERM's default action would
    // end the test process.
    Process::InstallTerminationHandler();
    CountingApp app;
    app.Lifecycle().SetInitialized(true);
    bool updated = false;
    // A pump before the signal shows that nothing else starts the shutdown.
    app.PumpStep(updated);
    EXPECT_FALSE(app.Lifecycle().ShuttingDown());
    raise(SIGTERM);
    // The events are taken at the first pass that looks for input.
    for (int pass = 0; pass < 4 && !app.Lifecycle().ShuttingDown(); ++pass)
        app.PumpStep(updated);
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());
}

class ResourceManifest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The previous directory is saved first, so TearDown can return to it. The temporary
        // directory is then no longer current when mDir removes it.
        mOld = std::filesystem::current_path();
        std::filesystem::current_path(mDir.Path());
        std::filesystem::create_directories(mDir.File("properties"));
    }
    void TearDown() override { std::filesystem::current_path(mOld); }

    // The manifest is looked up by the relative path properties/resources.xml, so each test works
    // inside its own fresh directory.
    testsupport::TempDir mDir;
    std::filesystem::path mOld;
};

TEST_F(ResourceManifest, AReadableManifestIsTakenAndABadOneEndsTheProgramWithAFailure)
{
    // A minimal manifest with an empty root is accepted, and the resource manager records no
    // failure.
    mDir.WriteFile("properties/resources.xml", "<?xml version=\"1.0\"?>\n<ResourceManifest>\n</ResourceManifest>\n");
    {
        CountingApp app;
        app.LoadResourceManifest();
        EXPECT_FALSE(app.GetResourceManager()->HasFailed()) << app.GetResourceManager()->ErrorMessage();
    }
    // The threadsafe style re-runs this test in a new process, which rebuilds the directory and
    // the file before reaching the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The elements are never closed, so parsing fails. The program must exit with code 1 and print
    // a FATAL ERROR line naming the file.
    mDir.WriteFile("properties/resources.xml", "<ResourceManifest>\n<Resources id=\"a\">\n<Image/>\n");
    CountingApp broken;
    EXPECT_EXIT(broken.LoadResourceManifest(), testing::ExitedWithCode(1), "\\[FATAL ERROR\\] .*resources.xml");
    // A missing manifest ends the program in the same way as a broken one.
    std::filesystem::remove(mDir.File("properties/resources.xml"));
    CountingApp missing;
    EXPECT_EXIT(missing.LoadResourceManifest(), testing::ExitedWithCode(1), "\\[FATAL ERROR\\] .*resources.xml");
}

namespace
{

// A game whose background loading throws what the case says.
class ThrowingLoaderApp : public CountingApp
{
public:
    explicit ThrowingLoaderApp(int kind) : mKind(kind) {}
    void LoadResourcesInBackground() override
    {
        // Kind 0 throws a std::exception, kind 1 a C string, and any other kind an int that
        // carries no text.
        if (mKind == 0)
            throw std::runtime_error("properties/config.xml is missing");
        if (mKind == 1)
            throw "properties/config.xml is missing";
        throw 42;
    }
    int mKind;
};

} // namespace

TEST(Loading, AThrowingLoaderEndsTheProgramWithItsTextInTheFatalBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int kind;
        const char* shown;
    };
    // Both text-bearing throws show their own message. The int has none, so the generic line is
    // expected.
    const Case cases[] = {
        {0, "\\[FATAL ERROR\\] properties/config.xml is missing"},
        {1, "\\[FATAL ERROR\\] properties/config.xml is missing"},
        {2, "\\[FATAL ERROR\\] Resource loading failed\\."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ThrowingLoaderApp app(c.kind);
        app.LaunchLoader();
        // Joining makes sure the loader has thrown and finished before the tick. Completed is true
        // even though loading failed.
        app.JoinLoader();
        ASSERT_TRUE(app.Loading().Completed());
        // The failure surfaces on the main thread at the next tick, not inside the loader thread.
        EXPECT_EXIT(app.UpdateAppTick(), testing::ExitedWithCode(1), c.shown);
        // The exit happened in a child process. In this process loading still never counts as
        // loaded.
        EXPECT_FALSE(app.Loading().Loaded());
    }
}

TEST(AppObject, TheRunsFiguresGoToTheTerminalInTheDeveloperModeOnly)
{
    struct Case {
        const char* name;
        bool keys, overlays, printed;
    };
    // The figures are expected exactly when the developer keys or an overlay is on; a plain
    // player's run prints none.
    for (const Case& c : {Case{"a player's run", false, false, false}, Case{"the developer keys on", true, false, true},
                          Case{"an overlay shown", false, true, true}}) {
        SCOPED_TRACE(c.name);
        CountingApp app;
        app.Lifecycle().SetInitialized(true);
        app.Developer().SetKeysOn(c.keys);
        app.Developer().SetOverlaysOn(c.overlays);
        // The loop's first pass ends the run.
        app.Lifecycle().SetShutdownPending(true);
        testing::internal::CaptureStdout();
        app.RunApp();
        const std::string printed = testing::internal::GetCapturedStdout();
        // Both summary lines must be present together, or absent together.
        EXPECT_EQ(printed.find("Seconds       = ") != std::string::npos, c.printed) << printed;
        EXPECT_EQ(printed.find("Update Count  = ") != std::string::npos, c.printed) << printed;
    }
}
