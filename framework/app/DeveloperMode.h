// The developer keys (Ctrl+Alt+D switches them) and the overlays they show: frame rate or mouse
// position, with the demo time during a replay.
#pragma once

#include <memory>

namespace Olvarn
{

class DevTools;

class DeveloperMode
{
public:
    DeveloperMode();
    ~DeveloperMode();
    DeveloperMode(const DeveloperMode&) = delete;
    DeveloperMode& operator=(const DeveloperMode&) = delete;

    // The developer mode: its keys or its overlays on.
    bool On() const { return mKeysOn || mOverlaysOn; }
    bool KeysOn() const { return mKeysOn; }
    void SetKeysOn(bool on) { mKeysOn = on; }

    // Overlays drawn at all, and which: 0 frame rate, 1 mouse position.
    bool OverlaysOn() const { return mOverlaysOn; }
    int OverlayMode() const { return mOverlayMode; }
    void ShowOverlay(int mode)
    {
        mOverlaysOn = true;
        mOverlayMode = mode;
    }
    void SetOverlaysOn(bool on) { mOverlaysOn = on; }
    // Shift+F3: on, and the next overlay; F3 alone: on or off.
    void StepOverlays(bool nextOverlay);

    // The overlay images, made on first use; none until then.
    DevTools& Tools();
    DevTools* ToolsIfMade() const { return mTools.get(); }
    // The images live on the display device and must go before it.
    void ReleaseTools();

private:
    bool mKeysOn = false;
    bool mOverlaysOn = false;
    int mOverlayMode = 0;
    std::unique_ptr<DevTools> mTools;
};

} // namespace Olvarn
