// Web transfers in a demo: a recording notes each result its owner sees, and a replay connects
// nowhere and hands each transfer only its recorded result.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AppTestSupport.h"
#include "DemoTestApp.h"
#include "core/MTRand.h"
#include "demo/DemoOverlay.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "net/HTTPTransfer.h"
#include "net/LoopbackServer.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/Window.h"
#include "platform/files/SettingsStore.h"
#include "platform/input/EventPump.h"
#include "platform/input/KeyMap.h"
#include "support/TempDir.h"

using namespace Olvarn;
using namespace demotest;

TEST(DemoHttp, ARecordingNotesEachResultChangeTheOwnerSees)
{
    DemoApp app;
    app.InitMainThreadForTest();
    app.Demo().StartRecording();
    HTTPTransfer transfer;
    transfer.Post("http://bad host/", "a=b"); // refused before anything is sent
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kSendFailed);
    EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kSendFailed);
    std::vector<DemoEvent> events = EventsOf(app);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mKind, DemoEventKind::HttpResult);
    EXPECT_EQ(events[0].mNumber, transfer.GetTransferId());
    EXPECT_EQ(events[0].mCode, HTTPTransfer::kSendFailed);
}

TEST(DemoHttp, AResetTransferIsNotedAfreshWhateverItsLastResult)
{
    DemoApp app;
    app.InitMainThreadForTest();
    app.Demo().StartRecording();
    HTTPTransfer transfer;
    std::vector<int> ids;
    // The same result twice over a reset: the second transfer's result is a change of its own.
    for (int i = 0; i < 2; ++i) {
        transfer.Post("http://bad host/", "a=b");
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kSendFailed);
        ids.push_back(transfer.GetTransferId());
        transfer.Reset();
        EXPECT_EQ(transfer.GetResult(), HTTPTransfer::kIdle); // idle is where it started: no note
    }
    std::vector<DemoEvent> events = EventsOf(app);
    ASSERT_EQ(events.size(), 2u);
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].mNumber, ids[i]);
        EXPECT_EQ(events[i].mCode, HTTPTransfer::kSendFailed);
    }
}

TEST(DemoHttp, ARecordedRunSeesAReplyOnlyAsFarAsItsReplayWill)
{
    const std::string body = std::string(32767, 'a') + std::string(8000, 'b');
    httptest::LoopbackServer server(
        {httptest::Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body),
         httptest::WaitClose()});
    DemoApp live;
    live.InitMainThreadForTest();
    live.Demo().StartRecording();
    HTTPTransfer transfer;
    transfer.Post(server.Url(), "x=1");
    transfer.WaitUntilDone();
    ASSERT_EQ(transfer.GetResult(), HTTPTransfer::kDone);
    const std::string seen = transfer.GetContent();
    EXPECT_EQ(seen, body.substr(0, HTTPTransfer::kMaxRecordedContent));

    // The replay hands over the recorded bytes. A recording notes what the owner saw: the transfer
    // running only when the owner looked before the reply was in, which a busy machine can take from it.
    std::vector<DemoEvent> events = EventsOf(live);
    ASSERT_TRUE(events.size() == 1u || events.size() == 2u) << events.size();
    if (events.size() == 2u) {
        EXPECT_EQ(events[0].mCode, HTTPTransfer::kRunning);
    }
    EXPECT_EQ(events.back().mCode, HTTPTransfer::kDone);
    EXPECT_EQ(events.back().mBytes, seen);

    // Without a recording the whole reply is there.
    live.Demo().Stop();
    EXPECT_EQ(transfer.GetContent(), body);
}

TEST(DemoHttp, AReplayConnectsNowhereAndEachTransferTakesOnlyItsOwnResult)
{
    DemoApp app;
    app.InitMainThreadForTest();
    app.Demo().StartPlaying();
    HTTPTransfer first, second;
    // Port 9 of this machine: a real attempt would fail at once, the replay must not make one.
    first.Post("http://127.0.0.1:9/score", "a=1");
    second.Post("http://127.0.0.1:9/score", "a=2");

    DemoStreamWriter writer(app.Demo().State().mBuffer);
    DemoEvent result;
    result.mKind = DemoEventKind::HttpResult;
    result.mNumber = second.GetTransferId();
    result.mCode = HTTPTransfer::kNotFound;
    writer.Write(result);
    result.mNumber = first.GetTransferId();
    result.mCode = HTTPTransfer::kDone;
    result.mBytes = "recorded body";
    writer.Write(result);

    EXPECT_EQ(first.GetResult(), HTTPTransfer::kRunning); // the other transfer's result comes first
    EXPECT_EQ(second.GetResult(), HTTPTransfer::kNotFound);
    EXPECT_EQ(first.GetResult(), HTTPTransfer::kDone);
    EXPECT_EQ(first.GetContent(), "recorded body");
    EXPECT_FALSE(first.IsActive());
    EXPECT_EQ(app.Demo().State().mDesyncs, 0);
}
