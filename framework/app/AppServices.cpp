// Small services the game calls on the application: message boxes and the error log, clipboard,
// URL opening, version and crash-report facts, sound playback and volumes, and image helpers.
#include <cstdio>
#include <ctime>
#include <fstream>

#include "app/AppState.h"
#include "app/OlvarnAppBase.h"
#include "core/CriticalSection.h"
#include "core/Rect.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/ThreadNumber.h"
#include "platform/display/Window.h"
#include "platform/files/Paths.h"
#include "platform/input/Clipboard.h"
#include "platform/input/InputFlush.h"
#include "platform/network/Url.h"
#include "resources/ImageLib.h"
#include "resources/ResourceManager.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "sound/SoundInstance.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// The first line of a process empties the log; later lines are appended.
bool gErrorLogStarted = false;

std::string ErrorLogPath()
{
    return Paths::ProductDataFolder() + "/ScrError.txt";
}

// The most of a version file that is read; a version is one short line.
constexpr std::streamsize kMaxVersionLength = 256;

} // namespace

// ---- Message boxes and the error log ----

void OlvarnAppBase::AppendErrorLog(const std::string& text)
{
    std::string folder = Paths::ProductDataFolder();
    Paths::MakeFolders(folder);
    std::FILE* file = std::fopen(ErrorLogPath().c_str(), gErrorLogStarted ? "ab" : "wb");
    if (!file)
        return;
    gErrorLogStarted = true;
    std::time_t now = std::time(nullptr);
    char clock[16] = "00:00:00";
    if (const std::tm* local = std::localtime(&now))
        std::strftime(clock, sizeof clock, "%H:%M:%S", local);
    std::fprintf(file, "%s %s %u\r\n", text.c_str(), clock, static_cast<unsigned>(mState->mClock->TickCount()));
    std::fclose(file);
}

void OlvarnAppBase::BeginSystemPopup()
{
    // The display shows the desktop's own drawing while the box is up, so the box can be seen.
    if (mState->mDisplay.Mode().mWindowed || !mState->mDisplay.Device())
        return;
    if (Display* display = mState->mDisplay.Device()->GetDisplay())
        display->FlipToDesktop();
    mState->mFocus.SetInSystemPopup(true);
}

void OlvarnAppBase::EndSystemPopup()
{
    if (!mState->mDisplay.Mode().mWindowed)
        mState->mFocus.SetInSystemPopup(false);
    // The time the box was up is not owed to the game as updates.
    mState->mMainLoop.ForgetTime(mState->mClock->NowMs());
    if (mState->mWidgetManager)
        mState->mWidgetManager->ClearKeyTable();
    // Keys and clicks made at the box were meant for the box, not for the game behind it.
    FlushPendingInput();
}

int OlvarnAppBase::ShowMessageBox(const std::string& text, const std::string& title, int flags)
{
    if (mState->mIdle.IsScreenSaver()) {
        AppendErrorLog(text);
        return IDOK;
    }
    // The request that ends the program was taken by the event pump, so an open box would no longer
    // see it and would hold the end until a second one came: what the box says goes to the log.
    if (mState->mLife.EndingOnRequest())
        return MessageBox::LogInstead(text, title, flags);
    BeginSystemPopup();
    int answer = MessageBox::Show(text, title, flags, mState->mDisplay.MainWindow());
    EndSystemPopup();
    return answer;
}

void OlvarnAppBase::ShowFatalMessage(const std::string& text)
{
    if (mState->mIdle.IsScreenSaver()) {
        AppendErrorLog(text);
        return;
    }
    BeginSystemPopup();
    if (!mState->mLife.ShuttingDown())
        MessageBox::Show(text, "FATAL ERROR", MB_OK | MB_ICONERROR, mState->mDisplay.MainWindow());
    EndSystemPopup();
}

// ---- Clipboard ----

void OlvarnAppBase::CopyToClipboard(const std::string& text)
{
    if (mState->mDemo.Playing())
        return;
    Clipboard::SetText(text);
}

std::string OlvarnAppBase::GetClipboardText()
{
    // A demo replays what the recording saw, never the player's clipboard.
    return mState->mDemo.SyncString(mState->mDemo.Playing() ? std::string() : Clipboard::GetText());
}

// ---- URL opening ----

bool OlvarnAppBase::LaunchUrl(const std::string& url)
{
    return Url::Open(url);
}

bool OlvarnAppBase::OpenUrl(const std::string& url, bool quitAfterwards)
{
    if (mState->mUrlOpen.Opening() && url == mState->mUrlOpen.Url())
        return true;
    mState->mUrlOpen.Begin(url, quitAfterwards, static_cast<int>(mState->mClock->TickCount()));
    if (Url::IsOpenable(url) && LaunchUrl(url))
        return true;
    OnUrlOpenFailed(url);
    return false;
}

void OlvarnAppBase::OnUrlOpenConfirmed(const std::string& url)
{
    mState->mUrlOpen.Settle();
    if (mState->mUrlOpen.QuitAfterwards())
        ShutDownApp();
}

void OlvarnAppBase::OnUrlOpenFailed(const std::string& url)
{
    mState->mUrlOpen.Settle();
}

// ---- Version and crash-report facts ----

std::string OlvarnAppBase::ReadProductVersion(const std::string& path)
{
    // Linux programs carry no version resource; the build puts the product version beside the file
    // as "<file>.version", whose first line is the version.
    // Installed, the file stands in the data folder instead.
    std::ifstream file(Paths::CompanionFile(Paths::ToNative(path), ".version", ResourceManager::kManifestPath),
                       std::ios::binary);
    if (!file)
        return std::string();
    std::string line(static_cast<size_t>(kMaxVersionLength), '\0');
    file.read(&line[0], kMaxVersionLength);
    line.resize(static_cast<size_t>(file.gcount()));
    size_t end = line.find_first_of("\r\n");
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

std::string OlvarnAppBase::DescribeForCrashReport()
{
    int seconds = (mState->mClock->NowMs() - mState->mConstructionTime) / 1000;
    char loaded[48];
    std::snprintf(loaded, sizeof loaded, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    char thread[16];
    std::snprintf(thread, sizeof thread, "%X", static_cast<unsigned>(mState->mLife.MainThreadNumber()));
    return "Product: " + mState->mProduct.mName + "\r\n" + "Version: " + mState->mProduct.mVersion + "\r\n" +
           "Time Loaded: " + loaded + "\r\nFullscreen: " + (mState->mDisplay.Mode().mWindowed ? "No" : "Yes") +
           "\r\nPrimary ThreadId: " + thread + "\r\n";
}

// ---- Sound ----

void OlvarnAppBase::PlaySoundOnce(int soundId)
{
    if (!mState->mSound.Manager())
        return;
    if (SoundInstance* instance = mState->mSound.Manager()->NewInstance(soundId))
        instance->Play(false, true);
}

void OlvarnAppBase::PlaySoundPanned(int soundId, int pan)
{
    if (!mState->mSound.Manager())
        return;
    if (SoundInstance* instance = mState->mSound.Manager()->NewInstance(soundId)) {
        instance->SetPan(pan);
        instance->Play(false, true);
    }
}

double OlvarnAppBase::GetSystemVolume()
{
    return mState->mSound.Manager() ? mState->mSound.Manager()->GetMixerVolume() : 0.0;
}

void OlvarnAppBase::SetSystemVolume(double volume)
{
    if (mState->mSound.Manager())
        mState->mSound.Manager()->SetMixerVolume(volume);
}

void OlvarnAppBase::HideAppWindow()
{
    SetMusicVolume(0);
    if (mState->mDisplay.MainWindow())
        mState->mDisplay.MainWindow()->Hide();
    mState->mFocus.SetHidden(true);
    ApplyCursor();
}

// ---- Images ----

DDImage* OlvarnAppBase::LoadImageFile(const std::string& path)
{
    // Display images live on the display device; before it exists there is nothing to load into.
    if (!mState->mDisplay.Device())
        return nullptr;
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::LoadImageFile(path, true);
    if (!decoded)
        return nullptr;
    // Made on the loading thread too: a display restart walking the image set must not find the
    // image before its pixels are in.
    CriticalSectionLock imageSetLock(*mState->mImageSetLock);
    auto* image = new DDImage(mState->mDisplay.Device());
    const int width = decoded->GetWidth();
    const int height = decoded->GetHeight();
    image->AdoptBits(decoded->TakeBits(), width, height);
    return image;
}

DDImage* OlvarnAppBase::CopyImageRect(MemoryImage* image, const Rect& rect)
{
    if (!mState->mDisplay.Device())
        return nullptr;
    DDImage* copy = nullptr;
    {
        CriticalSectionLock imageSetLock(*mState->mImageSetLock);
        copy = new DDImage(mState->mDisplay.Device());
        copy->Create(rect.mWidth, rect.mHeight);
    }
    if (image) {
        Graphics g(copy);
        g.DrawImage(image, -rect.mX, -rect.mY);
        copy->CopyCellLayout(image);
    }
    return copy;
}

DDImage* OlvarnAppBase::DuplicateImage(MemoryImage* image)
{
    if (!image)
        return nullptr;
    return CopyImageRect(image, Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

void OlvarnAppBase::SetVideoMemoryScreenImage(bool videoMemory)
{
    if (videoMemory == mState->mVideoMemoryScreenImage)
        return;
    mState->mVideoMemoryScreenImage = videoMemory;
    if (!mState->mDisplay.Device())
        return;
    mState->mDisplay.Device()->RecreateScreenImage(videoMemory);
    if (mState->mWidgetManager) {
        mState->mWidgetManager->mScreenImage = mState->mDisplay.Device()->GetScreenImage();
        mState->mWidgetManager->InvalidateTree();
    }
}

bool OlvarnAppBase::Is3DEnabled()
{
    return mState->mDisplay.Device() && mState->mDisplay.Device()->Is3DEnabled();
}

SoundManager* OlvarnAppBase::GetSoundManager()
{
    return mState->mSound.Manager();
}

} // namespace Olvarn
