// The acceptance test with its device in a helper process: what the helper answers decides the
// outcome, a helper that fails or answers wrongly fails the card without holding the game, the
// stored outcome still spares the scenes, and the graphics library never enters this process.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Hardware3DSupport.h"
#include "graphics/D3DTester.h"
#include "platform/Process.h"
#include "platform/display/Device3D.h"
#include "support/TempDir.h"

using namespace Olvarn;

namespace
{

// Megabyte in bytes; the helper's "memory" line below reports 64 * kMB = 67108864 bytes.
constexpr uint64_t kMB = uint64_t(1) << 20;

// A helper that names the card, then answers the scenes with `scenes` (shell lines run after the
// request was read into $r).
std::string Helper(const std::string& scenes)
{
    // The helper prints the card's identity and memory, says "ready", then blocks on one request
    // line; if its input closes before a line arrives, `read` fails and it exits 0 without
    // answering, so `scenes` runs only once a request was read.
    return "echo 'vendor Example'; echo 'renderer Graphics 3000'; echo 'version 1.0'; echo 'memory " +
           std::to_string(64 * kMB) + "'; echo ready; read r || exit 0; " + scenes;
}

D3DCardFacts Desktop()
{
    D3DCardFacts facts;
    // A 1024 x 768 desktop at 4 bytes a pixel: 3145728 bytes.
    facts.mDesktopBytes = 4 * 1024 * 768;
    return facts;
}

struct HelperTester {
    // Gives every helper test the same requirements (6 and 14) and runs the given script through
    // /bin/sh -c as the helper.
    HelperTester(d3dtest::MemoryHost& host, const std::string& script) : tester(&host)
    {
        tester.mMinVidMemory = 6;
        tester.mRecVidMemory = 14;
        tester.mHelperCommand = {"/bin/sh", "-c", script};
    }
    D3DTester tester;
};

TEST(D3DCardHelper, TheHelpersAnswersMakeTheOutcomeAndTheIdentityIsKept)
{
    d3dtest::MemoryHost host;
    // The empty "failure " line leaves mFailureReason empty, and the warning echoes the request:
    // the expectation below shows the line read into $r was "render 1".
    HelperTester t(host, Helper("echo 'failure '; echo \"warning asked $r\"; echo done"));
    t.tester.mForce16BitTextures = true;
    t.tester.Run(Desktop());
    EXPECT_EQ(t.tester.mFailureReason, "");
    EXPECT_EQ(t.tester.mWarning, "asked render 1");
    EXPECT_TRUE(t.tester.mFreshResult);
    EXPECT_EQ(host.Text("Test3D\\Warning"), "asked render 1");
    EXPECT_EQ(host.Text("Test3D\\DriverKey"), Device3D::DriverFingerprint());
    // The helper's 64 MB is kept as 8 little-endian bytes: 64 * 2^20 = 0x04000000 puts 4 in the
    // fourth byte.
    EXPECT_EQ(host.mValues["Test3D\\DeviceVideoMemory"].mData, std::vector<uint8_t>({0, 0, 0, 4, 0, 0, 0, 0}));
    // The scenes ran in the helper, so this process holds no driver.
    EXPECT_FALSE(Device3D::DriverHeld());
}

TEST(D3DCardHelper, AStoredOutcomeAsksTheHelperForNoScenes)
{
    d3dtest::MemoryHost host;
    HelperTester first(host, Helper("echo done"));
    first.tester.Run(Desktop());
    ASSERT_TRUE(first.tester.mFreshResult);
    // Another driver: the helper names the card again, which is the one stored.
    host.mValues["Test3D\\DriverKey"].mData = {'o', 'l', 'd'};
    testsupport::TempDir dir;
    const std::string marker = dir.Path() + "/asked";
    // The marker file appears only if the helper reads a request, that is, only if the tester asks
    // for scenes.
    HelperTester again(host, Helper("touch " + marker + "; echo done"));
    again.tester.Run(Desktop());
    EXPECT_FALSE(again.tester.mFreshResult);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(host.Text("Test3D\\DriverKey"), Device3D::DriverFingerprint());
}

TEST(D3DCardHelper, AHelperThatFailsOrAnswersWronglyFailsTheCard)
{
    const std::string noDevice = "DXError - DirectDrawCreateEx";
    const std::string noScenes = "The scenes could not be drawn";
    struct Case {
        std::string script;
        std::string failure;
    };
    // The first six scripts break before or during the identity (an error line, no lines, a memory
    // figure that is not a number or does not fit 64 bits, an unknown line, a vendor line of over
    // 4500 characters) and are expected to fail as a missing device; the last three name the card
    // and then fail the scenes.
    const Case cases[] = {
        {"echo 'error no context'", noDevice},
        {"exit 0", noDevice},
        {"echo 'memory lots'; echo ready", noDevice},
        {"echo 'memory 99999999999999999999'; echo ready", noDevice},
        {"echo 'shout loud'; echo ready", noDevice},
        {"printf 'vendor %0500d' 0; printf '%04000d\\n' 0; echo ready", noDevice},
        {Helper("exit 1"), noScenes},
        {Helper("echo 'failure '; echo 'shout loud'; echo done"), noScenes},
        {Helper("echo 'warning half'"), noScenes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        d3dtest::MemoryHost host;
        HelperTester t(host, c.script);
        t.tester.Run(Desktop());
        // rfind at position 0 is a prefix test: the reason only has to start with the expected
        // text.
        EXPECT_EQ(t.tester.mFailureReason.rfind(c.failure, 0), 0u) << t.tester.mFailureReason;
        EXPECT_FALSE(t.tester.IsSupported());
        if (c.failure == noDevice) {
            // A helper that never named the card leaves no driver key behind.
            EXPECT_EQ(host.mValues.count("Test3D\\DriverKey"), 0u) << "no device saw this driver";
        }
    }
}

TEST(D3DCardHelper, TheProgramsOwnHelperRendersTheScenesOutsideThisProcess)
{
    // The offscreen video driver lets the helper make its context without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    d3dtest::MemoryHost host;
    D3DTester tester(&host);
    tester.mHelperCommand = {D3D_CARD_HELPER, "--olvarn-card-test"};
    tester.Run(Desktop());
    // A machine where the helper cannot make a device gives this failure; the test is skipped
    // there rather than failed.
    if (tester.mFailureReason.rfind("DXError - DirectDrawCreateEx", 0) == 0)
        GTEST_SKIP() << "no OpenGL context on this machine";
    EXPECT_EQ(tester.mFailureReason, "");
    EXPECT_EQ(tester.mWarning, "");
    EXPECT_TRUE(tester.mFreshResult);
    // None of the libraries GraphicsLibraryInMaps looks for is mapped, so the helper alone loaded
    // them.
    EXPECT_EQ(d3dtest::GraphicsLibraryInMaps(), "");
    EXPECT_FALSE(Device3D::DriverHeld());

    // The same host now holds the first run's outcome, so the second run takes it from the store.
    D3DTester again(&host);
    again.mHelperCommand = tester.mHelperCommand;
    again.Run(Desktop());
    EXPECT_FALSE(again.mFreshResult);
    EXPECT_EQ(again.mFailureReason, "");
}

} // namespace

TEST(D3DCardHelper, ATerminationRequestEndsAHungHelpersTestAndStoresNoVerdict)
{
    Process::InstallTerminationHandler();
    d3dtest::MemoryHost host;
    HelperTester t(host, Helper("exec sleep 30"));
    // The request is made before Run, so it is already pending while the helper sleeps.
    Process::RequestTermination();
    const auto start = std::chrono::steady_clock::now();
    t.tester.Run(Desktop());
    // Bounded far below the helper's 15 s answer wait, which is what the request cuts short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // Neither a failure reason nor a driver key is written, so the next start tests the card
    // afresh.
    EXPECT_EQ(host.mValues.count("Test3D\\FailureReason"), 0u) << "an interrupted test holds no card unfit";
    EXPECT_EQ(host.mValues.count("Test3D\\DriverKey"), 0u);
    // Run leaves the request pending for the caller to take.
    EXPECT_TRUE(Process::TakeTerminationRequest());
}
