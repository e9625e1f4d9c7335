// A host for the hardware renderer's tests: settings kept in memory, and an OpenGL probe.
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/GraphicsHost.h"
#include "platform/Clock.h"
#include "platform/display/Device3D.h"

namespace d3dtest
{

// Keeps settings in a map, counts writes and fresh tests, and answers the graphics callbacks with
// no-ops or fixed values.
class MemoryHost : public Olvarn::GraphicsHost
{
public:
    struct Value {
        uint32_t mType = 0;
        std::vector<uint8_t> mData;
    };

    void RegisterImage(Olvarn::MemoryImage*) override {}
    // Unregistering an image also releases its textures.
    void UnregisterImage(Olvarn::MemoryImage* image) override { ReleaseImageTextures(image); }
    void SetImageSetLock(Olvarn::CriticalSection*) override {}
    void ReleaseImageTextures(Olvarn::MemoryImage* image) override;
    bool Is3DEnabled() override { return mIs3D; }
    Olvarn::DDInterface* GetDisplayDevice() override { return mDevice; }
    const unsigned char* GetSaturationTable() override { return nullptr; }
    bool InSystemPopup() override { return false; }
    void OnVSyncBroken() override {}
    Olvarn::Clock& GetClock() const override { return Olvarn::SystemClock::Instance(); }

    bool ReadSetting(const std::string& name, uint32_t& type, std::vector<uint8_t>& data) override
    {
        auto it = mValues.find(name);
        if (it == mValues.end())
            return false;
        type = it->second.mType;
        data = it->second.mData;
        return true;
    }
    bool WriteSetting(const std::string& name, uint32_t type, const std::vector<uint8_t>& data) override
    {
        // Overwrites any earlier value and counts each write, including one that stores the same
        // data.
        mValues[name] = {type, data};
        ++mWrites;
        return true;
    }
    bool IsPlayingDemo() override { return mPlayingDemo; }
    void On3DTestRanAfresh() override { ++mFreshTests; }

    // "<missing>" marks an absent setting, which keeps it apart from a stored empty string; the
    // text stops at the first NUL.
    std::string Text(const std::string& name) const
    {
        auto it = mValues.find(name);
        if (it == mValues.end())
            return "<missing>";
        std::string s(it->second.mData.begin(), it->second.mData.end());
        return s.substr(0, s.find('\0'));
    }

    std::map<std::string, Value> mValues;
    int mWrites = 0;
    int mFreshTests = 0;
    bool mIs3D = false;
    bool mPlayingDemo = false;
    Olvarn::DDInterface* mDevice = nullptr;
};

// Whether this machine can give an OpenGL context at all; the reason when it cannot.
inline bool GLContextAvailable(std::string& why)
{
    // Uses the offscreen video driver so the probe needs no display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    bool missing = false;
    std::unique_ptr<Olvarn::Device3D> probe = Olvarn::Device3D::Create(8, 8, why, &missing);
    // Only a failure that Create marks as missing counts as no context; a device made, or a
    // failure of another kind, counts as available.
    return probe || !missing;
}

// The first line of this process's memory map that holds a graphics library a device would bring in.
inline std::string GraphicsLibraryInMaps()
{
    // Reads this process's Linux memory map and returns the first line naming any of the listed
    // libraries, or an empty string if none is mapped.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        for (const char* library : {"libGL.so", "libGLX", "libEGL", "_dri.so", "libLLVM"})
            if (line.find(library) != std::string::npos)
                return line;
    return "";
}

} // namespace d3dtest
