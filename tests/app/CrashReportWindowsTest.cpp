// The crash report windows driven as the player would: pages, buttons, the upload with its
// progress, failure and retry, against a server on the loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/AppTestSupport.h"
#include "app/CrashReportApp.h"
#include "crash/CrashReportWindows.h"
#include "net/LoopbackServer.h"
#include "widgets/ButtonWidget.h"
#include "widgets/EditWidget.h"

using namespace Olvarn;
using Page = CrashReportWindows::Page;

namespace
{

// Every test builds its upload here from just the server, so the request a test expects can be
// rebuilt with BuildUploadRequest on a fresh copy and compared byte for byte.
CrashReporter::Upload SampleUpload(const std::string& server)
{
    CrashReporter::Upload upload;
    upload.mServer = server;
    upload.mProduct = "Tamberlo";
    upload.mVersion = "1.01";
    upload.mErrorTitle = "Exception at 0001:00001000";
    upload.mErrorText = "Exception: Access Violation (code 0xc0000005)\r\nModule: tamberlo\r\n";
    return upload;
}

// Updates every 10 ms of real time until the page changes or the windows are done (at most maxMs).
void UpdateWhile(CrashReportWindows& windows, Page page, int maxMs = 10000)
{
    // The deadline keeps a stalled upload from hanging the test; callers then assert the page or
    // exit to see whether it finished.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    // The loop stops at whichever comes first: a new page, the windows asking to exit, or the
    // deadline.
    while (windows.GetPage() == page && !windows.ShouldExit() && std::chrono::steady_clock::now() < end) {
        windows.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The app and the transfer are declared before the windows in each test, so they are built first
// and outlive the windows that are given the app's address and a reference to the transfer.
struct Fixture {
    apptest::CountingApp app;
    HTTPTransfer transfer;
};

} // namespace

TEST(CrashReportWindowsTest, WithoutServerOnlyCloseNowAcrossTheWidth)
{
    Fixture f;
    CrashReportWindows windows(&f.app, f.transfer, SampleUpload(""));
    EXPECT_EQ(windows.GetPage(), Page::Crash);
    EXPECT_STREQ(windows.Caption(), "Fatal Error!");
    // With no server, the first page offers no Send Report.
    EXPECT_EQ(windows.FindButton(CrashReportWindows::kSendReport), nullptr);
    ButtonWidget* close = windows.FindButton(CrashReportWindows::kCloseNow);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->mWidth, 384);
    EXPECT_EQ(close->mLabel, "Close Now");
    windows.OnButtonRelease(CrashReportWindows::kCloseNow);
    EXPECT_TRUE(windows.ShouldExit());
}

// Real clicks through the widget manager: a page change removes the very button that reports the
// click, which must outlive its own report.
TEST(CrashReportWindowsTest, ClicksThroughTheWidgetManagerChangePages)
{
    Fixture f;
    // The address only has to make Send Report appear. The test leaves from the Details page
    // before Continue, so no upload is started.
    CrashReportWindows windows(&f.app, f.transfer, SampleUpload("127.0.0.1:1"));
    f.app.GetWidgetManager()->AddWidget(&windows);
    // The mouse moves before the press so the manager finds the button under the cursor. Update
    // runs after each click so the next check sees the following frame.
    auto click = [&](int x, int y) {
        f.app.GetWidgetManager()->OnMouseMove(x, y);
        f.app.GetWidgetManager()->OnMouseDown(x, y, 1);
        f.app.GetWidgetManager()->OnMouseUp(x, y, 1);
        windows.Update();
    };
    // Both clicks land on the button row, on its left and right halves.
    click(100, 280); // "Send Report"
    EXPECT_EQ(windows.GetPage(), Page::Details);
    click(300, 280); // "Abort"
    EXPECT_TRUE(windows.ShouldExit());
    // The manager is removed first because the windows are destroyed at the end of scope while the
    // app in the fixture lives on.
    f.app.GetWidgetManager()->RemoveWidget(&windows);
}

TEST(CrashReportWindowsTest, SendReportUploadsTheUsersTextAndEnds)
{
    // The server answers one request with 200 and an empty body.
    httptest::LoopbackServer server({httptest::Send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")});
    Fixture f;
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    CrashReportWindows windows(&f.app, f.transfer, SampleUpload(host));
    ASSERT_NE(windows.FindButton(CrashReportWindows::kSendReport), nullptr);
    EXPECT_EQ(windows.FindButton(CrashReportWindows::kCloseNow)->mWidth, 188);
    windows.OnButtonRelease(CrashReportWindows::kSendReport);
    EXPECT_EQ(windows.GetPage(), Page::Details);
    EXPECT_STREQ(windows.Caption(), "Error Details");
    ASSERT_NE(windows.UserTextEdit(), nullptr);
    // The text goes in one OnChar at a time, as typed keys would, and becomes the upload's user
    // text.
    for (char c : std::string("It froze after level 3"))
        windows.UserTextEdit()->OnChar(c);
    windows.OnButtonRelease(CrashReportWindows::kContinue);
    EXPECT_EQ(windows.GetPage(), Page::Progress);
    // On success the Progress page is never left for another page; the windows ask to exit
    // instead.
    UpdateWhile(windows, Page::Progress);
    EXPECT_TRUE(windows.ShouldExit());
    EXPECT_EQ(f.transfer.GetResult(), HTTPTransfer::kDone);
    CrashReporter::Upload expected = SampleUpload(host);
    expected.mUserText = "It froze after level 3";
    // The user text is the only field that differs from the sample upload.
    EXPECT_EQ(server.Request(), CrashReporter::BuildUploadRequest(expected));
}

TEST(CrashReportWindowsTest, FailureOffersRetryWhichSendsTheWholeRequestAgain)
{
    // Both the first attempt and the retry get the 500 reply; the test checks that exactly two
    // requests arrived.
    httptest::LoopbackServer server({httptest::Send("HTTP/1.1 500 Oops\r\n\r\n")}, 2);
    Fixture f;
    const std::string host = "127.0.0.1:" + std::to_string(server.Port());
    CrashReportWindows windows(&f.app, f.transfer, SampleUpload(host));
    windows.OnButtonRelease(CrashReportWindows::kSendReport);
    windows.OnButtonRelease(CrashReportWindows::kContinue);
    UpdateWhile(windows, Page::Progress);
    ASSERT_EQ(windows.GetPage(), Page::Failed);
    // The Failed page already holds an idle transfer, so Retry can post it again.
    EXPECT_EQ(f.transfer.GetResult(), HTTPTransfer::kIdle); // reset for the retry
    windows.OnButtonRelease(CrashReportWindows::kRetry);
    EXPECT_EQ(windows.GetPage(), Page::Progress);
    UpdateWhile(windows, Page::Progress);
    ASSERT_EQ(windows.GetPage(), Page::Failed);
    windows.OnButtonRelease(CrashReportWindows::kCancel);
    EXPECT_TRUE(windows.ShouldExit());
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The retry sends byte for byte the same request as the first attempt.
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_EQ(requests[0], CrashReporter::BuildUploadRequest(SampleUpload(host)));
}

TEST(CrashReportWindowsTest, ProgressDotsCountSecondsAndAbortEnds)
{
    // The server never replies, so the upload stays on Progress for as long as the test updates
    // it.
    httptest::LoopbackServer server({httptest::WaitClose()});
    Fixture f;
    CrashReportWindows windows(&f.app, f.transfer, SampleUpload("127.0.0.1:" + std::to_string(server.Port())));
    windows.OnButtonRelease(CrashReportWindows::kSendReport);
    windows.OnButtonRelease(CrashReportWindows::kContinue);
    EXPECT_EQ(windows.ProgressText(), "Please Wait");
    // The dots follow the count of Updates, not real time, because this loop never sleeps. After
    // 1100 updates, second is 11, 11 % 10 gives 1, and the text is "Please Wait ."; at 1000
    // updates it is back to no dots.
    for (int second = 1; second <= 11; ++second) {
        for (int i = 0; i < 100; ++i)
            windows.Update();
        SCOPED_TRACE(second);
        std::string expected = "Please Wait";
        for (int dot = 0; dot < second % 10; ++dot)
            expected += " .";
        EXPECT_EQ(windows.ProgressText(), expected);
    }
    EXPECT_EQ(windows.GetPage(), Page::Progress);
    windows.OnButtonRelease(CrashReportWindows::kAbortUpload);
    // After Abort the transfer gets up to 3 s to wind down to kAborted.
    UpdateWhile(windows, Page::Progress, 3000);
    EXPECT_TRUE(windows.ShouldExit());
    EXPECT_EQ(f.transfer.GetResult(), HTTPTransfer::kAborted);
}

TEST(CrashReportWindowsTest, HelperApplicationRunsUntilThePagesAreDone)
{
    HTTPTransfer transfer;
    CrashReportApp app;
    app.InitApp();
    app.Open(SampleUpload(""), transfer);
    ASSERT_NE(app.Windows(), nullptr);
    EXPECT_EQ(app.DisplayControl().Mode().mWidth, 400);
    EXPECT_EQ(app.DisplayControl().Mode().mHeight, 300);
    // The player's click arrives after a few frames; the main loop then ends by itself.
    std::atomic<bool> returned{false};
    // The click comes from another thread while RunApp blocks this one. If the loop has not
    // returned after about 5 s (500 waits of 10 ms), ShutDownApp forces it out.
    std::thread clicker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        app.Windows()->OnButtonRelease(CrashReportWindows::kCloseNow);
        for (int i = 0; i < 500 && !returned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned)
            app.ShutDownApp(); // a hung loop fails the test below instead of hanging it
    });
    auto start = std::chrono::steady_clock::now();
    app.RunApp();
    // This is set before the join so the clicker stops waiting and does not shut the app down
    // itself.
    returned = true;
    clicker.join();
    // The 4 s limit is below the clicker's 5 s fallback, so a loop that only ended through
    // ShutDownApp fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_TRUE(app.Windows()->ShouldExit());
}
