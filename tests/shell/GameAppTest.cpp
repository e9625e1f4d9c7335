// The game application's start: settings from "game.ini", the data-file check against "xml.sig",
// the loading screen's layout and bar, shutdown blocking and focus pauses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "ShellTestSupport.h"
#include "data/CStringTable.h"
#include "graphics/Graphics.h"
#include "shell/CGameApp.h"
#include "shell/CLoadingScreen.h"
#include "shell/DataFileCheck.h"
#include "shell/GameEntry.h"
#include "shell/IniFile.h"
#include "support/FakeDisplayApp.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using tilvan::CGameApp;

using shelltest::InFolder;
using shelltest::QuietGameApp;

TEST(DataChecksum, KnownValues)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    // The known checksum of "abc". A length of zero sums to 0, whatever the pointer.
    EXPECT_EQ(tilvan::Checksum(3, abc), 0xCA6598D0u);
    EXPECT_EQ(tilvan::Checksum(0, abc), 0u);
    // The signature file holds the value in decimal; all 32 bits count.
    tilvan::IniFile sig = tilvan::IniFile::Parse("[crc]\nconfig.xml=3395655888\n");
    // 3395655888 is 0xCA6598D0, which is above the int range. The cast back to uint32_t recovers
    // all 32 bits. Section and key also match "crc" and "config.xml" regardless of case.
    EXPECT_EQ(uint32_t(sig.GetInt("CRC", "CONFIG.XML", 0)), 0xCA6598D0u);
}

TEST(IniFiles, SectionsKeysAndDefaults)
{
    // The spaces around '=' are trimmed. A section that appears twice keeps its first value, so
    // log is 1 and not 9. Comment lines and CRLF endings are skipped.
    tilvan::IniFile ini = tilvan::IniFile::Parse("; note\r\n[debug]\r\nlog = 1\r\nfps=abc\r\nx=-7z\r\n"
                                                 "[other]\r\nlog=5\r\n[debug]\r\nlog=9\r\n");
    EXPECT_EQ(ini.GetInt("debug", "log", 0), 1);
    // A value without leading digits gives 0, not the default. "-7z" gives its leading -7.
    EXPECT_EQ(ini.GetInt("debug", "fps", 3), 0); // no digits read as 0
    EXPECT_EQ(ini.GetInt("debug", "x", 0), -7);
    EXPECT_EQ(ini.GetInt("other", "log", 0), 5);
    EXPECT_EQ(ini.GetInt("debug", "cheats", 42), 42);
    // A file that cannot be read acts as empty, so every key returns its default.
    EXPECT_EQ(tilvan::IniFile::Load("/no/such/file.ini").GetInt("debug", "log", 0), 0);
}

TEST(IniFiles, AGarbageFileIsReportedByLineAndEveryKeyKeepsItsDefault)
{
    testsupport::TempDir dir;
    // The explicit length of 56 keeps the embedded zero byte, where a plain C string would end.
    // The six "line" rows come after a blank line.
    dir.WriteFile("game.ini",
                  std::string("[debug]\nlog=1\nfps=on\nthis is not a setting\n[broken\n\x01\x00\x7f=\n", 56) +
                      "\nline\nline\nline\nline\nline\nline\n");
    testsupport::LogCapture log;
    tilvan::IniFile ini = tilvan::IniFile::Load(dir.File("game.ini"));
    EXPECT_EQ(ini.GetInt("debug", "log", 0), 1);
    EXPECT_EQ(ini.GetInt("debug", "fps", 0), 0);
    const std::string text = log.Text();
    const std::string file = dir.File("game.ini");
    // Each bad line is reported with its file and line number. The rest are summed in one count.
    for (const std::string& expected :
         {file + ":3: [debug] fps=on is not a whole number", file + ":4: is neither a [section] nor a key=value line",
          file + ":5: a section name without its closing ']'", file + ":6: holds a zero byte",
          file + ": 4 more lines that are not settings"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find(":2:"), std::string::npos) << "a good line is not reported";
}

TEST(IniFiles, AByteOrderMarkBeforeTheFirstSectionIsSkipped)
{
    tilvan::IniFile ini = tilvan::IniFile::Parse("\xEF\xBB\xBF[crc]\r\nconfig.xml=12\r\n");
    EXPECT_EQ(ini.GetInt("crc", "config.xml", 0), 12);
}

TEST_F(InFolder, TheDataCheckFindsEveryChangedUnsignedOrUnreadableFile)
{
    // An empty folder has nothing to check and reports no problem.
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), ""); // empty folder
    Write("properties/config.xml", "<data/>");
    Write("properties/gui.xml", "<data></data>");
    std::filesystem::create_directory("properties/old.xml"); // a folder is not a file
    Write("properties/notes.txt", "not checked");
    // Data files with no signature file give this message. The folder named old.xml and the .txt
    // file are not checked.
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "xml.sig is missing");
    Sign();
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "");
    Write("properties/gui.xml", "<data></dat>");
    // Changing a signed file is caught; restoring its bytes passes again.
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "properties/gui.xml does not match its signature");
    Write("properties/gui.xml", "<data></data>");
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "");
    Write("properties/extra.xml", "x");
    // A new file with no entry in the signature is compared against 0, so any content fails.
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "properties/extra.xml does not match its signature");
    Write("properties/extra.xml", ""); // an unsigned empty file sums to 0, as a missing key reads
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "");
    std::filesystem::remove_all("properties");
    // With the whole folder gone, signed files that are missing are not reported.
    EXPECT_EQ(tilvan::FindModifiedDataFile("xml.sig"), "");
}

TEST_F(InFolder, AChangedFileStopsTheGameWithItsMessageUnlessNoCheckIsSet)
{
    // No xml.sig is written, so the check fails as soon as the application is built.
    Write("properties/config.xml", "<data/>");
    {
        // The check runs inside the constructor, so its box goes to the headless message log.
        testing::internal::CaptureStderr();
        QuietGameApp app;
        std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(app.DataCheckFailed());
        EXPECT_TRUE(app.Lifecycle().ShuttingDown());
        EXPECT_NE(shown.find("[Error!] " + std::string(tilvan::kModifiedFilesMessage)), std::string::npos) << shown;
    }
    // no_check turns the data check off, and cheats=1 turns cheats on for the next application.
    Write("game.ini", "[debug]\nno_check=1\ncheats=1\n");
    {
        QuietGameApp app;
        EXPECT_FALSE(app.DataCheckFailed());
        EXPECT_FALSE(app.Lifecycle().ShuttingDown());
        EXPECT_TRUE(app.IsCheatsEnabled());
    }
}

TEST_F(InFolder, IdentityAndWindowSettings)
{
    tilvan::GetStringTable().Set(254, "Tamberlo");
    QuietGameApp app;
    // The title is string 254 followed by two spaces and the version.
    EXPECT_EQ(app.Product().mTitle, "Tamberlo  1.01");
    EXPECT_EQ(app.Settings().Key(), "Quendril\\Tamberlo");
    EXPECT_EQ(app.DisplayControl().Mode().mWidth, 1024);
    EXPECT_EQ(app.DisplayControl().Mode().mHeight, 768);
    EXPECT_TRUE(app.Lifecycle().OnlyOneCopy());
    EXPECT_TRUE(app.Loop().VSyncUpdates());
    EXPECT_EQ(app.GetCursor(), 5);
    EXPECT_FALSE(app.IsCheatsEnabled());
    EXPECT_TRUE(CGameApp::DesktopForcesFullScreen(1024, 768));
    // The desktop forces full screen when it is no larger than the 1024x768 window in either
    // direction. 1920x700 falls short in height, while 1280x800 exceeds it both ways.
    EXPECT_TRUE(CGameApp::DesktopForcesFullScreen(1920, 700));
    EXPECT_FALSE(CGameApp::DesktopForcesFullScreen(1280, 800));
}

// A level's end blocks the window's close; the game's own quit and the end of the session go through
// (the system ends the program soon after the session, and only a shutdown saves the game).
TEST_F(InFolder, ABlockedShutdownIgnoresTheWindowButNotQuitOrTheEndOfTheSession)
{
    struct Case {
        const char* name;
        bool blocked;
        std::function<void(QuietGameApp&)> ask;
        bool shutsDown;
    };
    Olvarn::AppMessage endSession;
    endSession.mKind = Olvarn::AppMessageKind::EndSession;
    // Only the blocked window close is held back. Quit and the end of the session shut down even
    // when blocked.
    const Case cases[] = {
        {"the window's close, not blocked", false, [](QuietGameApp& app) { app.ShutDownApp(); }, true},
        {"the window's close, blocked", true, [](QuietGameApp& app) { app.ShutDownApp(); }, false},
        {"the game's quit, blocked", true, [](QuietGameApp& app) { app.Quit(); }, true},
        {"the end of the session, blocked", true, [&](QuietGameApp& app) { app.WindowProc(endSession); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh application for each case, so one case's shutdown doesn't carry into the next.
        QuietGameApp app;
        app.SetShutdownBlocked(c.blocked);
        c.ask(app);
        EXPECT_EQ(app.Lifecycle().ShuttingDown(), c.shutsDown);
    }
}

// The game's operations go through the door to the running game application; without one the door
// makes no screen, since building one already loads pictures and resets the player.
TEST_F(InFolder, TheDoorHandsTheGamesOperationsToTheApplicationAndMakesNoScreenWithoutOne)
{
    namespace services = tilvan::services;
    {
        QuietGameApp app;
        // Blocking through the services reaches the running application, so its window close is
        // ignored.
        services::BlockShutdown(true);
        app.ShutDownApp();
        EXPECT_FALSE(app.Lifecycle().ShuttingDown());
        auto* screen = new tilvan::CLoadingScreen();
        services::SetScreen([screen] { return screen; });
        // The screen the factory makes is held as pending, not yet current.
        EXPECT_EQ(app.ScreenHolder().Pending(), screen);
        EXPECT_TRUE(services::IsLiveScreen(screen));
        services::Quit();
        EXPECT_TRUE(app.Lifecycle().ShuttingDown());
    }
    bool made = false;
    // With the application gone, the factory must never be called, cheats read as off, and no page
    // opens.
    services::SetScreen([&made]() -> tilvan::CScreen* {
        made = true;
        return nullptr;
    });
    EXPECT_FALSE(made);
    EXPECT_FALSE(services::CheatsEnabled());
    EXPECT_FALSE(services::OpenPage("http://127.0.0.1:1/"));
}

TEST_F(InFolder, FocusChangesMoveTheCurrentScreensPauseCounter)
{
    QuietGameApp app;
    app.GetWidgetManager()->AddWidget(&app.ScreenHolder());
    auto* screen = new tilvan::CLoadingScreen();
    app.SetScreen(screen);
    // Update runs before the focus changes, so the screen set above is the one they reach.
    app.ScreenHolder().Update();
    app.OnAppDeactivated();
    EXPECT_EQ(screen->PauseCount(), -1);
    app.AddScreenPause(true);
    EXPECT_FALSE(screen->IsPaused());
    app.OnAppActivated();
    // After deactivation the count is -1. With one pause added the screen is still not paused;
    // only activation tips it into a pause.
    EXPECT_TRUE(screen->IsPaused());
    app.RemoveScreen();
    EXPECT_EQ(app.ScreenHolder().Current(), nullptr);
}

TEST_F(InFolder, TheLoadingLayoutTakesTheMenuRowsThenTheBranchRows)
{
    Write("properties/mainmenu.xml", R"(<data><loading_image image="A" pos="1 2"/>
                                         <loading_image image="B" pos="3.9 4"/></data>)");
    Write("properties/branches", R"(<data><loading_image image="C" pos="5 6"/></data>)");
    Write("game.ini", "[debug]\nno_check=1\n");
    QuietGameApp app;
    const std::vector<tilvan::LoadingImageEntry>& rows = tilvan::LoadingImages();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].image, "A");
    // Positions are kept as floats, here 3.9, and the branch rows come after both menu rows.
    EXPECT_EQ(rows[1].pos.x, 3.9f);
    EXPECT_EQ(rows[2].image, "C");

    // A broken branch file costs only its own rows.
    Write("properties/branches", "<data><loading_image");
    QuietGameApp again;
    // A branch file that fails to parse drops only its own row; the two menu rows stay.
    EXPECT_EQ(tilvan::LoadingImages().size(), 2u);
}

TEST_F(InFolder, TheLoadingBarFollowsTheLoadingCounters)
{
    Write("game.ini", "[debug]\nno_check=1\n");
    Write("properties/mainmenu.xml", R"(<data><loading_image image="IMAGE_BACK" pos="0 0"/></data>)");
    Write("properties/branches", R"(<data><loading_image image="IMAGE_LOGO" pos="100.7 50"/></data>)");
    QuietGameApp app;
    testsupport::UseFakeDisplay(app);
    shelltest::TestResources resources;
    resources.AddImage("IMAGE_BACK", 1024, 768);
    resources.AddImage("IMAGE_LOGO", 300, 100);
    resources.AddImage("IMAGE_GUI_LOADING_PROGRESS", 420, 26);
    tilvan::CLoadingScreen screen;
    screen.Resize(0, 0, 1024, 768);
    auto draw = [&] {
        shelltest::RecordingImage canvas;
        Olvarn::Graphics g(&canvas);
        screen.Draw(g);
        return canvas.mBlits;
    };
    std::vector<shelltest::RecordingImage::Blit> blits = draw();
    ASSERT_EQ(blits.size(), 2u);      // progress 0: no bar
    // With progress at 0 only the two pictures are drawn. The branch picture's x of 100.7 is
    // truncated to 100.
    EXPECT_EQ(blits[1].dest.mX, 100); // branch rows drawn above, at truncated positions

    app.Loading().Start();
    app.Loading().SetTaskCount(4);
    app.Loading().CompleteTask();
    // A quarter grown: the picture's left part, closed by the picture's own rounded right end.
    blits = draw();
    ASSERT_EQ(blits.size(), 4u);
    // One of four tasks is a quarter of 420, which is 105. The bar is centred on the 1024 width
    // and moved 10 left: 512 - 210 - 10 = 292. It sits at y 671.
    EXPECT_EQ(blits[2].dest.mX, 512 - 210 - 10);
    EXPECT_EQ(blits[2].dest.mY, 671);
    EXPECT_EQ(blits[2].source.mX, 0);
    EXPECT_EQ(blits[2].dest.mWidth + blits[3].dest.mWidth, 105);
    EXPECT_EQ(blits[3].dest.mX, blits[2].dest.mX + blits[2].dest.mWidth);
    EXPECT_EQ(blits[3].dest.mY, 671);
    EXPECT_EQ(blits[3].source.mX + blits[3].source.mWidth, 420);
    // The closing piece is the picture's last 14 columns, drawn right after the grown part.
    EXPECT_EQ(blits[3].source.mWidth, 14);
    app.Loading().SetLoaded(true);
    blits = draw();
    ASSERT_EQ(blits.size(), 4u);
    EXPECT_EQ(blits[2].dest.mWidth + blits[3].dest.mWidth, 420);
    EXPECT_EQ(blits[3].source.mX, 420 - 14);
    // The width is halved with integer division: 301 / 2 = 150.
    EXPECT_EQ(tilvan::CLoadingScreen::BarX(1024, 301), 512 - 150 - 10);

    // Without its picture a loading screen still draws, without a bar.
    resources.RemoveImage("IMAGE_GUI_LOADING_PROGRESS");
    tilvan::CLoadingScreen barless;
    barless.Resize(0, 0, 1024, 768);
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    barless.Draw(g);
    // With the bar's picture removed, only the two pictures from the layout rows are drawn.
    EXPECT_EQ(canvas.mBlits.size(), 2u);
}

TEST_F(InFolder, TheLoadingScreenIsDrawnAgainOnlyWhenItsPictureChanges)
{
    Write("game.ini", "[debug]\nno_check=1\n");
    Write("properties/mainmenu.xml", R"(<data><loading_image image="IMAGE_STRIP" pos="0 0"/></data>)");
    QuietGameApp app;
    testsupport::UseFakeDisplay(app);
    shelltest::TestResources resources;
    // The strip has three frames shown for 100 ms each. Each Update advances 10 ms.
    resources.Animate(resources.AddImage("IMAGE_STRIP", 120, 30, 3, 1), 3, 100); // 100 ms a frame
    resources.AddImage("IMAGE_GUI_LOADING_PROGRESS", 400, 26);
    tilvan::CLoadingScreen screen;
    screen.Resize(0, 0, 1024, 768);
    auto drawn = [&] {
        shelltest::RecordingImage canvas;
        Olvarn::Graphics g(&canvas);
        screen.Draw(g);
        screen.mDirty = false;
    };
    // Whole 10 ms updates; whether anything asked for a draw meanwhile.
    auto update = [&](int updates) {
        for (int i = 0; i < updates; ++i)
            screen.Update();
        return screen.mDirty;
    };
    EXPECT_TRUE(update(1)); // never drawn
    drawn();
    EXPECT_FALSE(update(1)); // 20 ms into a 100 ms frame
    EXPECT_FALSE(update(5));
    // The 8th, 9th and 10th updates after the last draw reach 100 ms, and the strip's next frame
    // calls for a draw.
    EXPECT_TRUE(update(3)); // the next frame of the strip
    drawn();
    EXPECT_FALSE(update(1));
    app.Loading().Start();
    app.Loading().SetTaskCount(400);
    // One task of 400 on a 400-wide bar grows it by one pixel, which is enough to call for a draw.
    app.Loading().CompleteTask(); // one pixel of the bar
    EXPECT_TRUE(update(1));
    drawn();
    EXPECT_FALSE(update(1));
}

TEST(GameEntry, EveryKindOfFailureIsShownAndEndsWithOneAfterTheCleanUp)
{
    struct Case {
        const char* name;
        std::function<int()> body;
        std::string shown;
        int code;
    };
    const std::vector<Case> cases = {
        {"success", [] { return 0; }, "", 0},
        {"text", []() -> int { throw "Unable to load XML document into the parser"; },
         "Unable to load XML document into the parser", 1},
        {"string", []() -> int { throw std::string("bad string"); }, "bad string", 1},
        {"standard exception", []() -> int { throw std::logic_error("Dead Reference Detected"); },
         "Dead Reference Detected", 1},
        {"anything else", []() -> int { throw 42; }, "An unknown error ended the program.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> shown;
        int cleanUps = 0;
        // Thrown text, strings and standard exceptions are shown as they are; anything else gets
        // the generic message. A failure returns 1 and runs the clean-up once. Success runs no
        // clean-up, and the clean-up's own throw never escapes.
        int code = tilvan::RunGuarded(
            c.body, [&](const std::string& text) { shown.push_back(text); },
            [&] {
                ++cleanUps;
                throw "a failing clean-up is swallowed";
            });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shown, c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
        EXPECT_EQ(cleanUps, c.code);
    }
}
