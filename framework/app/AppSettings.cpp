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
#include "core/StringUtils.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/files/SettingsStore.h"

namespace Olvarn
{

namespace
{

uint32_t VolumeToStored(double volume)
{
    // Rounded, so a volume read back from its stored form is stored as the same number again.
    return static_cast<uint32_t>(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
}

double StoredToVolume(uint32_t value)
{
    return std::clamp(static_cast<int32_t>(value) * 0.01, 0.0, 1.0);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ToLowerCopy(a) == ToLowerCopy(b);
}

} // namespace

bool ParseDemoNumber(const std::string& name, const std::string& base, int& number)
{
    const std::string suffix = ".dmo";
    if (name.size() <= base.size() + suffix.size())
        return false;
    if (!EqualsIgnoreCase(name.substr(0, base.size()), base) ||
        !EqualsIgnoreCase(name.substr(name.size() - suffix.size()), suffix))
        return false;
    std::string digits = name.substr(base.size(), name.size() - base.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos && digits.size() <= 9 &&
           ParseInt(digits, number);
}

// ---- The store -----------------------------------------------------------------------------

bool OlvarnAppBase::Steps::WriteRegistryValue(OlvarnAppBase& app, const std::string& name, uint32_t type,
                                              const unsigned char* data, uint32_t size)
{
    return app.mSettings.WriteValue(name, type, data, size);
}

// ---- Load and save -------------------------------------------------------------------------

void OlvarnAppBase::LoadSettings()
{
    mLife.SetLoadedSettings(true);
    mSettings.SetKey(GetStringProperty("RegistryKey", mSettings.Key()));
    if (mSettings.Key().empty())
        return;
    uint32_t value = 0;
    if (mSettings.ReadDWORD("MusicVolume", value))
        mSound.SetStoredMusicVolume(StoredToVolume(value));
    if (mSettings.ReadDWORD("SfxVolume", value))
        mSound.SetStoredSfxVolume(StoredToVolume(value));
    if (mSettings.ReadDWORD("Muted", value))
        mSound.SetStoredMuted(value != 0);
    if (mSettings.ReadDWORD("ScreenMode", value))
        mDisplay.SetWindowed(value == 0);
    if (mSettings.ReadDWORD("PreferredX", value))
        mDisplay.SetPreferredPosition(static_cast<int32_t>(value), mDisplay.PreferredY());
    if (mSettings.ReadDWORD("PreferredY", value))
        mDisplay.SetPreferredPosition(mDisplay.PreferredX(), static_cast<int32_t>(value));
    if (mSettings.ReadDWORD("CustomCursors", value)) {
        mCursor.SetCustomEnabled(value != 0);
        ApplyCursor();
    }
    if (mSettings.ReadDWORD("WaitForVSync", value))
        mLoop.SetWaitForVSync(value != 0);
    if (mSettings.ReadDWORD("InProgress", value))
        mLife.SetLastShutdownWasGraceful(value == 0);
    if (!mIdle.IsScreenSaver())
        mSettings.WriteDWORD("InProgress", 1);
}

void OlvarnAppBase::SaveSettings()
{
    // Every value goes into one whole-file write.
    if (!mSettings.BeginBatch())
        return;
    mSettings.WriteDWORD("MusicVolume", VolumeToStored(mSound.MusicVolume()));
    mSettings.WriteDWORD("SfxVolume", VolumeToStored(mSound.SfxVolume()));
    mSettings.WriteDWORD("Muted", mSound.MutedByPlayer() ? 1 : 0);
    mSettings.WriteDWORD("ScreenMode", mDisplay.IsWindowed() || mDisplay.FullScreenForced() ? 0 : 1);
    mSettings.WriteDWORD("PreferredX", static_cast<uint32_t>(mDisplay.PreferredX()));
    mSettings.WriteDWORD("PreferredY", static_cast<uint32_t>(mDisplay.PreferredY()));
    mSettings.WriteDWORD("CustomCursors", mCursor.CustomEnabled() ? 1 : 0);
    if (!mIdle.IsScreenSaver())
        mSettings.WriteDWORD("InProgress", 0);
    mSettings.WriteDWORD("WaitForVSync", mLoop.WaitForVSync() ? 1 : 0);
    mSettings.EndBatch();
}

// ---- Command line --------------------------------------------------------------------------

void OlvarnAppBase::ParseProcessCommandLine()
{
    std::string line = Process::CommandLine();
    mLife.SetCmdLineParsed(true);
    size_t start = 0;
    if (!line.empty() && line[0] == '"') {
        size_t close = line.find('"', 1);
        if (close == std::string::npos)
            return;
        start = close + 1;
    }
    size_t blank = line.find(' ', start);
    if (blank != std::string::npos)
        SplitCommandLine(line.substr(blank + 1));
}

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
    if (pending || !name.empty())
        finish();
}

void OlvarnAppBase::ApplyCommandLineSwitch(const std::string& name, const std::string& value)
{
    if (mDemo.ApplySwitch(name, value))
        return;
    if (name == "-screensaver") {
        mIdle.SetScreenSaver(true);
    } else if (name == "-crash") {
        Process::Crash();
    } else {
        ShowFatalMessage("Invalid Command Line Param: " + name);
        Steps::ExitProcessClean(*this, 1);
    }
}

} // namespace Olvarn
