// The application's settings (registry values of its key, kept by the settings store) and its
// command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/files/SettingsStore.h"

namespace Olvarn
{

namespace
{

// Volumes are clamped to 0.0 to 1.0 and kept as hundredths, so 0.456 becomes 45.6 and is stored as
// 46, while -0.2 stores 0 and 1.7 stores 100.
uint32_t VolumeToStored(double volume)
{
    // Rounded, so a volume read back from its stored form is stored as the same number again.
    return static_cast<uint32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
}

// Reading back divides by 100, so a stored 46 gives 0.46.
double StoredToVolume(uint32_t value)
{
    // Stored values are hundredths, never negative: anything past 100 is full volume, whatever
    // its top bit, so a damaged 4294967295 is as loud as 100000 rather than silent.
    return std::min<uint32_t>(value, 100) * 0.01;
}

} // namespace

// ---- The store -----------------------------------------------------------------------------

bool OlvarnAppBase::Steps::WriteRegistryValue(OlvarnAppBase& app, const std::string& name, uint32_t type,
                                              const unsigned char* data, uint32_t size)
{
    return app.mState->mSettings.WriteValue(name, type, data, size);
}

// ---- Load and save -------------------------------------------------------------------------

void OlvarnAppBase::LoadSettings()
{
    // The loaded flag is set before the key check, so an application with no registry key still
    // counts as having loaded its settings.
    mState->mLife.SetLoadedSettings(true);
    mState->mSettings.SetKey(GetStringProperty("RegistryKey", mState->mSettings.Key()));
    // With no key nothing is read or written, and every setting keeps the value it already had.
    if (mState->mSettings.Key().empty())
        return;
    // Each value is applied only when its read succeeds, so a name missing from the store leaves
    // that setting as it was.
    uint32_t value = 0;
    if (mState->mSettings.ReadDWORD("MusicVolume", value))
        mState->mSound.SetStoredMusicVolume(StoredToVolume(value));
    if (mState->mSettings.ReadDWORD("SfxVolume", value))
        mState->mSound.SetStoredSfxVolume(StoredToVolume(value));
    if (mState->mSettings.ReadDWORD("Muted", value))
        mState->mSound.SetStoredMuted(value != 0);
    // A stored 0 means windowed and any other number means fullscreen, matching what SaveSettings
    // writes.
    if (mState->mSettings.ReadDWORD("ScreenMode", value))
        mState->mDisplay.Mode().mWindowed = value == 0;
    if (mState->mSettings.ReadDWORD("PreferredX", value))
        mState->mDisplay.Mode().mPreferredX = static_cast<int32_t>(value);
    if (mState->mSettings.ReadDWORD("PreferredY", value))
        mState->mDisplay.Mode().mPreferredY = static_cast<int32_t>(value);
    if (mState->mSettings.ReadDWORD("CustomCursors", value)) {
        mState->mCursor.SetCustomEnabled(value != 0);
        // The cursor is reapplied at once, so the loaded choice takes effect without waiting for
        // another change.
        ApplyCursor();
    }
    if (mState->mSettings.ReadDWORD("WaitForVSync", value))
        mState->mLoop.SetWaitForVSync(value != 0);
    // InProgress is 1 while a run is going and 0 once SaveSettings has run, so a 1 found here
    // means the last run ended without saving.
    if (mState->mSettings.ReadDWORD("InProgress", value))
        mState->mLife.SetLastShutdownWasGraceful(value == 0);
    // The flag is written only after it has been read, so the check above sees the previous run's
    // value; a screen saver run leaves it alone.
    if (!mState->mIdle.IsScreenSaver())
        mState->mSettings.WriteDWORD("InProgress", 1);
}

void OlvarnAppBase::SaveSettings()
{
    // Every value goes into one whole-file write.
    if (!mState->mSettings.BeginBatch())
        return;
    mState->mSettings.WriteDWORD("MusicVolume", VolumeToStored(mState->mSound.MusicVolume()));
    mState->mSettings.WriteDWORD("SfxVolume", VolumeToStored(mState->mSound.SfxVolume()));
    mState->mSettings.WriteDWORD("Muted", mState->mSound.MutedByPlayer() ? 1 : 0);
    // A fullscreen that was forced is saved as 0, so it is not remembered as the player's choice
    // of fullscreen.
    mState->mSettings.WriteDWORD(
        "ScreenMode", mState->mDisplay.Mode().mWindowed || mState->mDisplay.Mode().mFullScreenForced ? 0 : 1);
    mState->mSettings.WriteDWORD("PreferredX", static_cast<uint32_t>(mState->mDisplay.Mode().mPreferredX));
    mState->mSettings.WriteDWORD("PreferredY", static_cast<uint32_t>(mState->mDisplay.Mode().mPreferredY));
    mState->mSettings.WriteDWORD("CustomCursors", mState->mCursor.CustomEnabled() ? 1 : 0);
    if (!mState->mIdle.IsScreenSaver())
        mState->mSettings.WriteDWORD("InProgress", 0);
    mState->mSettings.WriteDWORD("WaitForVSync", mState->mLoop.WaitForVSync() ? 1 : 0);
    mState->mSettings.EndBatch();
}

// ---- Command line --------------------------------------------------------------------------

void OlvarnAppBase::ParseProcessCommandLine()
{
    std::string line = Process::CommandLine();
    mState->mLife.SetCmdLineParsed(true);
    size_t start = 0;
    // A quoted program path is skipped whole, so blanks inside it do not start the arguments, and
    // an unclosed quote means no arguments are parsed.
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return;
        start = close + 1;
    }
    // The arguments are everything after the first blank past the program name; with no blank
    // there are none.
    size_t blank = line.find(' ', start);
    if (blank != std::string::npos)
        SplitCommandLine(line.substr(blank + 1));
}

// Blanks outside quotes separate switches, so -a=1 "-b=x y" gives -a with value 1 and -b with
// value x y.
void OlvarnAppBase::SplitCommandLine(const std::string& text)
{
    std::string name, value;
    bool inQuotes = false, afterEquals = false, pending = false;
    auto finish = [&] {
        // Two blanks in a row, or a blank after a closing quote, leave an empty name: not a switch.
        if (!name.empty())
            ApplyCommandLineSwitch(name, value);
        name.clear();
        value.clear();
        afterEquals = false;
        pending = false;
    };
    for (char c : text) {
        // A closing quote ends the switch at once, even with no blank after it.
        if (c == '"') {
            if (inQuotes)
                finish();
            inQuotes = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            finish();
        } else if (c == '=') {
            afterEquals = true;
            pending = true;
        } else {
            (afterEquals ? value : name) += c;
            pending = true;
        }
    }
    // Applies the last switch when the text does not end with a blank or a closing quote.
    if (pending || !name.empty())
        finish();
}

void OlvarnAppBase::ApplyCommandLineSwitch(const std::string& name, const std::string& value)
{
    // Demo switches are tried first, and any switch the demo state claims goes no further.
    if (mState->mDemo.ApplySwitch(name, value))
        return;
    if (name == "-screensaver") {
        mState->mIdle.SetScreenSaver(true);
    } else if (name == "-checkredraw") {
        SetRedrawCheck(true);
    } else if (name == "-crash") {
        Process::Crash();
    } else {
        ShowFatalMessage("Invalid Command Line Param: " + name);
        Steps::ExitProcessClean(*this, 1);
    }
}

} // namespace Olvarn
