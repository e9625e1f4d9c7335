// The recording and replaying application the demo tests share: widgets that log what reaches them
// with the update it came at, and a way to play another application's stream.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "support/TempDir.h"

namespace demotest
{

using namespace Olvarn;
using Kind = AppMessageKind;
using apptest::Mouse;
using apptest::Msg;

// The log carries the update count at which each call came.
class InputWidgets : public apptest::InputLogWidgets
{
public:
    explicit InputWidgets(OlvarnAppBase* app) : InputLogWidgets(app) {}
    bool UpdateWidgets() override
    {
        ++mUpdates;
        return true;
    }
    bool DrawWidgets() override { return true; }

    int mUpdates = 0;
    OlvarnAppBase* mOwner = nullptr;

protected:
    std::string Stamp() const override { return std::to_string(mOwner->Loop().UpdateCount()) + ": "; }
};

// Where a recording test app writes its demo when it goes: a folder of this run, never the folder
// the tests run from.
inline std::string ScratchDemoFile()
{
    static testsupport::TempDir scratch;
    return scratch.File("olvarnapp.dmo");
}

class DemoApp : public apptest::CountingApp
{
public:
    DemoApp()
    {
        Demo().SetFileName(ScratchDemoFile());
        mWidgets = new InputWidgets(this);
        mWidgets->mOwner = this;
        ReplaceWidgetManager(mWidgets);
        Sound().SetMuteOnLostFocus(true);
    }
    using OlvarnAppBase::HandleDemoPlaybackKey;
    using OlvarnAppBase::PumpPlatformEvents;
    void InitMainThreadForTest() { Lifecycle().NoteMainThread(); }
    // Developer keys take "F" once they are on.
    bool HandleDeveloperKey(int key) override { return key == 'F'; }

    void Send(const AppMessage& message)
    {
        WindowProc(message);
        Input().DrainQueuedMessages(false);
    }

    // Plays the stream of another application from its start.
    void PlayStreamOf(const OlvarnAppBase& recorder)
    {
        Demo().StartPlaying();
        Demo().State().mBuffer.SetData(recorder.Demo().State().mBuffer.GetData(),
                                       recorder.Demo().State().mBuffer.ByteLength());
    }

    InputWidgets* mWidgets = nullptr;
};

inline std::vector<DemoEvent> EventsOf(const OlvarnAppBase& app)
{
    Buffer copy;
    copy.SetData(app.Demo().State().mBuffer.GetData(), app.Demo().State().mBuffer.ByteLength());
    DemoStreamReader reader(copy);
    std::vector<DemoEvent> events;
    DemoEvent event;
    while (!reader.AtEnd()) {
        DemoRead read = reader.Next(reader.LastEventUpdate(), event);
        if (read == DemoRead::End)
            break;
        if (read == DemoRead::Event)
            events.push_back(event);
    }
    return events;
}

} // namespace demotest
