// The game's one door to the framework.
#include "shell/GameServices.h"

#include <algorithm>
#include <cmath>

#include "app/OlvarnAppBase.h"
#include "graphics/DDImage.h"
#include "platform/Log.h"
#include "resources/ResourceManager.h"
#include "shell/GameHost.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace tilvan::services
{

namespace
{

// While no host is installed, calls that need one do nothing or return false, and IsLiveScreen
// returns true.
GameHost* gHost = nullptr;
Olvarn::OlvarnAppBase* gFramework = nullptr;
// When set, this manager comes before the framework's own in Resources().
Olvarn::ResourceManager* gTestResources = nullptr;

// The size reported while no framework is installed.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

} // namespace

// Sets host and framework together; InstallFrameworkApp sets only the framework.
void InstallGameApp(GameHost* host, Olvarn::OlvarnAppBase* app)
{
    gHost = host;
    gFramework = app;
}

// `make` runs only when a host exists, so no screen is built without an owner; the host then owns
// it.
void SetScreen(const std::function<CScreen*()>& make)
{
    if (gHost)
        gHost->SetScreen(make());
}

void Quit()
{
    if (gHost)
        gHost->Quit();
}

void MinimizeWindow()
{
    if (gHost)
        gHost->MinimizeWindow();
}

bool OpenPage(const std::string& url)
{
    return gHost && gHost->OpenPage(url);
}

void BlockShutdown(bool blocked)
{
    if (gHost)
        gHost->SetShutdownBlocked(blocked);
}

bool CheatsEnabled()
{
    return gHost && gHost->IsCheatsEnabled();
}

void DeleteWidgetLater(Olvarn::Widget* widget)
{
    // Without a framework the widget is deleted at once, not later.
    if (gFramework)
        gFramework->DeleteWidgetLater(widget);
    else
        delete widget;
}

std::string SyncTextWithDemo(const std::string& text)
{
    // Without a framework the text comes back unchanged.
    return gFramework ? gFramework->Demo().SyncString(text) : text;
}

void InstallFrameworkApp(Olvarn::OlvarnAppBase* app)
{
    gFramework = app;
}

Olvarn::ResourceManager* Resources()
{
    if (gTestResources)
        return gTestResources;
    return gFramework ? gFramework->GetResourceManager() : nullptr;
}

void SetTestResources(Olvarn::ResourceManager* resources)
{
    gTestResources = resources;
}

Olvarn::Image* FindImage(const std::string& id)
{
    Olvarn::ResourceManager* resources = Resources();
    return resources ? resources->FindImage(id) : nullptr;
}

Olvarn::Font* FindFont(const std::string& id)
{
    Olvarn::ResourceManager* resources = Resources();
    // An empty id gives null without asking the resource manager.
    return resources && !id.empty() ? resources->FindFont(id) : nullptr;
}

int FindSound(const std::string& id)
{
    Olvarn::ResourceManager* resources = Resources();
    // -1 without resources; PlaySound ignores negative ids, so a sound that is not found plays
    // nothing.
    return resources ? resources->FindSoundId(id) : -1;
}

void PlaySound(int soundId)
{
    if (soundId >= 0 && gFramework)
        gFramework->PlaySoundOnce(soundId);
}

void PlaySound(const std::string& id)
{
    PlaySound(FindSound(id));
}

Olvarn::MusicInterface* Music()
{
    return gFramework ? gFramework->Sound().Music() : nullptr;
}

int ScreenWidth()
{
    return gFramework ? gFramework->DisplayControl().Mode().mWidth : kDefaultWidth;
}

int ScreenHeight()
{
    return gFramework ? gFramework->DisplayControl().Mode().mHeight : kDefaultHeight;
}

bool Is3DEnabled()
{
    return gFramework && gFramework->Is3DEnabled();
}

// On false, x and y are left as they were.
bool LastMousePosition(int& x, int& y)
{
    if (!gFramework || !gFramework->GetWidgetManager())
        return false;
    x = gFramework->GetWidgetManager()->mLastMouseX;
    y = gFramework->GetWidgetManager()->mLastMouseY;
    return true;
}

double LoadingProgress()
{
    return gFramework ? gFramework->GetLoadingProgress() : 0.0;
}

Olvarn::WidgetManager* WidgetManager()
{
    return gFramework ? gFramework->GetWidgetManager() : nullptr;
}

void AddScreenPause(bool add)
{
    if (gHost)
        gHost->AddScreenPause(add);
}

int ShowMessage(const std::string& text, const std::string& title, int flags)
{
    if (gFramework)
        return gFramework->ShowMessageBox(text, title, flags);
    // Without a framework the message goes to the log as an error, and the result is 0.
    Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s: %s", title.c_str(), text.c_str());
    return 0;
}

int AppCursor()
{
    return gFramework ? gFramework->GetCursor() : -1;
}

void SetAppCursor(int number)
{
    if (gFramework)
        gFramework->SetCursor(number);
}

int RunDialog(Olvarn::Dialog* dialog, int id, bool autoRemove)
{
    // Without a framework or widget manager the dialog is deleted and -1 returned, so the caller's
    // dialog is always taken over.
    if (!gFramework || !gFramework->GetWidgetManager()) {
        delete dialog;
        return -1;
    }
    // A negative id lets the framework choose the dialog's id; any other id registers it under
    // that number.
    if (id < 0)
        gFramework->AddDialogOwnId(dialog);
    else
        gFramework->RegisterDialog(id, dialog);
    gFramework->GetWidgetManager()->SetFocusWidget(dialog);
    // Returns whatever RunUntilClosed returns once the dialog closes.
    return dialog->RunUntilClosed(autoRemove);
}

void OpenDialog(Olvarn::Dialog* dialog, int id)
{
    // Same handover as RunDialog, but returns as soon as the dialog has focus.
    if (!gFramework || !gFramework->GetWidgetManager()) {
        delete dialog;
        return;
    }
    if (id < 0)
        gFramework->AddDialogOwnId(dialog);
    else
        gFramework->RegisterDialog(id, dialog);
    gFramework->GetWidgetManager()->SetFocusWidget(dialog);
}

bool IsLiveScreen(const CScreen* screen)
{
    if (!gHost)
        return true;
    return gHost->IsLiveScreen(screen);
}

void CloseDialog(Olvarn::Dialog* dialog)
{
    if (gFramework)
        gFramework->CloseDialogOf(dialog);
    // The screen gets focus back even when no framework closed anything.
    if (gHost)
        gHost->FocusScreen();
}

double MusicVolume()
{
    // 0.85 is reported while no framework is installed.
    return gFramework ? gFramework->Sound().MusicVolume() : 0.85;
}

double SfxVolume()
{
    return gFramework ? gFramework->Sound().SfxVolume() : 0.85;
}

void SetMusicVolume(double volume)
{
    if (gFramework)
        gFramework->SetMusicVolume(volume);
}

void SetSfxVolume(double volume)
{
    if (gFramework)
        gFramework->SetSfxVolume(volume);
}

double StoredVolume(double volume)
{
    // Clamps to 0..1 and rounds to hundredths: 0.857 gives 0.86, 1.3 gives 1 and -0.2 gives 0.
    return double(std::lround(std::clamp(volume, 0.0, 1.0) * 100)) / 100;
}

std::string TakeSettingsProblem()
{
    return gFramework ? gFramework->Settings().TakeLoadProblem() : std::string();
}

void SaveOptionSettings()
{
    if (!gFramework)
        return;
    // Volumes are stored as whole hundredths: 0.857 becomes 86.
    auto hundredths = [](double volume) { return uint32_t(std::lround(StoredVolume(volume) * 100)); };
    gFramework->Settings().WriteDWORD("MusicVolume", hundredths(gFramework->Sound().MusicVolume()));
    gFramework->Settings().WriteDWORD("SfxVolume", hundredths(gFramework->Sound().SfxVolume()));
    // Writes 1 only for full screen that was not forced; windowed or forced full screen writes 0.
    gFramework->Settings().WriteDWORD(
        "ScreenMode",
        gFramework->DisplayControl().Mode().mWindowed || gFramework->DisplayControl().Mode().mFullScreenForced ? 0 : 1);
    gFramework->Settings().WriteDWORD("CustomCursors", gFramework->Cursors().CustomEnabled() ? 1 : 0);
}

bool IsWindowed()
{
    return gFramework ? gFramework->DisplayControl().Mode().mWindowed : true;
}

bool IsWindowedUnavailable()
{
    return gFramework && gFramework->DisplayControl().Mode().mWindowedUnavailable;
}

bool CustomCursorsEnabled()
{
    return gFramework && gFramework->Cursors().CustomEnabled();
}

void SetCustomCursorsEnabled(bool enabled)
{
    if (gFramework)
        gFramework->SetCustomCursorsEnabled(enabled);
}

bool Is3DSupported()
{
    return gFramework && gFramework->DisplayControl().Is3DSupported();
}

bool Is3DRecommended()
{
    return gFramework && gFramework->DisplayControl().Is3DRecommended();
}

void ChangeScreenMode(bool windowed, bool is3D)
{
    if (gFramework)
        gFramework->ChangeScreenMode(windowed, is3D, false);
}

} // namespace tilvan::services
