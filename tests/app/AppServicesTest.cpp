// Application services: message boxes bracketed by the system-popup calls, the error log, the
// clipboard, URL opening, the mute counter, crash-report facts, the version file and image helpers.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include <filesystem>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "core/Rect.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/MessageBox.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/VideoSystem.h"
#include "platform/files/Paths.h"
#include "platform/input/Clipboard.h"
#include "platform/network/Url.h"
#include "resources/ImageLib.h"
#include "sound/MusicInterface.h"
#include "support/TempDir.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;
using apptest::CountingApp;

namespace
{

// Records the order of popup begins and ends and of URL failures. It replaces LaunchUrl, so no
// browser is started; mLaunchWorks chooses what the launch reports.
struct ServicesApp : CountingApp {
    void BeginSystemPopup() override
    {
        mLog.push_back("begin");
        CountingApp::BeginSystemPopup();
    }
    void EndSystemPopup() override
    {
        mLog.push_back("end");
        CountingApp::EndSystemPopup();
    }
    bool LaunchUrl(const std::string& url) override
    {
        mLaunched.push_back(url);
        return mLaunchWorks;
    }
    void OnUrlOpenFailed(const std::string& url) override
    {
        mLog.push_back("url failed " + url);
        CountingApp::OnUrlOpenFailed(url);
    }
    std::vector<std::string> mLog;
    std::vector<std::string> mLaunched;
    bool mLaunchWorks = true;
};

// Records every volume it is given, so the last entry is the volume currently applied.
class VolumeMusic : public MusicInterface
{
public:
    void SetVolume(double volume) override { mVolumes.push_back(volume); }
    std::vector<double> mVolumes;
};

// Reads the whole file as bytes, or gives an empty string when the file cannot be opened. A
// missing log then simply fails the find checks.
std::string ReadAll(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::string();
    std::string bytes;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Channels within one step: the copy is drawn with the ordinary blend, which may round a full
// channel down by one.
bool SamePixel(uint32_t a, uint32_t b)
{
    // Each of the four 8-bit channels is compared. For example, 0xFE against 0xFF passes, while
    // 0xFD against 0xFF fails.
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (ca - cb > 1 || cb - ca > 1)
            return false;
    }
    return true;
}

// Keeps SDL's video (and so its clipboard) running for a test.
struct VideoUser {
    // Acquire reports its failure text in mError, so a test can assert mRunning and show the
    // reason.
    VideoUser() { mRunning = VideoSystem::Acquire(mError); }
    ~VideoUser()
    {
        // Release is called only after a successful Acquire.
        if (mRunning)
            VideoSystem::Release();
    }
    bool mRunning = false;
    std::string mError;
};

TEST(MessageBoxes, AreBracketedByTheSystemPopupAndAnswerTheDefaultHeadless)
{
    ServicesApp app;
    // With no display, the box answers its default button: Yes normally, and No when MB_DEFBUTTON2
    // marks the second button as default.
    EXPECT_EQ(app.ShowMessageBox("Quit?", "Question", MB_YESNO), IDYES);
    EXPECT_EQ(app.ShowMessageBox("Quit?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Each of the three popups produces one begin and end pair, in order.
    app.ShowFatalMessage("broken");
    EXPECT_EQ(app.mLog, (std::vector<std::string>{"begin", "end", "begin", "end", "begin", "end"}));
}

TEST(MessageBoxes, ScreensaverModeLogsInsteadOfShowing)
{
    ServicesApp app;
    // In screensaver mode no popup opens, so the log of begins and ends stays empty.
    app.Idle().SetScreenSaver(true);
    EXPECT_EQ(app.ShowMessageBox("saver text", "T", MB_YESNO), IDOK);
    app.ShowFatalMessage("saver fatal");
    EXPECT_TRUE(app.mLog.empty());
    // Each text goes to ScrError.txt followed by a space, in the error log's line format.
    std::string log = ReadAll(Paths::ProductDataFolder() + "/ScrError.txt");
    EXPECT_NE(log.find("saver text "), std::string::npos);
    EXPECT_NE(log.find("saver fatal "), std::string::npos);
}

TEST(MessageBoxes, EndingAPopupForgetsKeysAndTheTimeItWasUp)
{
    ServicesApp app;
    // The app is full-screen here, the case where a popup stops the game's input.
    app.DisplayControl().Mode().mWindowed = false;
    app.GetWidgetManager()->mKeyDown[65] = true;
    // The app is pumped until tick 100, holding key 65 down.
    ASSERT_TRUE(app.PumpUntil(100));
    // The popup stays up for 5000 ms of the test clock.
    app.mTestClock.Advance(5000);
    // Ending the popup clears held keys, so a key released while the box had focus does not stay
    // down.
    app.EndSystemPopup();
    EXPECT_FALSE(app.GetWidgetManager()->IsKeyDown(65));
    const int updates = app.Loop().UpdateCount();
    // Pumping 100 ms more gives about 10 updates, roughly 10 ms each. A catch-up for the 5000 ms
    // the popup was up would give about 500.
    ASSERT_TRUE(app.PumpUntil(app.mTestClock.mNow + 100));
    EXPECT_NEAR(app.Loop().UpdateCount() - updates, 10, 1) << "no catch-up for the time the popup was up";
    EXPECT_FALSE(app.Focus().InSystemPopup());
    // Without a display device there is no full-screen surface to leave.
    app.BeginSystemPopup();
    EXPECT_FALSE(app.Focus().InSystemPopup());
}

TEST(MessageBoxes, InputMadeAtTheBoxNeverReachesTheGame)
{
    // SDL's event queue needs video running.
    VideoUser video;
    ASSERT_TRUE(video.mRunning) << video.mError;
    const struct {
        const char* name;
        void (*show)(ServicesApp&);
    } kBoxes[] = {
        {"message box", [](ServicesApp& app) { app.ShowMessageBox("Quit?", "Question", MB_YESNO); }},
        {"fatal message", [](ServicesApp& app) { app.ShowFatalMessage("broken"); }},
    };
    for (const auto& box : kBoxes) {
        SCOPED_TRACE(box.name);
        // The flush leaves only the four events pushed below in the queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event events[4] = {};
        events[0].type = SDL_KEYDOWN;
        events[0].key.state = SDL_PRESSED;
        events[0].key.keysym.scancode = SDL_SCANCODE_RETURN;
        events[1].type = SDL_TEXTINPUT;
        SDL_strlcpy(events[1].text.text, "y", sizeof(events[1].text.text));
        events[2].type = SDL_MOUSEBUTTONDOWN;
        events[2].button.button = SDL_BUTTON_LEFT;
        events[2].button.state = SDL_PRESSED;
        events[3].type = SDL_USEREVENT; // not input: it must survive the flush
        for (SDL_Event& event : events)
            ASSERT_EQ(SDL_PushEvent(&event), 1);
        ServicesApp app;
        box.show(app);
        SDL_Event left[8];
        // Key, text and mouse-button events all lie in the range from SDL_KEYDOWN to
        // SDL_MOUSEWHEEL, so none may remain after the box. The user event must still be there.
        EXPECT_EQ(SDL_PeepEvents(left, 8, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL), 0);
        EXPECT_EQ(SDL_PeepEvents(left, 8, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
    }
    // The leftover user event is flushed so it cannot reach later tests.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST(MessageBoxes, FullScreenPopupShowsTheDesktopFirst)
{
    // A fake display that counts each flip to the desktop.
    struct FlipCountingDisplay : DisplayFake {
        using DisplayFake::DisplayFake;
        DisplayResult FlipToDesktop() override
        {
            ++*mFlips;
            return DisplayError::Ok;
        }
        int* mFlips = nullptr;
    };
    int flips = 0;
    auto display = std::make_unique<FlipCountingDisplay>(SurfaceFormat::Xrgb8888());
    display->mFlips = &flips;
    CountingApp app;
    app.DisplayControl().SetDevice(new DDInterface(&app, app.DisplayControl().Options(), std::move(display)));

    // In a window the box sits beside the game; nothing is flipped and input keeps flowing.
    app.DisplayControl().Mode().mWindowed = true;
    // In a window no flip happens, and the app does not enter the system-popup state.
    app.BeginSystemPopup();
    EXPECT_EQ(flips, 0);
    EXPECT_FALSE(app.Focus().InSystemPopup());

    app.DisplayControl().Mode().mWindowed = false;
    // Full-screen, the app flips to the desktop once before the box and is then in the system
    // popup until it ends.
    app.BeginSystemPopup();
    EXPECT_EQ(flips, 1);
    EXPECT_TRUE(app.Focus().InSystemPopup());
    app.EndSystemPopup();
    EXPECT_FALSE(app.Focus().InSystemPopup());
}

TEST(ErrorLogDeathTest, TheFirstLineOfAProcessEmptiesTheLogAndLaterLinesAppend)
{
    // The block runs in a new child process, where nothing has been logged yet. Its planted old
    // contents must be gone, and each line must be the text, a space, HH:MM:SS, a space, 1000 and
    // CRLF.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so this is its first line.
    EXPECT_EXIT(
        {
            std::string path = Paths::ProductDataFolder() + "/ScrError.txt";
            Paths::MakeFolders(Paths::ProductDataFolder());
            std::FILE* old = std::fopen(path.c_str(), "wb");
            std::fputs("old contents\r\n", old);
            std::fclose(old);
            CountingApp app;
            app.AppendErrorLog("first");
            app.AppendErrorLog("second");
            std::string log = ReadAll(path);
            std::regex line("first \\d\\d:\\d\\d:\\d\\d 1000\\r\\nsecond \\d\\d:\\d\\d:\\d\\d 1000\\r\\n");
            std::exit(std::regex_match(log, line) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Clipboard, CarriesWindows1252TextThroughTheDesktopsUtf8)
{
    VideoUser video;
    ASSERT_TRUE(video.mRunning) << video.mError;
    CountingApp app;
    // The bytes 0xE9 and 0x80 lie outside ASCII. They must survive the round trip through SDL's
    // UTF-8 clipboard, both through the app and through Clipboard directly.
    app.CopyToClipboard("caf\xE9 \x80 10");
    EXPECT_EQ(app.GetClipboardText(), "caf\xE9 \x80 10");
    EXPECT_EQ(Clipboard::GetText(), "caf\xE9 \x80 10");

    // A demo being played neither writes nor reads the player's clipboard.
    app.Demo().StartPlaying();
    // During playback the copy is dropped and reading gives an empty string. After Stop the
    // earlier text is back, so the demo's copy never reached the desktop clipboard.
    app.CopyToClipboard("from the demo");
    EXPECT_EQ(app.GetClipboardText(), "");
    app.Demo().Stop();
    EXPECT_EQ(app.GetClipboardText(), "caf\xE9 \x80 10");
}

TEST(Clipboard, WithoutVideoThereIsNoClipboard)
{
    // An earlier test in this process may leave video running, and then the premise of this test
    // does not hold.
    if (VideoSystem::IsRunning())
        GTEST_SKIP() << "video is running in this process";
    EXPECT_FALSE(Clipboard::SetText("x"));
    EXPECT_EQ(Clipboard::GetText(), "");
}

TEST(UrlOpening, OnlyHttpAndHttpsAddressesAreOpenable)
{
    struct Case {
        const char* url;
        bool openable;
    };
    // The scheme is matched without regard to case, and a host must follow the slashes. Spaces,
    // newlines, other schemes, no scheme and the empty string are all refused.
    for (Case c :
         {Case{"http://example.org/", true}, Case{"HTTPS://example.org/a?b=c", true}, Case{"https://", false},
          Case{"ftp://example.org", false}, Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
          Case{"example.org", false}, Case{"http://a b", false}, Case{"http://a\nb", false}, Case{"", false}}) {
        EXPECT_EQ(Url::IsOpenable(c.url), c.openable) << c.url;
    }
    // Open also refuses an address that is not openable.
    EXPECT_FALSE(Url::Open("ftp://example.org"));
}

TEST(UrlOpening, StartsOnceReportsFailureAndQuitsWhenConfirmed)
{
    ServicesApp app;
    // A second request while the first is still opening reports success without launching again,
    // so only one launch is recorded.
    EXPECT_TRUE(app.OpenUrl("https://example.org/help", true));
    EXPECT_TRUE(app.OpenUrl("https://example.org/help", true));
    EXPECT_EQ(app.mLaunched.size(), 1u);
    EXPECT_TRUE(app.UrlOpen().Opening());
    // The opening records the clock's tick at the time of the request.
    EXPECT_EQ(app.UrlOpen().StartTick(), static_cast<int>(app.mTestClock.TickCount()));
    // Confirmation ends the opening and starts the shutdown.
    app.OnUrlOpenConfirmed("https://example.org/help");
    EXPECT_FALSE(app.UrlOpen().Opening());
    EXPECT_TRUE(app.Lifecycle().ShuttingDown());

    ServicesApp refused;
    // An address that is not openable is never launched, and its failure is reported all the same.
    EXPECT_FALSE(refused.OpenUrl("file:///etc/passwd", false));
    EXPECT_TRUE(refused.mLaunched.empty());
    // A launch that fails takes the same failure path, and neither case shuts the app down.
    refused.mLaunchWorks = false;
    EXPECT_FALSE(refused.OpenUrl("http://example.org", true));
    EXPECT_EQ(refused.mLog,
              (std::vector<std::string>{"url failed file:///etc/passwd", "url failed http://example.org"}));
    EXPECT_FALSE(refused.UrlOpen().Opening());
    EXPECT_FALSE(refused.Lifecycle().ShuttingDown());
}

TEST(Muting, TheCounterMutesUntilEveryMuteIsUndone)
{
    CountingApp app;
    auto* music = new VolumeMusic();
    app.Sound().SetMusic(music);
    // Two automatic mutes and one manual mute give a count of 3, with 2 automatic, and the music
    // volume drops to 0.
    app.SetMusicVolume(0.5);
    app.Mute(true);
    app.Mute(true);
    app.Mute(false);
    EXPECT_EQ(app.Sound().MuteCount(), 3);
    EXPECT_EQ(app.Sound().AutoMuteCount(), 2);
    EXPECT_TRUE(app.Sound().IsMuted());
    EXPECT_EQ(music->mVolumes.back(), 0.0);
    // Two undos leave the count at 1, so the volume stays at 0.
    app.Unmute(false);
    app.Unmute(true);
    EXPECT_EQ(music->mVolumes.back(), 0.0);
    // The last undo brings both counts to 0 and restores the music volume of 0.5.
    app.Unmute(true);
    EXPECT_FALSE(app.Sound().IsMuted());
    EXPECT_EQ(app.Sound().AutoMuteCount(), 0);
    EXPECT_EQ(music->mVolumes.back(), 0.5);
    // With nothing to undo, the volumes are still applied again.
    size_t applied = music->mVolumes.size();
    // The count does not go below 0.
    app.Unmute(false);
    EXPECT_EQ(app.Sound().MuteCount(), 0);
    EXPECT_EQ(music->mVolumes.size(), applied + 1);
    EXPECT_EQ(app.Sound().MusicVolume(), 0.5);

    // Hiding the window sets the music volume to 0 and marks the app hidden.
    app.HideAppWindow();
    EXPECT_EQ(app.Sound().MusicVolume(), 0.0);
    EXPECT_TRUE(app.Focus().Hidden());
}

TEST(Sound, ServicesWithoutASoundManagerDoNothing)
{
    CountingApp app;
    // With no sound manager these calls have no effect, and the system volume reads 0.
    app.PlaySoundOnce(3);
    app.PlaySoundPanned(3, -500);
    app.SetSystemVolume(0.3);
    EXPECT_EQ(app.GetSystemVolume(), 0.0);
}

TEST(CrashReport, DescribesProductVersionUptimeScreenAndThread)
{
    CountingApp app;
    app.Product().mName = "Tamberlo";
    app.Product().mVersion = "1.2.3";
    // The clock advances 26 h 2 min 3 s 999 ms, which shows as 26:02:03. Hours do not wrap at 24
    // and the milliseconds are dropped.
    app.mTestClock.Advance((26 * 3600 + 2 * 60 + 3) * 1000 + 999);
    char thread[16];
    // The thread number appears in uppercase hex with no prefix.
    std::snprintf(thread, sizeof thread, "%X", static_cast<unsigned>(app.Lifecycle().MainThreadNumber()));
    EXPECT_NE(app.Lifecycle().MainThreadNumber(), 0u);
    EXPECT_EQ(app.DescribeForCrashReport(), std::string("Product: Tamberlo\r\nVersion: 1.2.3\r\nTime Loaded: "
                                                        "26:02:03\r\nFullscreen: No\r\nPrimary ThreadId: ") +
                                                thread + "\r\n");
    // Leaving windowed mode turns the Fullscreen line to Yes.
    app.DisplayControl().Mode().mWindowed = false;
    EXPECT_NE(app.DescribeForCrashReport().find("\r\nFullscreen: Yes\r\n"), std::string::npos);
    EXPECT_EQ(app.GetExtraCrashText(), "");
}

TEST(ProductVersion, ComesFromTheFirstLineOfTheVersionFileBesideTheProgram)
{
    testsupport::TempDir dir;
    // Only the first line is the version, and its CR LF is not part of it.
    dir.WriteFile("game.version", "1.0.3\r\nbuilt somewhere\r\n");
    CountingApp app;
    // The path is given without its extension, and .version is appended. A missing file gives an
    // empty version.
    EXPECT_EQ(app.ReadProductVersion(dir.File("game")), "1.0.3");
    EXPECT_EQ(app.ReadProductVersion(dir.File("missing")), "");
    // A first line of 10000 characters is cut to 256.
    dir.WriteFile("long.version", std::string(10000, '7'));
    EXPECT_EQ(app.ReadProductVersion(dir.File("long")).size(), 256u);
}

TEST(ProductVersion, TheApplicationTakesTheVersionFileOfItsOwnProgramAtConstruction)
{
    const std::string file = Olvarn::Paths::ExecutablePath() + ".version";
    // The file lies beside the one program every run of this build shares: two runs side by side (a
    // developer's beside a repeat loop) would write and remove it under each other.
    const int lockFd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lockFd, 0);
    // The call blocks until no other run holds the lock.
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    // Closing the descriptor releases the lock, even when an assertion leaves the test early.
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{lockFd};
    {
        std::ofstream out(file, std::ios::binary);
        out << "4.5.6\n";
    }
    CountingApp app;
    // The file is removed straight after construction, so the version must have been read then.
    // The next app finds no file and reports an empty version.
    std::filesystem::remove(file);
    EXPECT_EQ(app.Product().mVersion, "4.5.6");
    CountingApp without;
    EXPECT_EQ(without.Product().mVersion, "");
}

// Gives the app a display device over a fake XRGB8888 display, so the image services have
// something to create images on.
class ImageServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.DisplayControl().SetDevice(new DDInterface(&app, app.DisplayControl().Options(),
                                                       std::make_unique<DisplayFake>(SurfaceFormat::Xrgb8888())));
    }
    CountingApp app;
};

TEST_F(ImageServicesTest, LoadImageFileFillsADisplayImageOrGivesNone)
{
    testsupport::TempDir dir;
    ImageLib::Image source;
    ASSERT_TRUE(source.Create(3, 2));
    for (int i = 0; i < 6; ++i)
        source.GetBits()[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x101010);
    ASSERT_TRUE(ImageLib::SavePng(dir.File("tiny.png"), source));
    // The name is given without an extension and the PNG is still found. An absent file gives
    // null.
    std::unique_ptr<DDImage> image(app.LoadImageFile(dir.File("tiny")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetBits()[5], 0xFF505050u);
    EXPECT_EQ(app.LoadImageFile(dir.File("absent")), nullptr);
}

TEST_F(ImageServicesTest, CopyImageRectTakesTheRegionAndTheCellLayout)
{
    // Pure colours, which every pixel format of the display keeps exactly: column by column red,
    // green, blue, white.
    constexpr uint32_t kColumns[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    MemoryImage source;
    std::vector<uint32_t> bits(16);
    for (int i = 0; i < 16; ++i)
        bits[static_cast<size_t>(i)] = kColumns[i % 4] & (i / 4 == 3 ? 0xFF000000u : 0xFFFFFFFFu);
    source.SetBits(bits.data(), 4, 4);
    // The source is laid out as two cell columns, which the copy must carry over.
    source.mNumCols = 2;
    // The rectangle starts at column 1, row 2 and is 2 by 2. Its first row is green then blue, and
    // its second row is the black row.
    std::unique_ptr<DDImage> copy(app.CopyImageRect(&source, Rect(1, 2, 2, 2)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetWidth(), 2);
    EXPECT_EQ(copy->GetHeight(), 2);
    const uint32_t expected[4] = {0xFF00FF00u, 0xFF0000FFu, 0xFF000000u, 0xFF000000u};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePixel(copy->GetBits()[i], expected[i])) << i << std::hex << " " << copy->GetBits()[i];
    EXPECT_EQ(copy->mNumCols, 2);
    // The duplicate keeps the full 4 rows. Its pixel 3 is the white of row 0.
    std::unique_ptr<DDImage> whole(app.DuplicateImage(&source));
    EXPECT_EQ(whole->GetHeight(), 4);
    EXPECT_TRUE(SamePixel(whole->GetBits()[3], 0xFFFFFFFFu));
}

TEST(ImageServices, WithoutADisplayDeviceNothingIsMade)
{
    CountingApp app;
    MemoryImage source;
    source.Create(2, 2);
    EXPECT_EQ(app.CopyImageRect(&source, Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(app.LoadImageFile("nothing"), nullptr);
    // Without a display device no image is made, and 3D is reported as off.
    EXPECT_FALSE(app.Is3DEnabled());
}

} // namespace
