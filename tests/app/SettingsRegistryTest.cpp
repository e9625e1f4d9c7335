// The settings registry under a demo: a recording writes what it reads and writes, and a replay
// takes those values back and leaves this machine's settings alone.
#include <gtest/gtest.h>

#include <string>

#include "app/SettingsRegistry.h"
#include "core/Buffer.h"
#include "demo/DemoRecorder.h"
#include "platform/files/SettingsStore.h"
#include "support/DemoReplayOf.h"

using namespace Olvarn;

using testsupport::PlayStreamOf;

TEST(SettingsRegistry, AReplayReadsTheRecordedSettingsAndWritesNothingHere)
{
    DemoRecorder recording([] { return 0; });
    SettingsRegistry recorded(recording);
    recorded.SetKey("Tests\\SettingsRegistryRecording");
    recording.StartRecording();
    ASSERT_TRUE(recorded.WriteDWORD("Volume", 40));
    uint32_t value = 0;
    ASSERT_TRUE(recorded.ReadDWORD("Volume", value));
    EXPECT_EQ(value, 40u);

    DemoRecorder replay([] { return 0; });
    SettingsRegistry replayed(replay);
    replayed.SetKey("Tests\\SettingsRegistryReplay");
    PlayStreamOf(replay, recording);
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
