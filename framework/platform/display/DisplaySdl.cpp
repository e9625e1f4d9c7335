// The SDL2 display: screen formats from the desktop or the chosen mode, presenting by texture upload.
#include "platform/display/DisplaySdl.h"
#include "platform/display/DifferingBytes.h"
#include "platform/display/Letterbox.h"
#include "platform/display/ScaleRow.h"
#include "platform/display/SdlMemory.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/WidenPixels.h"
#include "platform/display/XShmPicture.h"

#include <SDL.h>
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include "platform/Log.h"

namespace Olvarn
{

namespace
{

uint32_t TextureFormatFor(const SurfaceFormat& f)
{
    if (f == SurfaceFormat::Rgb565())
        return SDL_PIXELFORMAT_RGB565;
    if (f == SurfaceFormat::Rgb555())
        return SDL_PIXELFORMAT_RGB555;
    if (f == SurfaceFormat::Xrgb8888())
        return SDL_PIXELFORMAT_RGB888;
    return SDL_MasksToPixelFormatEnum(f.mBitsPerPixel, f.mRedMask, f.mGreenMask, f.mBlueMask, 0);
}

SDL_Rect Letterboxed(int targetW, int targetH, int w, int h)
{
    const LetterboxRect box = Letterbox(targetW, targetH, w, h);
    return SDL_Rect{box.mX, box.mY, box.mWidth, box.mHeight};
}

// The picture pixel each window pixel of the letterbox shows along one axis: the nearest sample,
// stepped in 16.16 fixed point from half a step, as WindowToPicture maps the pointer back.
void NearestSamples(int size, int shown, std::vector<int>& samples)
{
    samples.resize(size_t(std::max(shown, 0)));
    const int64_t step = shown > 0 ? (int64_t(size) << 16) / shown : 0;
    for (int d = 0; d < shown; ++d)
        samples[size_t(d)] = std::min(int((int64_t(d) * step + step / 2) >> 16), size - 1);
}

// The window pixels, from the box's edge, whose samples lie in [from, to) of the picture: the samples
// only grow, so they are one run.
std::pair<int, int> ShownRun(const std::vector<int>& samples, int from, int to)
{
    const auto first = std::lower_bound(samples.begin(), samples.end(), from);
    const auto end = std::lower_bound(first, samples.end(), to);
    return {int(first - samples.begin()), int(end - samples.begin())};
}

const uint8_t* PixelOf(const SurfaceLock& lock, const SDL_Rect& part)
{
    return static_cast<const uint8_t*>(lock.mBits) + part.y * lock.mPitch + part.x * (lock.mFormat.mBitsPerPixel / 8);
}

// 16-bit parts onto a 32-bit surface of the same size: SDL's general converter takes several times a
// copy's time for this; ours is close to it.
void WidenParts(const SurfaceLock& lock, SDL_Surface* target, const std::vector<SDL_Rect>& parts)
{
    if (SDL_MUSTLOCK(target))
        SDL_LockSurface(target);
    for (const SDL_Rect& part : parts) {
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + part.y * target->pitch + part.x * 4;
        widen::Picture(to, target->pitch, PixelOf(lock, part), lock.mPitch, part.w, part.h,
                       lock.mFormat == SurfaceFormat::Rgb565());
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
}

// Parts onto a surface of the same size in any other format; the first failure's code, 0 when none.
int ConvertParts(const SurfaceLock& lock, SDL_Surface* target, const std::vector<SDL_Rect>& parts, uint32_t format)
{
    int failed = 0;
    for (const SDL_Rect& part : parts) {
        uint8_t* to = static_cast<uint8_t*>(target->pixels) + part.y * target->pitch +
                      part.x * int(target->format->BytesPerPixel);
        failed = failed != 0 ? failed
                             : SDL_ConvertPixels(part.w, part.h, format, PixelOf(lock, part), lock.mPitch,
                                                 target->format->format, to, target->pitch);
    }
    return failed;
}

// In full screen the picture keeps its shape, scaled to the desktop between black borders; 0 when shown.
int BlitLetterboxed(const SurfaceLock& lock, SDL_Surface* target, uint32_t format)
{
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(lock.mBits, lock.mWidth, lock.mHeight,
                                                              lock.mFormat.mBitsPerPixel, lock.mPitch, format);
    SDL_Rect box = Letterboxed(target->w, target->h, lock.mWidth, lock.mHeight);
    int failed = picture ? 0 : -1;
    if (picture && (box.w != target->w || box.h != target->h))
        failed = SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (picture && failed == 0) {
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        failed = SDL_BlitScaled(picture, nullptr, target, &box);
    }
    if (picture)
        SDL_FreeSurface(picture);
    return failed;
}

// Black around the box, on a 32-bit surface.
void FillBands(SDL_Surface* target, const LetterboxRect& box)
{
    uint8_t* const pixels = static_cast<uint8_t*>(target->pixels);
    const int right = box.mX + box.mWidth, bottom = box.mY + box.mHeight;
    for (int y = 0; y < target->h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(target->pitch));
        if (y < box.mY || y >= bottom) {
            std::fill(row, row + target->w, 0xFF000000u);
            continue;
        }
        std::fill(row, row + box.mX, 0xFF000000u);
        std::fill(row + right, row + target->w, 0xFF000000u);
    }
}

// Asks for the cache lines of bytes at p to be loaded.
void Prefetch(const void* p, size_t bytes)
{
    const uint8_t* const at = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < bytes; i += 64)
        _mm_prefetch(reinterpret_cast<const char*>(at + i), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at + bytes - 1), _MM_HINT_T0);
}

// The first window pixel of a row of the box, counted from the box's top.
uint32_t* WindowRow(SDL_Surface* target, const LetterboxRect& box, int dy)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target->pixels) +
                                       size_t(box.mY + dy) * size_t(target->pitch)) +
           box.mX;
}

} // namespace

DisplaySdl::DisplaySdl()
{
    VideoSystem::SetStartHints();
    UseFramePagesForSdl();
    mVideoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (mVideoReady)
        SDL_AddEventWatch(&DisplaySdl::WatchWindowEvents, this);
}

DisplaySdl::~DisplaySdl()
{
    DestroyRenderer();
    if (mVideoReady) {
        SDL_DelEventWatch(&DisplaySdl::WatchWindowEvents, this);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

int DisplaySdl::WatchWindowEvents(void* self, SDL_Event* event)
{
    // SDL marks the window's surface stale as it sends these, and frees it at the next request for it.
    DisplaySdl* display = static_cast<DisplaySdl*>(self);
    if (event->type == SDL_WINDOWEVENT && event->window.windowID == display->mWindowId &&
        (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event->window.event == SDL_WINDOWEVENT_RESIZED))
        display->mSurfaceMayChange = true;
    return 0;
}

void DisplaySdl::TakeBackWindowPixels()
{
    if (std::shared_ptr<Surface> borrower = mBorrower.lock())
        borrower->UseOwnPixels();
    mBorrower.reset();
    mLentTarget = nullptr;
}

void DisplaySdl::TakeBackIfSurfaceMayGo(SDL_Window* window)
{
    if (!mLentTarget)
        return;
    int w = 0, h = 0;
    if (window)
        SDL_GetWindowSizeInPixels(window, &w, &h);
    if (!window || mSurfaceMayChange || w != mLentTarget->w || h != mLentTarget->h)
        TakeBackWindowPixels();
}

bool DisplaySdl::LendWindowPixels(const std::shared_ptr<Surface>& surface)
{
    SDL_Window* window = CurrentWindow();
    TakeBackIfSurfaceMayGo(window);
    if (!surface || !window || !mUseWindowSurface || !mPresented || mSurfaceMayChange)
        return false;
    SDL_Surface* target = WindowTarget(window);
    if (mLentTarget == target && mBorrower.lock() == surface)
        return true;
    TakeBackWindowPixels();
    if (!target || target != mLastTarget || SDL_MUSTLOCK(target) || target->w != surface->GetWidth() ||
        target->h != surface->GetHeight() || target->format->format != TextureFormatFor(surface->GetFormat()) ||
        surface->IsLocked())
        return false;
    // The server may still be reading the frame just sent from the shared picture.
    std::function<void()> beforeWrite;
    if (mXPicture)
        beforeWrite = [this] {
            if (mXPicture)
                mXPicture->WaitUntilRead();
        };
    surface->UseOutsidePixels(static_cast<uint8_t*>(target->pixels), target->pitch, std::move(beforeWrite));
    mBorrower = surface;
    mLentTarget = target;
    return true;
}

SDL_Window* DisplaySdl::CurrentWindow() const
{
    return mWindowId ? SDL_GetWindowFromID(mWindowId) : nullptr;
}

SDL_Surface* DisplaySdl::WindowTarget(SDL_Window* window)
{
    if (!window)
        return nullptr;
    if (mXPicture) {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window, &w, &h);
        SDL_Surface* const before = mXPicture->GetSurface();
        if (mXPicture->Fit(w, h)) {
            // A picture made anew holds nothing yet, wherever it lies.
            if (mXPicture->GetSurface() != before) {
                mLastTarget = nullptr;
                mBandsTarget = nullptr;
            }
            return mXPicture->GetSurface();
        }
        DropXPicture();
    }
    return SDL_GetWindowSurface(window);
}

bool DisplaySdl::ShowWindowTarget(SDL_Window* window, SDL_Surface* target, const std::vector<SDL_Rect>& parts,
                                  bool partly)
{
    if (mXPicture) {
        const SDL_Rect whole{0, 0, target->w, target->h};
        return partly ? mXPicture->Show(parts.data(), int(parts.size())) : mXPicture->Show(&whole, 1);
    }
    // The desktop copies only what is named: one box around parts far apart would have it copy
    // everything between them as well.
    return partly ? parts.empty() || SDL_UpdateWindowSurfaceRects(window, parts.data(), int(parts.size())) == 0
                  : SDL_UpdateWindowSurface(window) == 0;
}

void DisplaySdl::DropXPicture()
{
    if (!mXPicture)
        return;
    TakeBackWindowPixels();
    mXPicture.reset();
    mXPictureRefused = true;
    mLastTarget = nullptr;
    mBandsTarget = nullptr;
    LogWrite(LogLevel::Warning, "the X server refused the shared picture; frames go through SDL's window surface");
}

void DisplaySdl::DetachWindow()
{
    DestroyRenderer();
    mWindowId = 0;
}

void DisplaySdl::DestroyRenderer()
{
    TakeBackWindowPixels();
    mXPicture.reset();
    mXPictureRefused = false;
    // A renderer whose window is already gone cannot be freed safely any more; it is dropped.
    SDL_Window* window = CurrentWindow();
    if (mRenderer && window && SDL_GetRenderer(window) == mRenderer) {
        if (mTexture)
            SDL_DestroyTexture(mTexture);
        SDL_DestroyRenderer(mRenderer);
    }
    mTexture = nullptr;
    mRenderer = nullptr;
    mTextureFormat = 0;
    mPresented = false;
    mUseWindowSurface = false;
    mLastTarget = nullptr;
    mBandsTarget = nullptr;
}

DisplayResult DisplaySdl::SetCooperativeLevel(DisplayWindow* window, bool fullScreen)
{
    if (!mVideoReady)
        return DisplayError::NotInitialized;
    if (!window || !window->GetSdlWindow())
        return DisplayError::NoHwnd;
    // Full screen and back resize the window's frame.
    TakeBackWindowPixels();
    if (SDL_GetWindowID(window->GetSdlWindow()) != mWindowId || !CurrentWindow()) {
        DestroyRenderer();
        mWindowId = SDL_GetWindowID(window->GetSdlWindow());
    }
    // A borderless window is the full screen of a server without a window manager (see Window):
    // asking SDL would only wait for a manager that is not there.
    const bool coversDesktop = (SDL_GetWindowFlags(window->GetSdlWindow()) & SDL_WINDOW_BORDERLESS) != 0;
    Uint32 flag = fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    if (!(fullScreen && coversDesktop) && SDL_SetWindowFullscreen(window->GetSdlWindow(), flag) != 0)
        return fullScreen ? DisplayError::NoExclusiveMode : DisplayError::Generic;
    mFullScreen = fullScreen;
    // Until a mode is set, the screen is the desktop as it is.
    mModeBits = 0;
    return DisplayError::Ok;
}

DisplayResult DisplaySdl::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    if (!mFullScreen)
        return DisplayError::NoExclusiveMode;
    if (bitsPerPixel != 16 && bitsPerPixel != 32)
        return DisplayError::InvalidMode;
    if (width <= 0 || height <= 0)
        return DisplayError::InvalidMode;
    mModeWidth = width;
    mModeHeight = height;
    mModeBits = bitsPerPixel;
    return DisplayError::Ok;
}

DisplayResult DisplaySdl::RestoreDisplayMode()
{
    mModeBits = 0;
    TakeBackWindowPixels();
    if (CurrentWindow() && mFullScreen)
        SDL_SetWindowFullscreen(CurrentWindow(), 0);
    mFullScreen = false;
    return DisplayError::Ok;
}

DisplayResult DisplaySdl::GetMonitorFrequency(int& hz)
{
    hz = 0;
    SDL_DisplayMode mode;
    int index = CurrentWindow() ? SDL_GetWindowDisplayIndex(CurrentWindow()) : 0;
    if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0)
        return DisplayError::Unsupported;
    hz = mode.refresh_rate;
    return hz > 0 ? DisplayError::Ok : DisplayError::Unsupported;
}

// The main loop paces its updates by the presents only where the display tells a refresh rate it
// follows (60 to 100 Hz, as the display device takes it); elsewhere the loop's time account sleeps
// until the next frame is due, and a wait by the clock in the present as well would wake the thread
// twice a frame.
static bool PresentPacesTheLoop(DisplaySdl& display)
{
    int hz = 0;
    return !DisplayFailed(display.GetMonitorFrequency(hz)) && hz >= 60 && hz <= 100;
}

DisplayResult DisplaySdl::WaitForVerticalBlank()
{
    if (!mRefreshWaits)
        return DisplayError::Ok;
    int hz = 0;
    if (DisplayFailed(GetMonitorFrequency(hz)) || hz <= 0)
        hz = 60;
    using namespace std::chrono;
    const auto period = nanoseconds(1000000000LL / hz);
    const auto now = steady_clock::now().time_since_epoch();
    std::this_thread::sleep_until(steady_clock::time_point((now / period + 1) * period));
    return DisplayError::Ok;
}

int DisplaySdl::GetScreenHeight()
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 0;
    return mode.h;
}

DisplayResult DisplaySdl::GetScreenFormat(SurfaceFormat& out)
{
    if (mFullScreen && mModeBits == 16) {
        out = mForce555 ? SurfaceFormat::Rgb555() : SurfaceFormat::Rgb565();
        return DisplayError::Ok;
    }
    if (mFullScreen && mModeBits == 32) {
        out = SurfaceFormat::Xrgb8888();
        return DisplayError::Ok;
    }
    SDL_DisplayMode mode;
    if (!mVideoReady || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.format == SDL_PIXELFORMAT_UNKNOWN) {
        out = SurfaceFormat::Xrgb8888();
        return DisplayError::Ok;
    }
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    SDL_PixelFormatEnumToMasks(mode.format, &bpp, &r, &g, &b, &a);
    out = SurfaceFormat{int(SDL_BYTESPERPIXEL(mode.format)) * 8, r, g, b};
    return DisplayError::Ok;
}

bool DisplaySdl::EnsureRenderer()
{
    SDL_Window* window = CurrentWindow();
    if (mRenderer && window && SDL_GetRenderer(window) == mRenderer)
        return true;
    // The window went away with its renderer: start again on the current one.
    mRenderer = nullptr;
    mTexture = nullptr;
    mTextureFormat = 0;
    if (!window)
        return false;
    if (mUseWindowSurface)
        return true;
    // An OpenGL window gets its accelerated renderer. Any other would be recreated by SDL for one, or
    // get SDL's software renderer, which copies each frame twice more (into its texture, then onto
    // the window's surface): the window's own surface takes the frame in one pass.
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) {
        mRenderer =
            SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (mFullScreen ? SDL_RENDERER_PRESENTVSYNC : 0));
        mRendererVSync = mFullScreen;
        if (mRenderer)
            return true;
    }
    // Under X the window's picture is one shared with the server where it can be: SDL's present of its
    // own waits for the server every frame.
    if (!mXPictureRefused)
        mXPicture = XShmPicture::Open(window);
    mXPictureRefused = !mXPicture;
    mUseWindowSurface = mXPicture || SDL_GetWindowSurface(window) != nullptr;
    return mUseWindowSurface;
}

bool DisplaySdl::PresentWaitsForVerticalBlank()
{
    // The software renderer accepts the vsync flag but presents at once.
    SDL_RendererInfo info{};
    return mRenderer && SDL_GetRendererInfo(mRenderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
           SDL_strcmp(info.name, "software") != 0;
}

bool DisplaySdl::EnsureTexture(const Surface& primary)
{
    uint32_t format = TextureFormatFor(primary.GetFormat());
    if (mTexture && mTextureWidth == primary.GetWidth() && mTextureHeight == primary.GetHeight() &&
        mTextureFormat == format)
        return true;
    if (mTexture)
        SDL_DestroyTexture(mTexture);
    mTexture =
        SDL_CreateTexture(mRenderer, format, SDL_TEXTUREACCESS_STREAMING, primary.GetWidth(), primary.GetHeight());
    mTextureWidth = primary.GetWidth();
    mTextureHeight = primary.GetHeight();
    mTextureFormat = mTexture ? format : 0;
    return mTexture != nullptr;
}

std::vector<SDL_Rect> DisplaySdl::PartsToPresent(const SurfaceLock& lock, SDL_Surface* target, const SDL_Rect* areas,
                                                 int count, bool mayBeNew) const
{
    const bool sameSize = target->w == lock.mWidth && target->h == lock.mHeight;
    const SDL_Rect whole{0, 0, lock.mWidth, lock.mHeight};
    // Scaled, parts alone go onto a surface whose bands a whole present filled around the same box.
    const LetterboxRect box = Letterbox(target->w, target->h, lock.mWidth, lock.mHeight);
    const bool scaledOver = !sameSize && target == mBandsTarget && mScaledFromW == lock.mWidth &&
                            mScaledFromH == lock.mHeight && box.mX == mScaledBox.mX && box.mY == mScaledBox.mY &&
                            box.mWidth == mScaledBox.mWidth && box.mHeight == mScaledBox.mHeight;
    // Parts alone are shown only over the picture this surface already holds.
    std::vector<SDL_Rect> parts;
    if (areas && count > 0 && (sameSize || scaledOver) && mPresented && target == mLastTarget && !mayBeNew) {
        for (int i = 0; i < count; ++i) {
            SDL_Rect part;
            if (SDL_IntersectRect(&areas[i], &whole, &part) == SDL_TRUE)
                parts.push_back(part);
        }
        if (parts.size() == 1 && SDL_RectEquals(&parts.front(), &whole))
            parts.clear();
    }
    return parts;
}

DisplayResult DisplaySdl::PresentToWindowSurface(Surface& primary, const SDL_Rect* areas, int count)
{
    SDL_Window* window = CurrentWindow();
    TakeBackIfSurfaceMayGo(window);
    // A surface made anew may sit where the old one was: only the event tells them apart.
    const bool mayBeNew = mSurfaceMayChange.exchange(false);
    SDL_Surface* target = WindowTarget(window);
    if (!target)
        return DisplayError::Generic;
    // Nothing is written into the shared picture while the server may still read the last frame.
    if (mXPicture)
        mXPicture->WaitUntilRead();
    SurfaceLock lock;
    DisplayResult result = primary.Lock(lock);
    if (DisplayFailed(result))
        return result;
    std::vector<SDL_Rect> parts = PartsToPresent(lock, target, areas, count, mayBeNew);
    const bool partly = !parts.empty();
    if (!partly)
        parts.assign(1, SDL_Rect{0, 0, lock.mWidth, lock.mHeight});
    const int failed = CopyToWindowSurface(lock, target, parts, partly);
    primary.Unlock();
    // Refresh-paced updates in full screen rely on the present waiting for the vertical blank, which
    // the window surface never does. The first frame paces nothing yet: it is shown at once.
    if (failed == 0 && mFullScreen && mPresented && PresentPacesTheLoop(*this))
        WaitForVerticalBlank();
    if (failed != 0)
        return DisplayError::Generic;
    if (!ShowWindowTarget(window, target, parts, partly)) {
        if (!mXPicture)
            return DisplayError::Generic;
        // The whole frame again, through SDL.
        DropXPicture();
        return PresentToWindowSurface(primary);
    }
    mLastTarget = target;
    mTextureWidth = lock.mWidth;
    mTextureHeight = lock.mHeight;
    mPresented = true;
    return DisplayError::Ok;
}

int DisplaySdl::CopyToWindowSurface(const SurfaceLock& lock, SDL_Surface* target, std::vector<SDL_Rect>& parts,
                                    bool partly)
{
    const uint32_t format = TextureFormatFor(lock.mFormat);
    const bool sixteenTo32 =
        (lock.mFormat == SurfaceFormat::Rgb565() || lock.mFormat == SurfaceFormat::Rgb555()) &&
        (target->format->format == SDL_PIXELFORMAT_RGB888 || target->format->format == SDL_PIXELFORMAT_ARGB8888);
    const bool sameSize = target->w == lock.mWidth && target->h == lock.mHeight;
    if (lock.mBits == target->pixels) {
        // The picture was drawn in the window's own frame: only the update is left.
        return 0;
    }
    if (sameSize && sixteenTo32) {
        WidenParts(lock, target, parts);
        return 0;
    }
    if (sameSize)
        return ConvertParts(lock, target, parts, format);
    if (PresentScaled(lock, target, parts, partly)) {
        // Parts where nothing changed, or that show no window pixel (shrunk onto a smaller window),
        // send nothing.
        return 0;
    }
    mBandsTarget = nullptr;
    return BlitLetterboxed(lock, target, format);
}

bool DisplaySdl::PresentScaled(const SurfaceLock& lock, SDL_Surface* target, std::vector<SDL_Rect>& parts, bool partly)
{
    const uint32_t to = target->format->format;
    const bool from565 = lock.mFormat == SurfaceFormat::Rgb565(), from555 = lock.mFormat == SurfaceFormat::Rgb555();
    if ((to != SDL_PIXELFORMAT_RGB888 && to != SDL_PIXELFORMAT_ARGB8888) ||
        !(from565 || from555 || lock.mFormat == SurfaceFormat::Xrgb8888()))
        return false;
    const LetterboxRect box = Letterbox(target->w, target->h, lock.mWidth, lock.mHeight);
    if (box.mWidth <= 0 || box.mHeight <= 0)
        return false;
    if (mScaledFromW != lock.mWidth || mScaledFromH != lock.mHeight || box.mWidth != mScaledBox.mWidth ||
        box.mHeight != mScaledBox.mHeight) {
        NearestSamples(lock.mWidth, box.mWidth, mSamplesX);
        NearestSamples(lock.mHeight, box.mHeight, mSamplesY);
    }
    mScaledBox = box;
    mScaledFromW = lock.mWidth;
    mScaledFromH = lock.mHeight;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)
        return false;
    if (partly) {
        ScaleChangedParts(lock, target, box, parts, from565);
    } else {
        // The bands are filled here, once for each new window surface or box: parts never reach them.
        FillBands(target, box);
        mBandsTarget = target;
        for (int dy = 0; dy < box.mHeight; ++dy) {
            uint32_t* out = WindowRow(target, box, dy);
            if (dy > 0 && mSamplesY[size_t(dy)] == mSamplesY[size_t(dy) - 1])
                std::memcpy(out, WindowRow(target, box, dy - 1), size_t(box.mWidth) * 4);
            else
                ScaleRow(lock, mSamplesY[size_t(dy)], 0, box.mWidth, out, from565);
        }
        parts.assign(1, SDL_Rect{box.mX, box.mY, box.mWidth, box.mHeight});
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    return true;
}

void DisplaySdl::ScaleChangedParts(const SurfaceLock& lock, SDL_Surface* target, const LetterboxRect& box,
                                   std::vector<SDL_Rect>& parts, bool from565)
{
    // Scaling costs little next to the memory it writes and the desktop copies: each part's window
    // pixels are scaled into a row of their own and compared with what the window shows, and only the
    // runs that differ are written and sent. The window pixels a part shows are those whose samples
    // lie in it; drawn from the same samples as a whole present, they show what a whole present would.
    // Short bands follow a round or slanted change closely; each box is a request to the desktop.
    constexpr int kBand = 8;
    constexpr int kAhead = 2;
    std::vector<SDL_Rect> sent;
    for (const SDL_Rect& part : parts) {
        const std::pair<int, int> xs = ShownRun(mSamplesX, part.x, part.x + part.w);
        const std::pair<int, int> ys = ShownRun(mSamplesY, part.y, part.y + part.h);
        const int count = xs.second - xs.first;
        if (count <= 0 || ys.second <= ys.first)
            continue;
        mScaledRow.resize(size_t(count));
        const int bytes = lock.mFormat.mBitsPerPixel / 8;
        const uint8_t* const picture =
            static_cast<const uint8_t*>(lock.mBits) + size_t(mSamplesX[size_t(xs.first)]) * size_t(bytes);
        const size_t pictureBytes =
            size_t(mSamplesX[size_t(xs.second - 1)] - mSamplesX[size_t(xs.first)] + 1) * size_t(bytes);
        for (int top = ys.first; top < ys.second; top += kBand) {
            const int bottom = std::min(top + kBand, ys.second);
            int left = count, right = 0;
            for (int dy = top; dy < bottom; ++dy) {
                uint32_t* out = WindowRow(target, box, dy) + xs.first;
                // The window's rows lie far apart, and were last read by the desktop: the row after
                // next, and the picture's row it shows, are asked for now, to be in the cache when
                // they are scaled and compared.
                if (dy + kAhead < ys.second) {
                    Prefetch(WindowRow(target, box, dy + kAhead) + xs.first, size_t(count) * 4);
                    Prefetch(picture + size_t(mSamplesY[size_t(dy + kAhead)]) * size_t(lock.mPitch), pictureBytes);
                }
                // A row shown twice is scaled once; each window row is compared.
                if (dy == ys.first || mSamplesY[size_t(dy)] != mSamplesY[size_t(dy) - 1])
                    ScaleRow(lock, mSamplesY[size_t(dy)], xs.first, count, mScaledRow.data(), from565);
                const ByteSpan run =
                    CopyDifferingBytes(reinterpret_cast<uint8_t*>(out),
                                       reinterpret_cast<const uint8_t*>(mScaledRow.data()), size_t(count) * 4);
                if (run.first == run.end)
                    continue;
                left = std::min(left, int(run.first / 4));
                right = std::max(right, int((run.end + 3) / 4));
            }
            if (right <= left)
                continue;
            // Rows of the band that did not change are sent again with it: fewer, larger boxes.
            const SDL_Rect r{box.mX + xs.first + left, box.mY + top, right - left, bottom - top};
            if (!sent.empty() && sent.back().x == r.x && sent.back().w == r.w && sent.back().y + sent.back().h == r.y)
                sent.back().h += r.h;
            else
                sent.push_back(r);
        }
    }
    parts = std::move(sent);
}

void DisplaySdl::ScaleRow(const SurfaceLock& lock, int sy, int from, int count, uint32_t* out, bool from565)
{
    const int* samples = mSamplesX.data() + from;
    const int firstX = samples[0], lastX = samples[count - 1];
    const uint8_t* row = static_cast<const uint8_t*>(lock.mBits) + size_t(sy) * size_t(lock.mPitch);
    if (lock.mFormat.mBitsPerPixel == 16) {
        mWidenedRow.resize(size_t(lastX - firstX + 1));
        widen::Picture(reinterpret_cast<uint8_t*>(mWidenedRow.data()), 0, row + firstX * 2, 0, lastX - firstX + 1, 1,
                       from565);
        scalerow::Row(out, mWidenedRow.data(), firstX, lastX - firstX + 1, samples, count);
    } else {
        scalerow::Row(out, reinterpret_cast<const uint32_t*>(row), 0, lock.mWidth, samples, count);
    }
}

DisplayResult DisplaySdl::PresentArea(Surface& primary, int x, int y, int width, int height)
{
    if (!EnsureRenderer())
        return DisplayError::Generic;
    if (!mUseWindowSurface)
        return Present(primary);
    const SDL_Rect area{x, y, width, height};
    return PresentToWindowSurface(primary, &area, 1);
}

DisplayResult DisplaySdl::PresentAreas(Surface& primary, const std::vector<SurfaceRect>& areas)
{
    if (!EnsureRenderer())
        return DisplayError::Generic;
    if (!mUseWindowSurface || areas.empty())
        return Present(primary);
    std::vector<SDL_Rect> rects;
    rects.reserve(areas.size());
    for (const SurfaceRect& r : areas)
        rects.push_back(SDL_Rect{r.mLeft, r.mTop, r.Width(), r.Height()});
    return PresentToWindowSurface(primary, rects.data(), int(rects.size()));
}

DisplayResult DisplaySdl::Present(Surface& primary)
{
    if (!EnsureRenderer())
        return DisplayError::Generic;
    if (mUseWindowSurface)
        return PresentToWindowSurface(primary);
    if (!EnsureTexture(primary))
        return DisplayError::Generic;
    SurfaceLock lock;
    DisplayResult result = primary.Lock(lock);
    if (DisplayFailed(result))
        return result;
    int updated = SDL_UpdateTexture(mTexture, nullptr, lock.mBits, lock.mPitch);
    primary.Unlock();
    if (updated != 0)
        return DisplayError::Generic;
    // The picture keeps its own size; in full screen the renderer scales it to the desktop.
    SDL_RenderSetLogicalSize(mRenderer, primary.GetWidth(), primary.GetHeight());
    // The copy covers the whole target when the shapes agree: then clearing would be a wasted pass.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(mRenderer, &outW, &outH);
    if (int64_t(outW) * primary.GetHeight() != int64_t(outH) * primary.GetWidth()) {
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
    }
    if (SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr) != 0)
        return DisplayError::Generic;
    // In full screen the main loop paces its updates by the presents, so a present must wait for
    // the vertical blank: through the renderer, or by the clock where the renderer does not wait.
    const bool vsync = mFullScreen && mRefreshWaits;
    if (mRendererVSync != vsync) {
        SDL_RenderSetVSync(mRenderer, vsync ? 1 : 0);
        mRendererVSync = vsync;
    }
    if (mFullScreen && mPresented && !PresentWaitsForVerticalBlank() && PresentPacesTheLoop(*this))
        WaitForVerticalBlank();
    SDL_RenderPresent(mRenderer);
    mPresented = true;
    return DisplayError::Ok;
}

bool DisplaySdl::ReadPresentedFrame(std::vector<uint32_t>& argb, int& width, int& height)
{
    if (mPresented && mUseWindowSurface) {
        SDL_Window* window = CurrentWindow();
        TakeBackIfSurfaceMayGo(window);
        SDL_Surface* target = WindowTarget(window);
        if (!target)
            return false;
        width = mTextureWidth;
        height = mTextureHeight;
        argb.assign(size_t(width) * size_t(height), 0);
        if (target->w == width && target->h == height)
            return SDL_ConvertPixels(width, height, target->format->format, target->pixels, target->pitch,
                                     SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
        SDL_Surface* to =
            SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect box = Letterboxed(target->w, target->h, width, height);
        bool read = to && SDL_BlitScaled(target, &box, to, nullptr) == 0;
        if (to)
            SDL_FreeSurface(to);
        return read;
    }
    if (!mPresented || !mRenderer)
        return false;
    width = mTextureWidth;
    height = mTextureHeight;
    argb.assign(size_t(width) * size_t(height), 0);
    SDL_Rect all{0, 0, width, height};
    return SDL_RenderReadPixels(mRenderer, &all, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) == 0;
}

DisplayDeviceIdentity DisplaySdl::GetDeviceIdentity() const
{
    DisplayDeviceIdentity id;
    const char* driver = SDL_GetCurrentVideoDriver();
    id.mDescription = std::string("SDL ") + (driver ? driver : "video");
    SDL_RendererInfo info;
    if (mRenderer && SDL_GetRendererInfo(mRenderer, &info) == 0 && info.name)
        id.mDescription += std::string(" / ") + info.name;
    else if (mUseWindowSurface)
        id.mDescription += " / window surface";
    SDL_version version;
    SDL_GetVersion(&version);
    id.mDriverVersion = uint64_t(version.major) << 48 | uint64_t(version.minor) << 32 | uint64_t(version.patch);
    // A stable identity per driver and renderer: the description's hash spread over the 16 bytes.
    size_t hash = std::hash<std::string>()(id.mDescription);
    for (size_t i = 0; i < id.mGuid.size(); ++i)
        id.mGuid[i] = uint8_t(hash >> ((i % sizeof(size_t)) * 8)) ^ uint8_t(i * 37);
    return id;
}

} // namespace Olvarn
