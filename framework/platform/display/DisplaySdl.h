// The real display over SDL2: surfaces in memory, each frame uploaded to one streaming texture and
// presented with the window's renderer, or put on the window's own picture (under X, one shared with
// the server); full screen is desktop full screen at a logical size.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/display/Display.h"
#include "platform/display/Letterbox.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Surface;
union SDL_Event;

namespace Olvarn
{

class XShmPicture;

class DisplaySdl : public Display
{
public:
    DisplaySdl();
    ~DisplaySdl() override;
    DisplaySdl(const DisplaySdl&) = delete;
    DisplaySdl& operator=(const DisplaySdl&) = delete;

    // A 16-bit mode holds 565 pixels unless 555 is asked for here.
    void Force555(bool on) { mForce555 = on; }

    // Fails when SDL's video could not start.
    DisplayResult GetOpenResult() const override
    {
        return mVideoReady ? DisplayError::Ok : DisplayError::NotInitialized;
    }

    DisplayResult SetCooperativeLevel(DisplayWindow* window, bool fullScreen) override;
    void DetachWindow() override;
    DisplayResult SetDisplayMode(int width, int height, int bitsPerPixel) override;
    DisplayResult RestoreDisplayMode() override;
    // Desktop full screen never switches the screen's mode.
    bool FullScreenKeepsDesktopMode() const override { return true; }
    DisplayResult GetMonitorFrequency(int& hz) override;
    // The beam position cannot be read through SDL.
    DisplayResult GetScanLine(int& line) override { return DisplayError::Unsupported; }
    // Sleeps to the next refresh boundary of the monotonic clock.
    DisplayResult WaitForVerticalBlank() override;
    int GetScreenHeight() override;
    DisplayResult GetScreenFormat(SurfaceFormat& out) override;
    DisplayResult Present(Surface& primary) override;
    DisplayResult PresentArea(Surface& primary, int x, int y, int width, int height) override;
    DisplayResult PresentAreas(Surface& primary, const std::vector<SurfaceRect>& areas) override;
    DisplayDeviceIdentity GetDeviceIdentity() const override;

    // The last presented frame read back from the renderer as 0xAARRGGBB (used for screenshots and
    // tests); false when nothing was presented or the renderer cannot read back.
    bool ReadPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height) override;
    bool LendWindowPixels(const std::shared_ptr<Surface>& surface) override;
    void TakeBackWindowPixels() override;
    // Frames go to the window through memory shared with the X server, without waiting for it.
    bool PresentsThroughSharedMemory() const { return mXPicture != nullptr; }

private:
    bool EnsureRenderer();
    bool EnsureTexture(const Surface& primary);
    bool PresentWaitsForVerticalBlank();
    // area, in the primary's pixels, is what changed since the last present; null: everything.
    // Shows the given parts of the picture (none: the whole) through the window's own surface.
    DisplayResult PresentToWindowSurface(Surface& primary, const SDL_Rect* areas = nullptr, int count = 0);
    // The changed areas cut to the picture, when the surface already shows the rest of it; none when
    // the whole picture must go.
    std::vector<SDL_Rect> PartsToPresent(const SurfaceLock& lock, SDL_Surface* target, const SDL_Rect* areas, int count,
                                         bool mayBeNew) const;
    // Puts the parts of the picture on the window surface; 0, or SDL's failure code. Scaled, the parts
    // become the window pixels to update.
    int CopyToWindowSurface(const SurfaceLock& lock, SDL_Surface* target, std::vector<SDL_Rect>& parts, bool partly);
    // Shows the picture scaled into its letterbox on a window surface of another size, where the scaler
    // below reads the picture's format and writes the surface's: false when it cannot. Whole, the bands
    // around the box are filled too; partly, parts (in the picture's pixels) become the window pixels
    // that show them, which are all that change.
    bool PresentScaled(const SurfaceLock& lock, SDL_Surface* target, std::vector<SDL_Rect>& parts, bool partly);
    // Scales each part's window pixels and writes those that differ from what the window shows;
    // parts become the window pixels written.
    void ScaleChangedParts(const SurfaceLock& lock, SDL_Surface* target, const LetterboxRect& box,
                           std::vector<SDL_Rect>& parts, bool from565);
    // Window pixels from..from+count of the box's rows that show picture row sy, into out.
    void ScaleRow(const SurfaceLock& lock, int sy, int from, int count, uint32_t* out, bool from565);
    void DestroyRenderer();
    // Called before SDL is asked for the window's surface, which frees the old one when the window
    // changed size since: the lent frame must come back while its memory is still there.
    void TakeBackIfSurfaceMayGo(SDL_Window* window);
    static int WatchWindowEvents(void* self, SDL_Event* event);
    // The window presented into, looked up by id so that a destroyed window is noticed.
    SDL_Window* CurrentWindow() const;
    // The picture the window shows, of the window's size: ours shared with the X server where there is
    // one, else SDL's window surface.
    SDL_Surface* WindowTarget(SDL_Window* window);
    // Shows the parts of the window's picture (none: all of it); false on failure.
    bool ShowWindowTarget(SDL_Window* window, SDL_Surface* target, const std::vector<SDL_Rect>& parts, bool partly);
    // After the X server refused something: SDL's window surface from here on for this window.
    void DropXPicture();

    bool mVideoReady = false;
    bool mForce555 = false;
    uint32_t mWindowId = 0;
    bool mFullScreen = false;
    int mModeWidth = 0;
    int mModeHeight = 0;
    int mModeBits = 0;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    uint32_t mTextureFormat = 0;
    bool mPresented = false;
    bool mRendererVSync = false;
    // No accelerated renderer: frames go straight into the window's own surface.
    bool mUseWindowSurface = false;
    // The window surface last presented into: a new one (after a resize) holds nothing yet.
    SDL_Surface* mLastTarget = nullptr;
    // The surface drawing into the window's frame, and that frame; set by a window resize seen among
    // the events, until the next look at the window's surface.
    std::weak_ptr<Surface> mBorrower;
    SDL_Surface* mLentTarget = nullptr;
    std::atomic<bool> mSurfaceMayChange{false};
    // The scaled present's samples for the box and picture size they were made for, and the target
    // whose bands around that box a whole present filled: parts alone are scaled only onto it.
    LetterboxRect mScaledBox;
    int mScaledFromW = 0;
    int mScaledFromH = 0;
    std::vector<int> mSamplesX;
    std::vector<int> mSamplesY;
    std::vector<uint32_t> mWidenedRow;
    std::vector<uint32_t> mScaledRow;
    SDL_Surface* mBandsTarget = nullptr;
    // The window's picture in memory shared with the X server; refused: not tried again for this window.
    std::unique_ptr<XShmPicture> mXPicture;
    bool mXPictureRefused = false;
};

} // namespace Olvarn
