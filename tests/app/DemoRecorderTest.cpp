// The demo recorder on its own, without an application: what a recording's synchronised operations
// write is what a replay's take back, whatever this machine holds by then.
#include <gtest/gtest.h>

#include <string>

#include "app/DemoRecorder.h"
#include "app/MainLoopClock.h"
#include "app/SettingsRegistry.h"
#include "core/Buffer.h"
#include "platform/files/SettingsStore.h"
#include "support/TempDir.h"

using namespace Olvarn;

namespace
{

// A replay of the recording's stream from its start.
void PlayStreamOf(DemoRecorder& replay, DemoRecorder& recording)
{
    // The recording's buffer is read in place, so the replay gets every byte the recording wrote
    // up to this call, and later recording calls do not reach it.
    Buffer& recorded = recording.State().mBuffer;
    // Playing starts first and the recorded bytes are copied in afterwards, so the replay reads
    // the recording's stream and not an empty buffer.
    replay.StartPlaying();
    replay.State().mBuffer.SetData(recorded.GetData(), recorded.ByteLength());
}

} // namespace

TEST(DemoRecorder, AReplayTakesTheRecordedValuesWhateverThisMachineHolds)
{
    testsupport::TempDir dir;
    dir.WriteFile("level.txt", "recorded bytes");
    MainLoopClock loop;
    loop.SetUpdateCount(7);
    DemoRecorder recording(loop);
    recording.StartRecording();
    EXPECT_EQ(recording.SyncString("typed"), "typed");
    EXPECT_TRUE(recording.SyncBool(true));
    Buffer file;
    // The recording logs one read that succeeds and one that fails, and the replay must repeat
    // both outcomes.
    EXPECT_TRUE(recording.ReadBufferFromFile(dir.File("level.txt"), file, true));
    EXPECT_FALSE(recording.ReadBufferFromFile(dir.File("missing.txt"), file, true));

    // The file changes and the missing one appears before the replay.
    dir.WriteFile("level.txt", "local bytes");
    // From here on both files exist with other bytes, so only the stream can make the read below
    // return "recorded bytes" and the read at the end fail.
    dir.WriteFile("missing.txt", "local bytes");
    DemoRecorder replay(loop);
    PlayStreamOf(replay, recording);
    // The arguments given to the replay are ignored: "other" and false give way to the recorded
    // "typed" and true.
    EXPECT_EQ(replay.SyncString("other"), "typed");
    EXPECT_TRUE(replay.SyncBool(false));
    ASSERT_TRUE(replay.ReadBufferFromFile(dir.File("level.txt"), file, true));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.ByteLength()), "recorded bytes");
    // The recorded failure holds even though missing.txt now exists on this machine.
    EXPECT_FALSE(replay.ReadBufferFromFile(dir.File("missing.txt"), file, true));
    EXPECT_EQ(replay.State().mDesyncs, 0);
}

TEST(DemoRecorder, AReadOutOfStepCountsADesyncAndHandsBackNoLocalValue)
{
    testsupport::TempDir dir;
    dir.WriteFile("level.txt", "local bytes");
    MainLoopClock loop;
    DemoRecorder recording(loop);
    recording.StartRecording();
    // The stream holds one string and nothing else, so a file read is the wrong next operation for
    // the replay.
    recording.SyncString("typed");

    DemoRecorder replay(loop);
    PlayStreamOf(replay, recording);
    Buffer file;
    EXPECT_FALSE(replay.ReadBufferFromFile(dir.File("level.txt"), file, true));
    // The buffer stays empty even though level.txt exists here, so no local bytes stand in for the
    // missing recorded read.
    EXPECT_EQ(file.ByteLength(), 0);
    EXPECT_EQ(replay.State().mDesyncs, 1);
}

TEST(SettingsRegistry, AReplayReadsTheRecordedSettingsAndWritesNothingHere)
{
    MainLoopClock loop;
    DemoRecorder recording(loop);
    SettingsRegistry recorded(recording);
    recorded.SetKey("Tests\\SettingsRegistryRecording");
    recording.StartRecording();
    ASSERT_TRUE(recorded.WriteDWORD("Volume", 40));
    uint32_t value = 0;
    ASSERT_TRUE(recorded.ReadDWORD("Volume", value));
    EXPECT_EQ(value, 40u);

    DemoRecorder replay(loop);
    SettingsRegistry replayed(replay);
    // The two instances use different keys, so the store checked at the end can only hold what the
    // replay wrote.
    replayed.SetKey("Tests\\SettingsRegistryReplay");
    PlayStreamOf(replay, recording);
    // The write still reports success, so code that checks it runs on as it did while recording.
    EXPECT_TRUE(replayed.WriteDWORD("Volume", 90));
    value = 0;
    ASSERT_TRUE(replayed.ReadDWORD("Volume", value));
    EXPECT_EQ(value, 40u) << "the recorded value, not the one written in the replay";
    EXPECT_EQ(replay.State().mDesyncs, 0);
    // Nothing reached this machine's settings under the replay's key.
    SettingsStore store(SettingsStore::PathForKey(replayed.Key()));
    store.Load();
    SettingsStore::Value stored;
    EXPECT_FALSE(store.Get("Volume", stored));
}
