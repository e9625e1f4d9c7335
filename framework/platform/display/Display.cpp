// Surface creation, video-memory accounting and loss shared by every display.
#include "platform/display/Display.h"

#include <algorithm>

namespace Olvarn
{

namespace
{
// Surfaces larger than this in either direction are refused, as a card of the time would.
constexpr int kMaxSurfaceSide = 8192;
} // namespace

// With no parts the whole picture is shown; otherwise the parts are merged into one bounding box,
// e.g. parts with left/top/right/bottom of 0,0,10,10 and 20,5,30,40 give the box 0,0,30,40, which
// is handed to PresentArea as a single area.
DisplayResult Display::PresentAreas(Surface& primary, const std::vector<SurfaceRect>& areas)
{
    if (areas.empty())
        return Present(primary);
    // Starting from the first part means min and max need no sentinel values; comparing the first
    // part with itself changes nothing.
    SurfaceRect box = areas.front();
    for (const SurfaceRect& r : areas) {
        box.mLeft = std::min(box.mLeft, r.mLeft);
        box.mTop = std::min(box.mTop, r.mTop);
        box.mRight = std::max(box.mRight, r.mRight);
        box.mBottom = std::max(box.mBottom, r.mBottom);
    }
    return PresentArea(primary, box.mLeft, box.mTop, box.Width(), box.Height());
}

DisplayResult Display::CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out)
{
    // Emptied first, so every failure below leaves the caller with no surface.
    out.reset();
    // Each side must be between 1 and kMaxSurfaceSide inclusive.
    if (desc.mWidth <= 0 || desc.mHeight <= 0 || desc.mWidth > kMaxSurfaceSide || desc.mHeight > kMaxSurfaceSide)
        return DisplayError::InvalidParams;
    if (desc.mBackBufferCount != 0 && desc.mBackBufferCount != 1)
        return DisplayError::InvalidParams;
    // The hook runs after the common checks and before the screen format is read, so a refusal
    // from the fake is returned unchanged.
    DisplayResult hook = BeforeCreateSurface(desc);
    if (DisplayFailed(hook))
        return hook;
    SurfaceFormat format;
    DisplayResult result = GetScreenFormat(format);
    if (DisplayFailed(result))
        return result;

    const bool video = (desc.mCaps & SurfaceCaps::VideoMemory) != 0;
    if (video) {
        // The charge covers the front and back buffers in 64-bit arithmetic, e.g. 640x480 at 4
        // bytes with one back buffer is 2,457,600 bytes; a request that fills memory exactly is
        // still accepted.
        uint64_t bytes = uint64_t(desc.mWidth) * uint64_t(desc.mHeight) * uint64_t(format.BytesPerPixel()) *
                         uint64_t(1 + desc.mBackBufferCount);
        if (VideoMemoryInUse() + bytes > mVideoMemoryTotal)
            return DisplayError::OutOfVideoMemory;
    }

    // Forget surfaces that are gone, so the list stays as long as the live set.
    mSurfaces.erase(std::remove_if(mSurfaces.begin(), mSurfaces.end(), [](auto& w) { return w.expired(); }),
                    mSurfaces.end());
    auto surface = std::make_shared<Surface>(desc.mWidth, desc.mHeight, format, desc.mCaps);
    if (desc.mBackBufferCount == 1) {
        // The back buffer takes only the video-memory cap from the request, plus BackBuffer; it is
        // registered so that it is counted and lost like any other surface.
        uint32_t backCaps = SurfaceCaps::BackBuffer | (desc.mCaps & SurfaceCaps::VideoMemory);
        auto back = std::make_shared<Surface>(desc.mWidth, desc.mHeight, format, backCaps);
        mSurfaces.push_back(back);
        surface->AttachBackBuffer(std::move(back));
    }
    mSurfaces.push_back(surface);
    // Called once the surface is registered and before it reaches the caller.
    AfterCreateSurface(*surface);
    out = std::move(surface);
    return DisplayError::Ok;
}

DisplayResult Display::Flip(Surface& primary)
{
    // A failed swap shows nothing.
    DisplayResult result = primary.Flip();
    if (DisplayFailed(result))
        return result;
    return Present(primary);
}

uint64_t Display::VideoMemoryInUse() const
{
    uint64_t used = 0;
    // Surfaces that have expired are skipped, so freeing the last reference gives the memory back
    // at once.
    for (const auto& weak : mSurfaces) {
        auto surface = weak.lock();
        if (surface && surface->IsVideoMemory())
            used += surface->GetByteSize();
    }
    return used;
}

void Display::GetVideoMemory(uint64_t& total, uint64_t& free) const
{
    total = mVideoMemoryTotal;
    uint64_t used = VideoMemoryInUse();
    // Clamped to 0 when usage exceeds the total, for example after the total has been lowered.
    free = used < total ? total - used : 0;
}

void Display::LoseSurfaces()
{
    for (const auto& weak : mSurfaces)
        if (auto surface = weak.lock())
            surface->MarkLost();
}

} // namespace Olvarn
