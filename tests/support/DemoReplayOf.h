// Starting a replay of what a recorder has written so far, from the stream's start.
#pragma once

#include "core/Buffer.h"
#include "demo/DemoRecorder.h"

namespace testsupport
{

inline void PlayStreamOf(Olvarn::DemoRecorder& replay, Olvarn::DemoRecorder& recording)
{
    Olvarn::Buffer& recorded = recording.State().mBuffer;
    replay.StartPlaying();
    replay.State().mBuffer.SetData(recorded.GetData(), recorded.ByteLength());
}

} // namespace testsupport
