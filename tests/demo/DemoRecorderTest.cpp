// The demo recorder on its own, without an application: what a recording's synchronised operations
// write is what a replay's take back, whatever this machine holds by then.
#include <gtest/gtest.h>

#include <string>

#include "core/Buffer.h"
#include "demo/DemoRecorder.h"
#include "support/DemoReplayOf.h"
#include "support/TempDir.h"

using namespace Olvarn;

using testsupport::PlayStreamOf;

TEST(DemoRecorder, AReplayTakesTheRecordedValuesWhateverThisMachineHolds)
{
    testsupport::TempDir dir;
    dir.WriteFile("level.txt", "recorded bytes");
    // Both sides stand at the same update of their runs.
    const auto atUpdate7 = [] { return 7; };
    DemoRecorder recording(atUpdate7);
    recording.StartRecording();
    EXPECT_EQ(recording.SyncString("typed"), "typed");
    EXPECT_TRUE(recording.SyncBool(true));
    Buffer file;
    EXPECT_TRUE(recording.ReadBufferFromFile(dir.File("level.txt"), file, true));
    EXPECT_FALSE(recording.ReadBufferFromFile(dir.File("missing.txt"), file, true));

    // The file changes and the missing one appears before the replay.
    dir.WriteFile("level.txt", "local bytes");
    dir.WriteFile("missing.txt", "local bytes");
    DemoRecorder replay(atUpdate7);
    PlayStreamOf(replay, recording);
    EXPECT_EQ(replay.SyncString("other"), "typed");
    EXPECT_TRUE(replay.SyncBool(false));
    ASSERT_TRUE(replay.ReadBufferFromFile(dir.File("level.txt"), file, true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.ByteLength()), "recorded bytes");
    EXPECT_FALSE(replay.ReadBufferFromFile(dir.File("missing.txt"), file, true));
    EXPECT_EQ(replay.State().mDesyncs, 0);
}

TEST(DemoRecorder, AReadOutOfStepCountsADesyncAndHandsBackNoLocalValue)
{
    testsupport::TempDir dir;
    dir.WriteFile("level.txt", "local bytes");
    DemoRecorder recording([] { return 0; });
    recording.StartRecording();
    recording.SyncString("typed");

    DemoRecorder replay([] { return 0; });
    PlayStreamOf(replay, recording);
    Buffer file;
    EXPECT_FALSE(replay.ReadBufferFromFile(dir.File("level.txt"), file, true));
    EXPECT_EQ(file.ByteLength(), 0);
    EXPECT_EQ(replay.State().mDesyncs, 1);
}
