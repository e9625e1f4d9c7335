// The display device: start and restart of the screen surfaces, presenting, and the software cursor.
#include "graphics/DDInterface.h"

#include <algorithm>
#include <climits>

#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDRenderer.h"
#include "graphics/DirectXErrors.h"
#include "graphics/GraphicsHost.h"
#include "platform/Clock.h"
#include "platform/display/DisplayAppWindow.h"
#include "platform/display/DisplaySdl.h"

namespace Olvarn
{

namespace
{

// Sets up and tears down the screen surfaces through a Display backend, presents each finished
// frame, and keeps a software cursor drawn over the screen between frames. Init first clears
// earlier state with Cleanup and may run a one-time 3D hardware test. It then creates the windowed
// or full-screen surfaces, the two cursor save areas and the per-channel clamp tables, and finally
// wraps the drawing target in mScreenImage. Redraw sends a frame down one of three paths: a direct
// present of the draw surface, a blit to the primary (possibly split around the scan line), or a
// page flip. The entry points share mCritSect, which is also handed to the application as its
// image-set lock, and mInRedraw keeps UpdateCursor out while a frame is being shown.
constexpr int kScanLineTimeoutMs = 200;
// After this many timeouts in a row, windowed redraws stop trying the split copy; each successful
// split copy resets the count to zero.
constexpr int kMaxScanLineTimeouts = 3;

// Turns position and size into edges, for example Rect(10, 20, 30, 40) becomes {10, 20, 40, 60}.
SurfaceRect ToSurfaceRect(const Rect& r)
{
    return {r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight};
}

// Moves the position and keeps the size; passing a save area's negated origin maps screen
// coordinates into that area's own coordinates.
Rect Offset(const Rect& r, int dx, int dy)
{
    return Rect(r.mX + dx, r.mY + dy, r.mWidth, r.mHeight);
}

// Zero or negative width or height counts as empty, so a rect clipped away entirely is skipped
// rather than blitted.
bool IsEmpty(const Rect& r)
{
    return r.mWidth <= 0 || r.mHeight <= 0;
}

// Both rects are given in their own surface's coordinates, and the backend's result is returned
// unchanged for CheckResult.
DisplayResult BlitRect(Surface& dst, const Rect& d, Surface& src, const Rect& s)
{
    SurfaceRect dr = ToSurfaceRect(d), sr = ToSurfaceRect(s);
    return dst.Blit(&dr, src, &sr);
}

} // namespace

// With no display passed in, an SDL backend is created, so mDisplay is never null after
// construction.
DDInterface::DDInterface(GraphicsHost* app, const DisplayOptions& options, std::unique_ptr<Display> display)
    : mApp(app), mOptions(options), mDisplay(std::move(display))
{
    if (!mDisplay)
        mDisplay = std::make_unique<DisplaySdl>();
    mD3DInterface = new D3DInterface();
    // The application's image set is guarded by this device's lock: the cursor and loading threads
    // touch images and surfaces under it.
    if (mApp)
        mApp->SetImageSetLock(&mCritSect);
}

// Teardown runs under the lock so no other thread sees half-freed surfaces; the application's
// pointer to the lock is cleared only after that scope has released it.
DDInterface::~DDInterface()
{
    {
        CriticalSectionLock lock(mCritSect);
        Cleanup();
        delete mD3DInterface;
        mD3DInterface = nullptr;
        delete mD3DTester;
        mD3DTester = nullptr;
        mDisplay->DetachWindow();
        mDDImageSet.clear();
    }
    if (mApp)
        mApp->SetImageSetLock(nullptr);
}

// Looks up the name by the result's value; anything outside 0 through RESULT_INVALID_COLORDEPTH
// gives RESULT_UNKNOWN.
std::string DDInterface::GetResultName(int result)
{
    static const char* const kNames[] = {"RESULT_OK",
                                         "RESULT_FAIL",
                                         "RESULT_DD_CREATE_FAIL",
                                         "RESULT_SURFACE_FAIL",
                                         "RESULT_EXCLUSIVE_FAIL",
                                         "RESULT_DISPCHANGE_FAIL",
                                         "RESULT_INVALID_COLORDEPTH"};
    if (result >= 0 && result <= RESULT_INVALID_COLORDEPTH)
        return kNames[result];
    return "RESULT_UNKNOWN";
}

// Returns true on failure, so callers write "if (CheckResult(...)) return". A failure sets
// mErrorString to the step, a colon and the error name, for example "SetDisplayMode FullScreen: "
// plus the name. A success leaves the previous text in place.
bool DDInterface::CheckResult(DisplayResult result, const char* step)
{
    if (!DisplayFailed(result))
        return false;
    mErrorString = std::string(step) + ": " + GetDirectXErrorName(result);
    return true;
}

// --- Settings the application owns --------------------------------------------------------------

bool DDInterface::WantsVSync() const
{
    // A soft vsync wait stands in for the hardware one, so the vertical blank is waited on only
    // when vsync is requested and soft waiting is off.
    return mOptions.mWaitForVSync && !mOptions.mSoftVSyncWait;
}

bool DDInterface::UsePageFlipping() const
{
    return mOptions.mUsePageFlipping;
}

bool DDInterface::InSystemPopup() const
{
    return mApp && mApp->InSystemPopup();
}

void DDInterface::SetVSyncBroken()
{
    // Nothing in this file clears the flag again.
    mVSyncBroken = true;
    if (mApp)
        mApp->OnVSyncBroken();
}

uint32_t DDInterface::TickCount() const
{
    // The application's clock is preferred, so the scan-line timeouts run on the same time base as
    // the application.
    return mApp ? mApp->GetClock().TickCount() : SystemClock::Instance().TickCount();
}

// --- Init ------------------------------------------------------------------------------------------

DDInterface::InitResult DDInterface::Init(Window* window, bool windowed)
{
    CriticalSectionLock lock(mCritSect);
    mInitialized = false;
    // Full screen is kept only when re-initializing full screen on the same window, which saves
    // restoring the desktop mode just to set a mode again.
    Cleanup(!windowed && window && window == mWindow);

    // Test3DHardware returns true only on the call that creates the tester, so the application
    // hears of a fresh test at most once.
    if (Test3DHardware(window) && mD3DTester->mFreshResult && mApp)
        mApp->On3DTestRanAfresh();

    mWindow = window;
    mWidth = mOptions.mWidth;
    mHeight = mOptions.mHeight;
    mAppBitsPerPixel = mOptions.mColorDepth;
    mIsWindowed = windowed;
    mHasOldCursorArea = false;
    const DisplayResult opened = mDisplay ? mDisplay->GetOpenResult() : DisplayError::NotInitialized;
    if (CheckResult(opened, "DirectDrawCreate"))
        return RESULT_DD_CREATE_FAIL;
    mDisplay->SetRefreshWaits(mOptions.mRefreshWaits);

    // TakeScreenFormat reads the primary's format and RecreateScreenImage wraps the draw or
    // secondary surface, so both must come after surface creation.
    InitResult result = windowed ? CreateWindowedSurfaces(window) : CreateFullScreenSurfaces(window);
    if (result != RESULT_OK)
        return result;
    TakeRefreshRate();
    if ((result = CreateCursorAreas()) != RESULT_OK)
        return result;
    if ((result = TakeScreenFormat()) != RESULT_OK)
        return result;
    // mVideoOnlyDraw keeps the value from the last call, so a re-init keeps video-only drawing if
    // it was chosen earlier.
    RecreateScreenImage(mVideoOnlyDraw);

    // A 3D failure returns with mInitialized false; the surfaces already made stay until the next
    // Cleanup.
    if (mIs3D) {
        if (!mD3DInterface || !mD3DInterface->Init(this)) {
            mErrorString = "3D init error: ";
            mErrorString += mD3DInterface ? mD3DInterface->GetErrorText() : "no hardware renderer";
            return RESULT_3D_INIT_FAIL;
        }
    }
    mInitialized = true;
    return RESULT_OK;
}

DDInterface::InitResult DDInterface::CreateWindowedSurfaces(Window* window)
{
    DisplayAppWindow target(window);
    // Windowed mode asks for shared, non-exclusive use of the window.
    mDisplay->SetCooperativeLevel(window ? &target : nullptr, false);

    const uint32_t device3D = mIs3D ? SurfaceCaps::Device3D : 0;
    DisplayResult r = CreateSurface({mWidth, mHeight, SurfaceCaps::Primary | device3D, 0}, mPrimarySurface);
    // CreateSurface reports a screen that is not 16 or 32 bits as InvalidPixelFormat, and here
    // that becomes RESULT_INVALID_COLORDEPTH instead of a plain surface failure.
    if (r == DisplayError::InvalidPixelFormat) {
        CheckResult(r, "CreateSurface Windowed Primary");
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckResult(r, "CreateSurface Windowed Primary"))
        return RESULT_SURFACE_FAIL;
    // Frames are composed in video memory when 3D draws into them, and in system memory otherwise.
    uint32_t drawCaps = mIs3D ? SurfaceCaps::OffscreenPlain | SurfaceCaps::Device3D | SurfaceCaps::VideoMemory
                              : SurfaceCaps::OffscreenPlain | SurfaceCaps::SystemMemory;
    r = CreateSurface({mWidth, mHeight, drawCaps, 0}, mDrawSurface);
    if (CheckResult(r, "CreateSurface Windowed DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

DDInterface::InitResult DDInterface::CreateFullScreenSurfaces(Window* window)
{
    DisplayAppWindow target(window);
    if (CheckResult(mDisplay->SetCooperativeLevel(window ? &target : nullptr, true), "SetCooperativeLevel FullScreen"))
        return RESULT_EXCLUSIVE_FAIL;
    // Where full screen leaves the desktop's mode as it is, the picture is drawn at the desktop's own
    // depth: fewer bits than the screen shows would only band its gradients (a 16-bit sun's halo).
    int bits = mAppBitsPerPixel;
    SurfaceFormat desktop;
    // For example, if the application asks for 16 bits, the backend keeps the desktop mode and the
    // desktop runs at 32 bits, the mode is set at 32. A 24-bit desktop leaves the application's
    // depth unchanged.
    if (mDisplay->FullScreenKeepsDesktopMode() && !DisplayFailed(mDisplay->GetScreenFormat(desktop)) &&
        (desktop.mBitsPerPixel == 16 || desktop.mBitsPerPixel == 32))
        bits = desktop.mBitsPerPixel;
    if (CheckResult(mDisplay->SetDisplayMode(mWidth, mHeight, bits), "SetDisplayMode FullScreen"))
        return RESULT_DISPCHANGE_FAIL;

    const uint32_t device3D = mIs3D ? SurfaceCaps::Device3D : 0;
    // The final field asks for one back buffer; that buffer becomes mSecondarySurface, the target
    // of each flip.
    uint32_t caps = SurfaceCaps::Primary | SurfaceCaps::Flip | SurfaceCaps::Complex | device3D;
    if (CheckResult(CreateSurface({mWidth, mHeight, caps, 1}, mPrimarySurface), "CreateSurface FullScreen Primary"))
        return RESULT_SURFACE_FAIL;
    mSecondarySurface = mPrimarySurface->GetAttachedBackBuffer();
    if (!mSecondarySurface) {
        CheckResult(DisplayError::SurfaceNotAttached, "GetAttachedSurface");
        return RESULT_SURFACE_FAIL;
    }
    uint32_t drawCaps = mIs3D ? SurfaceCaps::OffscreenPlain | SurfaceCaps::Device3D | SurfaceCaps::VideoMemory
                              : SurfaceCaps::OffscreenPlain | SurfaceCaps::SystemMemory;
    if (CheckResult(CreateSurface({mWidth, mHeight, drawCaps, 0}, mDrawSurface),
                    "CreateSurface FullScreen DrawSurface"))
        return RESULT_SURFACE_FAIL;
    return RESULT_OK;
}

// Clamps the monitor rate to 60 through 100 Hz and flags vsync as broken when clamping was needed.
// For example, 75 Hz is kept and gives 13 ms per frame by integer division. 144 Hz becomes 100 Hz
// and 10 ms. A failed query or 50 Hz becomes 60 Hz and 16 ms.
void DDInterface::TakeRefreshRate()
{
    int hz = 0;
    DisplayResult r = mDisplay->GetMonitorFrequency(hz);
    if (DisplayFailed(r) || hz < 60) {
        hz = 60;
        SetVSyncBroken();
    } else if (hz > 100) {
        hz = 100;
        SetVSyncBroken();
    }
    mRefreshRate = hz;
    mMillisecondsPerFrame = 1000 / hz;
}

// The caller owns the returned image; it shares the surface and has both alpha flags cleared.
DDImage* DDInterface::WrapSurface(const std::shared_ptr<Surface>& surface)
{
    DDImage* image = new DDImage(this);
    image->SetSurface(surface);
    image->SetAlphaFlags(false, false);
    return image;
}

// The old area holds the screen pixels under the cursor, and the new area is where the next cursor
// picture is composed. The DDImage wrappers let the cursor image be blitted into them. If the
// second surface fails, the first stays until Cleanup.
DDInterface::InitResult DDInterface::CreateCursorAreas()
{
    const uint32_t caps = SurfaceCaps::OffscreenPlain | SurfaceCaps::SystemMemory;
    if (CheckResult(CreateSurface({mCursorWidth, mCursorHeight, caps, 0}, mOldCursorArea),
                    "CreateSurface OldCursorArea"))
        return RESULT_SURFACE_FAIL;
    if (CheckResult(CreateSurface({mCursorWidth, mCursorHeight, caps, 0}, mNewCursorArea),
                    "CreateSurface NewCursorArea"))
        return RESULT_SURFACE_FAIL;
    mOldCursorAreaImage = WrapSurface(mOldCursorArea);
    mNewCursorAreaImage = WrapSurface(mNewCursorArea);
    return RESULT_OK;
}

// Builds a clamp table per channel in which index i maps to min(i, max), so the sum of two channel
// values can be looked up without overflowing. For example, 5-bit red has max 31 and 63 entries,
// so entry 40 gives 31 and entry 20 gives 20. An 8-bit channel has 511 entries.
DDInterface::InitResult DDInterface::TakeScreenFormat()
{
    const SurfaceFormat& f = mPrimarySurface->GetFormat();
    if (f.mBitsPerPixel != 16 && f.mBitsPerPixel != 32)
        return RESULT_INVALID_COLORDEPTH;
    SetFormat(f);
    const int bits[3] = {mRedBits, mGreenBits, mBlueBits};
    for (int c = 0; c < 3; ++c) {
        const int max = (1 << bits[c]) - 1;
        mSaturation[c].assign(size_t(2 * max + 1), 0);
        for (int i = 0; i <= 2 * max; ++i)
            mSaturation[c][size_t(i)] = i < max ? i : max;
    }
    return RESULT_OK;
}

void DDInterface::RecreateScreenImage(bool videoMemory)
{
    // Takes the lock itself because it can be called outside Init.
    CriticalSectionLock lock(mCritSect);
    mVideoOnlyDraw = videoMemory;
    // Only windowed mode lacks a back buffer. A video-memory surface is tried in its place, and if
    // that fails, drawing falls back to mDrawSurface.
    if (!mSecondarySurface) {
        DisplayResult r = CreateSurface({mWidth, mHeight, SurfaceCaps::VideoMemory, 0}, mSecondarySurface);
        if (DisplayFailed(r))
            mVideoOnlyDraw = false;
    }
    // Any pointer held to the previous screen image is invalid after this.
    delete mScreenImage;
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(mVideoOnlyDraw ? mSecondarySurface : mDrawSurface);
    mScreenImage->mNoSoftwareDraw = mVideoOnlyDraw;
    mScreenImage->mVideoMemory = mVideoOnlyDraw;
    mScreenImage->SetAlphaFlags(false, false);
}

// Even after the backend succeeds, the new surface is dropped when the screen is not 16 or 32 bits
// or its format cannot be read.
DisplayResult DDInterface::CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out)
{
    CriticalSectionLock lock(mCritSect);
    DisplayResult r = mDisplay->CreateSurface(desc, out);
    if (DisplayFailed(r))
        return r;
    // Only 16- and 32-bit screens are drawn on; anything else refuses every surface.
    SurfaceFormat screen;
    if (DisplayFailed(mDisplay->GetScreenFormat(screen)) ||
        (screen.mBitsPerPixel != 16 && screen.mBitsPerPixel != 32)) {
        out.reset();
        return DisplayError::InvalidPixelFormat;
    }
    return r;
}

// Runs at most once per instance, because the tester is kept until destruction, and only when
// testing or auto-3D is requested.
bool DDInterface::Test3DHardware(Window* window)
{
    if (mD3DTester)
        return false;
    if (!mOptions.mTest3D && !mOptions.mAuto3D)
        return false;
    mD3DTester = new D3DTester(mApp);
    mD3DTester->mMinVidMemory = mOptions.mMinVidMemory;
    mD3DTester->mRecVidMemory = mOptions.mRecVidMemory;
    D3DCardFacts facts;
    // The renderer reports video memory where the driver tells it; otherwise the display's figure.
    uint64_t total = 0, available = 0;
    mDisplay->GetVideoMemory(total, available);
    facts.mVideoMemory = total;
    SurfaceFormat desktop;
    // If the desktop format can't be read, the estimate uses an XRGB 8888 format instead.
    if (DisplayFailed(mDisplay->GetScreenFormat(desktop)))
        desktop = SurfaceFormat::Xrgb8888();
    // For example, a 32-bit desktop at 800 by 600 gives 4 * 800 * 600 = 1,920,000 bytes. A
    // negative height counts as zero.
    facts.mDesktopBytes =
        uint64_t(desktop.mBitsPerPixel / 8) * uint64_t(mOptions.mWidth) * uint64_t(std::max(mOptions.mHeight, 0));
    mD3DTester->Run(facts);
    // Auto mode follows the recommendation, while any failure reason or a fresh negative result
    // forces 3D off. With only mTest3D set, mIs3D otherwise keeps its earlier value.
    if (mOptions.mAuto3D)
        mIs3D = mD3DTester->IsRecommended();
    if (!mD3DTester->mFailureReason.empty())
        mIs3D = false;
    if (mD3DTester->mFreshResult && !mD3DTester->IsRecommended())
        mIs3D = false;
    return true;
}

D3DInterface* DDInterface::GetD3DInterface() const
{
    return dynamic_cast<D3DInterface*>(mD3DInterface);
}

void DDInterface::Cleanup(bool keepFullScreen)
{
    CriticalSectionLock lock(mCritSect);
    mInitialized = false;
    // Pixels lent to the window by PresentDrawSurface are taken back before the draw surface is
    // released.
    if (mDisplay)
        mDisplay->TakeBackWindowPixels();
    if (mD3DInterface)
        mD3DInterface->Cleanup();
    // The cursor wrappers are deleted before the surfaces they wrap are reset.
    delete mOldCursorAreaImage;
    delete mNewCursorAreaImage;
    mOldCursorAreaImage = nullptr;
    mNewCursorAreaImage = nullptr;
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    delete mScreenImage;
    mScreenImage = nullptr;
    mDrawSurface.reset();
    mSecondarySurface.reset();
    mPrimarySurface.reset();
    mHasOldCursorArea = false;
    // Giving up exclusive use returns the desktop to its own mode. The old window may already be
    // gone; the display looks it up itself.
    if (mDisplay && !mIsWindowed && !keepFullScreen)
        mDisplay->RestoreDisplayMode();
}

void DDInterface::ReleaseWindow()
{
    // The window is detached only after every surface made for it is gone.
    CriticalSectionLock lock(mCritSect);
    Cleanup();
    mDisplay->DetachWindow();
    mWindow = nullptr;
}

// --- Image set ---------------------------------------------------------------------------------

void DDInterface::AddImage(DDImage* image)
{
    CriticalSectionLock lock(mCritSect);
    mDDImageSet.insert(image);
}

void DDInterface::RemoveImage(DDImage* image)
{
    CriticalSectionLock lock(mCritSect);
    mDDImageSet.erase(image);
}

void DDInterface::ReleaseImageTextures(MemoryImage* image)
{
    // Unlike the image-set calls, this forwards without taking mCritSect.
    if (mD3DInterface)
        mD3DInterface->ReleaseImageTextures(image);
}

// --- Redraw ----------------------------------------------------------------------------------------

bool DDInterface::Redraw(const Rect* rect, const std::vector<Rect>* pieces)
{
    CriticalSectionLock lock(mCritSect);
    // Nothing is shown before Init has succeeded, or after Cleanup.
    if (!mInitialized)
        return false;
    // While this flag is set, UpdateCursor leaves the primary alone.
    mInRedraw = true;
    if (mIs3D && mD3DInterface) {
        // Any pending 3D error turns 3D off for this instance and drops the frame. Otherwise an
        // open scene is ended before presenting and its error text cleared.
        if (!mD3DInterface->GetErrorText().empty()) {
            mInRedraw = false;
            mIs3D = false;
            return false;
        }
        if (mD3DInterface->IsSceneOpen()) {
            mD3DInterface->EndScene();
            mD3DInterface->ClearErrorText();
        }
    }
    // A cursor drawn into the frame, or a copy to the primary, needs the draw surface's own pixels.
    if (mVideoOnlyDraw || !PresentsFromDrawSurface())
        mDisplay->TakeBackWindowPixels();
    const Rect whole(0, 0, mWidth, mHeight);
    // A software cursor is composed into the frame, so its frames are shown whole.
    const Rect src = rect && !mCursorImage ? rect->Intersection(whole) : whole;
    if (!rect || mCursorImage)
        pieces = nullptr;
    return mIsWindowed ? RedrawWindowed(src, pieces) : RedrawFullScreen(src, pieces);
}

bool DDInterface::RedrawWindowed(const Rect& src, const std::vector<Rect>* pieces)
{
    // The window's client area is the whole primary surface, so screen and window coordinates agree.
    const bool vsync = WantsVSync();
    DisplayResult r;
    // The pending cursor position is latched first, so the cursor drawn into this frame matches
    // what UpdateCursor will later erase.
    mCursorX = mNextCursorX;
    mCursorY = mNextCursorY;
    mCursorMoved = false;
    // In video-only drawing the frame already sits on the secondary surface, so the cursor goes
    // there and one blit shows it.
    if (mVideoOnlyDraw) {
        if (vsync)
            mDisplay->WaitForVerticalBlank();
        DrawCursor(*mSecondarySurface);
        r = BlitRect(*mPrimarySurface, src, *mSecondarySurface, src);
    } else {
        DrawCursor(*mDrawSurface);
        bool copied = false;
        // The split copy is tried only under vsync and while fewer than kMaxScanLineTimeouts
        // attempts in a row have timed out. Otherwise the code waits for the vertical blank and
        // copies whole.
        if (vsync && mScanLineFailCount < kMaxScanLineTimeouts)
            copied = TwoHalfCopy(src);
        if (copied) {
            r = mLastHalfResult;
        } else {
            if (vsync)
                mDisplay->WaitForVerticalBlank();
            // The direct present returns early, which skips the cursor erase and the primary's
            // PresentArea below.
            if (PresentsFromDrawSurface()) {
                mInRedraw = false;
                return !CheckResult(PresentDrawSurface(&src, pieces), "Redraw Windowed");
            }
            r = BlitRect(*mPrimarySurface, src, *mDrawSurface, src);
        }
        mPrimaryStale = false;
        // The cursor was drawn into the draw surface only for this copy, and EraseCursor puts the
        // saved background back under it.
        if (mHasOldCursorArea) {
            EraseCursor(*mDrawSurface);
            mHasOldCursorArea = true;
        }
    }
    mInRedraw = false;
    if (!DisplayFailed(r))
        r = mDisplay->PresentArea(*mPrimarySurface, src.mX, src.mY, src.mWidth, src.mHeight);
    return !CheckResult(r, "Redraw Windowed");
}

// True only with no software cursor, no 3D, both surfaces present, a primary that is not lost, and
// matching format and size.
bool DDInterface::PresentsFromDrawSurface() const
{
    // The primary keeps a copy of the frame only for the software cursor, which is drawn onto it between
    // frames; without one, the draw surface's bytes are what the copy would have shown.
    return !mCursorImage && !mIs3D && mDrawSurface && mPrimarySurface && !mPrimarySurface->IsLost() &&
           mDrawSurface->GetFormat() == mPrimarySurface->GetFormat() &&
           mDrawSurface->GetWidth() == mPrimarySurface->GetWidth() &&
           mDrawSurface->GetHeight() == mPrimarySurface->GetHeight();
}

DisplayResult DDInterface::PresentDrawSurface(const Rect* area, const std::vector<Rect>* pieces)
{
    // The primary is bypassed, so it now lags the frame, and UpdateCursor will not draw on it.
    mPrimaryStale = true;
    std::vector<SurfaceRect> parts;
    // Each piece is clipped to the area and empty results are dropped. For example, pieces (0, 0,
    // 50, 50) and (900, 0, 10, 10) against an 800 by 600 area leave one part {0, 0, 50, 50}. If
    // every piece clips away, the whole area is presented.
    if (area && pieces)
        for (const Rect& piece : *pieces) {
            const Rect in = piece.Intersection(*area);
            if (in.mWidth > 0 && in.mHeight > 0)
                parts.push_back({in.mX, in.mY, in.mX + in.mWidth, in.mY + in.mHeight});
        }
    const DisplayResult r = !parts.empty() ? mDisplay->PresentAreas(*mDrawSurface, parts)
                            : area
                                ? mDisplay->PresentArea(*mDrawSurface, area->mX, area->mY, area->mWidth, area->mHeight)
                                : mDisplay->Present(*mDrawSurface);
    // The next frames are drawn where the window shows them from, when the display lends it.
    if (!DisplayFailed(r))
        mDisplay->LendWindowPixels(mDrawSurface);
    return r;
}

bool DDInterface::RedrawFullScreen(const Rect& src, const std::vector<Rect>* pieces)
{
    // During a system popup, or without page flipping, full screen is shown by a blit like a
    // windowed frame, but with no vsync wait.
    if (InSystemPopup() || !UsePageFlipping()) {
        if (!mVideoOnlyDraw && PresentsFromDrawSurface()) {
            mInRedraw = false;
            return !CheckResult(PresentDrawSurface(&src, pieces), "Redraw FullScreen Blt");
        }
        DisplayResult r = BlitRect(*mPrimarySurface, src, *mDrawSurface, src);
        mPrimaryStale = false;
        mInRedraw = false;
        if (!DisplayFailed(r))
            r = mDisplay->PresentArea(*mPrimarySurface, src.mX, src.mY, src.mWidth, src.mHeight);
        return !CheckResult(r, "Redraw FullScreen Blt");
    }
    if (!mVideoOnlyDraw && PresentsFromDrawSurface()) {
        // The flip would only show the copy of the draw surface it was handed, and the screen holds
        // that surface's last frame already: what changed since is all there is to show.
        mInRedraw = false;
        return !CheckResult(PresentDrawSurface(&src, pieces), "Redraw FullScreen Flip");
    }
    // The back buffer gets the frame copied in, unless drawing already happens on it; the result
    // of that copy is not checked.
    if (!mVideoOnlyDraw)
        BlitRect(*mSecondarySurface, src, *mDrawSurface, src);
    mPrimaryStale = false;
    mCursorX = mNextCursorX;
    mCursorY = mNextCursorY;
    mCursorMoved = false;
    // The cursor goes onto the back buffer after the copy, so the flip shows it while the draw
    // surface stays free of it.
    DrawCursor(*mSecondarySurface);
    DisplayResult r = mDisplay->Flip(*mPrimarySurface);
    mInRedraw = false;
    return !CheckResult(r, "Redraw FullScreen Flip");
}

// Copies the frame in two halves, each behind the beam. For example, with mHeight 600 and top 0,
// half is 300, split is 300 and bottom is 600.
bool DDInterface::TwoHalfCopy(const Rect& src)
{
    const int half = mHeight / 2;
    const int top = src.mY, left = src.mX, right = src.mX + src.mWidth;
    const int split = top + half;
    const int bottom = top + mHeight;
    const int screenHeight = mDisplay->GetScreenHeight();
    int line = INT_MAX;
    bool seenAbove = false;
    bool ready = false;
    const uint32_t start = TickCount();
    // A read above split marks the beam as seen there. A later read at or below split, or a
    // vertical blank, means the beam has just left the top half. Any other read error, or 200 ms
    // passing, ends the wait with no copy.
    while (!ready && TickCount() - start < uint32_t(kScanLineTimeoutMs)) {
        DisplayResult r = mDisplay->GetScanLine(line);
        if (!DisplayFailed(r) && split - line > 0 && line < screenHeight)
            seenAbove = true;
        else if (DisplayFailed(r) && r != DisplayError::VerticalBlankInProgress)
            break;
        else if (seenAbove)
            ready = true;
    }
    // Timeouts are counted so repeated failures make RedrawWindowed give up on the split copy.
    if (!ready) {
        ++mScanLineFailCount;
        return false;
    }
    mScanLineFailCount = 0;
    BlitRect(*mPrimarySurface, Rect(left, top, right - left, split - top), *mDrawSurface,
             Rect(left, top, right - left, half - top));
    // The lower half is copied only once the beam is below bottom or has wrapped back above the
    // line where the top copy began.
    WaitForScanLineBelow(line, bottom);
    mLastHalfResult = BlitRect(*mPrimarySurface, Rect(left, split, right - left, bottom - split), *mDrawSurface,
                               Rect(left, half, right - left, bottom - half));
    return true;
}

// Returns true when the beam reads above lastLine, meaning it wrapped, or at or past bottom.
// Failed reads are retried until the timeout, which returns false.
bool DDInterface::WaitForScanLineBelow(int lastLine, int bottom)
{
    // Bounded like the first wait: a scan line that can no longer be read must not hang the frame.
    const uint32_t start = TickCount();
    while (TickCount() - start < uint32_t(kScanLineTimeoutMs)) {
        int line = 0;
        if (DisplayFailed(mDisplay->GetScanLine(line)))
            continue;
        if (line < lastLine || line >= bottom)
            return true;
    }
    return false;
}

// --- Software cursor -------------------------------------------------------------------------------

bool DDInterface::SetCursorImage(DDImage* image)
{
    CriticalSectionLock lock(mCritSect);
    // A null image turns the software cursor off, which also lets redraws present the draw surface
    // directly. The image is not owned here.
    bool changed = image != mCursorImage;
    mCursorImage = image;
    return changed;
}

void DDInterface::SetCursorPos(int x, int y)
{
    mNextCursorX = x;
    mNextCursorY = y;
    // Set after the coordinates; UpdateCursor clears it with exchange, so each move is handled
    // once.
    mCursorMoved = true;
}

bool DDInterface::UpdateCursor()
{
    CriticalSectionLock lock(mCritSect);
    // The move flag is taken even when the checks below return early. A dropped move is still
    // shown, because the next redraw latches mNextCursorX and mNextCursorY.
    if (!mInitialized || mInRedraw || !mCursorMoved.exchange(false))
        return false;
    // A primary behind the last frame would show an old picture; the next redraw brings the cursor.
    if (!mCursorImage || !mPrimarySurface || mPrimaryStale)
        return false;
    const int x = mNextCursorX, y = mNextCursorY;
    // With a saved background the cursor moves in one combined step. Otherwise the cursor is drawn
    // fresh at the new place.
    if (mHasOldCursorArea) {
        MoveCursor(*mPrimarySurface, x, y);
    } else {
        mCursorX = x;
        mCursorY = y;
        DrawCursor(*mPrimarySurface);
    }
    return !DisplayFailed(mDisplay->Present(*mPrimarySurface));
}

Rect DDInterface::CursorArea(int x, int y) const
{
    // The area is centred on the point; for example, a 32 by 32 area at (100, 100) gives (84, 84,
    // 32, 32).
    return Rect(x - mCursorWidth / 2, y - mCursorHeight / 2, mCursorWidth, mCursorHeight);
}

bool DDInterface::SaveUnder(Surface& target, const Rect& clipped, Surface& area, int areaX, int areaY)
{
    // areaX and areaY are the save area's screen origin. For example, origin (-10, 5) with clipped
    // (0, 5, 22, 32) fills area rect (10, 0, 22, 32).
    if (!DisplayFailed(BlitRect(area, Offset(clipped, -areaX, -areaY), target, clipped)))
        return true;
    // The screen may be smaller than the display size (a window being resized): retry once inside it.
    Rect again = clipped.Intersection(Rect(0, 0, mPrimarySurface->GetWidth(), mPrimarySurface->GetHeight()));
    if (IsEmpty(again))
        return false;
    return !DisplayFailed(BlitRect(area, Offset(again, -areaX, -areaY), target, again));
}

void DDInterface::DrawCursorImage(DDImage* dest, int x, int y)
{
    // The placement is clipped to the destination, and the source is shifted by the clipped
    // amount. For example, x = -5 with a 16-wide cursor gives placed x 0, width 11 and source x 5.
    Rect placed =
        Rect(x, y, mCursorImage->mWidth, mCursorImage->mHeight).Intersection(Rect(0, 0, dest->mWidth, dest->mHeight));
    if (IsEmpty(placed))
        return;
    Rect src(placed.mX - x, placed.mY - y, placed.mWidth, placed.mHeight);
    dest->BlitImage(mCursorImage, placed.mX, placed.mY, src, Color::White, Graphics::DRAWMODE_NORMAL);
}

void DDInterface::DrawCursor(Surface& target)
{
    if (!mCursorImage || !mPrimarySurface) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect area = CursorArea(mCursorX, mCursorY);
    const Rect clipped = area.Intersection(Rect(0, 0, mWidth, mHeight));
    // Only a successful save allows a later erase or move; an off-screen cursor saves nothing.
    mHasOldCursorArea = !IsEmpty(clipped) && SaveUnder(target, clipped, *mOldCursorArea, area.mX, area.mY);
    // Centres the image in the save area; for example, a 32-wide area and a 20-wide image give 6.
    const int offsetX = (mCursorWidth - mCursorImage->mWidth) / 2;
    const int offsetY = (mCursorHeight - mCursorImage->mHeight) / 2;
    // On surfaces other than the 2D draw surface, the cursor is composed in the new area over the
    // saved background and then copied in one blit. On the 2D draw surface it is drawn straight
    // through mScreenImage.
    if (&target != mDrawSurface.get() || mIs3D) {
        mNewCursorArea->Blit(nullptr, *mOldCursorArea, nullptr);
        DrawCursorImage(mNewCursorAreaImage, offsetX, offsetY);
        if (!IsEmpty(clipped))
            BlitRect(target, clipped, *mNewCursorArea, Offset(clipped, -area.mX, -area.mY));
    } else {
        DrawCursorImage(mScreenImage, area.mX + offsetX, area.mY + offsetY);
    }
}

void DDInterface::EraseCursor(Surface& target)
{
    // Restores at mCursorX and mCursorY, so it has to run before those move.
    if (!mHasOldCursorArea || !mPrimarySurface)
        return;
    const Rect area = CursorArea(mCursorX, mCursorY);
    const Rect clipped = area.Intersection(Rect(0, 0, mWidth, mHeight));
    if (!IsEmpty(clipped))
        BlitRect(target, clipped, *mOldCursorArea, Offset(clipped, -area.mX, -area.mY));
    mHasOldCursorArea = false;
}

void DDInterface::MoveCursor(Surface& target, int newX, int newY)
{
    if (!mCursorImage || !mPrimarySurface) {
        mHasOldCursorArea = false;
        return;
    }
    const Rect screen(0, 0, mWidth, mHeight);
    const Rect oldArea = CursorArea(mCursorX, mCursorY);
    const Rect newArea = CursorArea(newX, newY);
    const Rect oldClip = oldArea.Intersection(screen);
    const Rect newClip = newArea.Intersection(screen);
    const int offsetX = (mCursorWidth - mCursorImage->mWidth) / 2;
    const int offsetY = (mCursorHeight - mCursorImage->mHeight) / 2;
    // The offset of the new area within the old one, for example dx 4 and dy 0 when the cursor
    // moves 4 pixels right.
    const int dx = newArea.mX - oldArea.mX, dy = newArea.mY - oldArea.mY;

    // The target under the new place, with the true background restored where the old cursor lies.
    if (!IsEmpty(newClip))
        SaveUnder(target, newClip, *mNewCursorArea, newArea.mX, newArea.mY);
    // Where the two areas overlap, the target shows the old cursor, so the true background is
    // copied from the old save area. With dx 4 and a 32 by 32 area, the overlap (0, 0, 28, 32)
    // comes from old-area rect (4, 0, 28, 32).
    Rect overlap = Rect(-dx, -dy, mCursorWidth, mCursorHeight).Intersection(Rect(0, 0, mCursorWidth, mCursorHeight));
    if (!IsEmpty(overlap))
        BlitRect(*mNewCursorArea, overlap, *mOldCursorArea, Offset(overlap, dx, dy));
    // The old place gets its background back, already carrying the new cursor where the two overlap.
    DrawCursorImage(mOldCursorAreaImage, dx + offsetX, dy + offsetY);
    if (!IsEmpty(oldClip))
        BlitRect(target, oldClip, *mOldCursorArea, Offset(oldClip, -oldArea.mX, -oldArea.mY));
    // The new area's true background becomes the saved background, and the new cursor is then
    // composed over a copy of it.
    mOldCursorArea->Blit(nullptr, *mNewCursorArea, nullptr);
    DrawCursorImage(mNewCursorAreaImage, offsetX, offsetY);
    if (!IsEmpty(newClip))
        BlitRect(target, newClip, *mNewCursorArea, Offset(newClip, -newArea.mX, -newArea.mY));
    mCursorX = newX;
    mCursorY = newY;
    // A later erase or move is possible only when the new place is at least partly on screen.
    mHasOldCursorArea = !IsEmpty(newClip);
}

} // namespace Olvarn
