// The kept picture: made like the screen, copied from it once, drawn on, and copied back by rows.
#include "widgets/KeptPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/MemoryImage.h"
#include "platform/display/DifferingBytes.h"
#include "platform/display/Surface.h"

namespace Olvarn
{

namespace
{

// A display image whose draws all land on its surface in software, as the kept one's will.
bool DrawsOnItsSurface(const DDImage& image)
{
    // The kept picture is drawn on in software on its surface, so the screen's draws must take
    // that path too.
    return image.HasSurface() && !image.mNoSoftwareDraw && !image.mHasAlpha && !image.mHasTrans;
}

// The first byte of the area in pixels rows pitch bytes apart.
template <typename Byte> Byte* At(Byte* bits, int pitch, const Rect& r, int bytesPerPixel)
{
    // Offsets are computed in size_t so large pictures do not overflow int.
    return bits + size_t(r.mY) * size_t(pitch) + size_t(r.mX) * size_t(bytesPerPixel);
}

// The area's rows from one picture to the same place in another.
void CopyRect(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, const Rect& area, int bytesPerPixel)
{
    // Each of the area's rows copies width times bytesPerPixel bytes; the two pitches may differ.
    Surface::CopyRows(At(to, toPitch, area, bytesPerPixel), toPitch, At(from, fromPitch, area, bytesPerPixel),
                      fromPitch, size_t(area.mWidth) * size_t(bytesPerPixel), area.mHeight);
}

// The rectangles of area where the screen differs from the picture, each row mended on the way (see
// CopyDifferingBytes). A row's run joins the rectangle above it while both its ends lie within a few
// pixels of the rectangle's: a round shape then costs a few rectangles, each wider than its rows by
// little.
void MendDifferingRects(uint8_t* screen, int screenPitch, const uint8_t* kept, int keptPitch, const Rect& area,
                        int bytesPerPixel, std::vector<Rect>& out)
{
    // kSlack is in pixels, measured against the open rectangle's left and right ends.
    constexpr int kSlack = 32;
    Rect open;
    const size_t bytes = size_t(area.mWidth) * size_t(bytesPerPixel);
    for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
        const Rect row(area.mX, y, area.mWidth, 1);
        const ByteSpan span = CopyDifferingBytes(At(screen, screenPitch, row, bytesPerPixel),
                                                 At(kept, keptPitch, row, bytesPerPixel), bytes);
        // The byte span becomes pixels, with the start rounded down and the end rounded up, so any
        // pixel with one differing byte is included. At 4 bytes per pixel, bytes 5 to 10 give
        // pixels 1 to 3.
        const int first = int(span.first / size_t(bytesPerPixel));
        const int end = int((span.end + size_t(bytesPerPixel) - 1) / size_t(bytesPerPixel));
        const int left = area.mX + first, right = area.mX + end;
        // Only a non-empty run can join an open rectangle.
        const bool joins = open.mWidth > 0 && first < end && std::abs(left - open.mX) <= kSlack &&
                           std::abs(right - (open.mX + open.mWidth)) <= kSlack;
        if (joins) {
            const int x = std::min(left, open.mX);
            // The rectangle grows one row down and widens to cover both runs.
            open = Rect(x, open.mY, std::max(right, open.mX + open.mWidth) - x, open.mHeight + 1);
            continue;
        }
        // Otherwise the open rectangle is closed. A row with no difference opens nothing new.
        if (open.mWidth > 0)
            out.push_back(open);
        open = first < end ? Rect(left, y, right - left, 1) : Rect();
    }
    if (open.mWidth > 0)
        out.push_back(open);
}

// Draws on a memory image choose their path by its flags; the kept one must choose the same.
void MirrorFlags(MemoryImage& to, const MemoryImage& from)
{
    to.mForced = from.mForced;
    to.mHasTrans = from.mHasTrans;
    to.mHasAlpha = from.mHasAlpha;
    to.mApp = from.mApp;
}

} // namespace

KeptPicture::KeptPicture() = default;

KeptPicture::~KeptPicture()
{
    Release();
}

bool KeptPicture::CanKeep(Image* screen, int width, int height)
{
    // Only memory images of exactly the frame's size can be kept.
    auto* memory = dynamic_cast<MemoryImage*>(screen);
    if (!memory || width <= 0 || height <= 0 || memory->mWidth != width || memory->mHeight != height)
        return false;
    if (auto* display = dynamic_cast<DDImage*>(screen))
        return DrawsOnItsSurface(*display) && !display->Is3DDrawSurface();
    // The kept copy of a plain memory screen uses 4-byte pixels, so subclasses and palettized
    // images are refused.
    return typeid(*screen) == typeid(MemoryImage) && !memory->IsPalettized();
}

Image* KeptPicture::GetImage() const
{
    return mImage.get();
}

bool KeptPicture::Matches(const MemoryImage& screen) const
{
    // The same object with the same identity. A display screen must also keep the same surface and
    // format, and the kept copy its surface.
    if (&screen != mScreen || screen.mIdentity != mScreenIdentity)
        return false;
    auto* display = dynamic_cast<const DDImage*>(&screen);
    if (!display)
        return true;
    auto* kept = static_cast<const DDImage*>(mImage.get());
    return display->mSurface.get() == mScreenSurface && display->mSurface->GetFormat() == mFormat && kept->HasSurface();
}

bool KeptPicture::Match(Image* screen, int width, int height, bool& remade)
{
    remade = false;
    if (!CanKeep(screen, width, height)) {
        Release();
        return false;
    }
    auto& memory = static_cast<MemoryImage&>(*screen);
    if (mImage && Matches(memory)) {
        // A memory screen's flags may change between frames, so they are copied again each time.
        if (!dynamic_cast<DDImage*>(screen))
            MirrorFlags(*mImage, memory);
        return true;
    }
    // Make can fail part way, so Release runs again after it. remade tells the caller the picture
    // was freshly copied from the screen.
    Release();
    if (!Make(memory)) {
        Release();
        return false;
    }
    remade = true;
    return true;
}

bool KeptPicture::Make(MemoryImage& screen)
{
    const int width = screen.mWidth, height = screen.mHeight;
    if (auto* display = dynamic_cast<DDImage*>(&screen)) {
        auto kept = std::make_unique<DDImage>(display->mDDInterface);
        std::shared_ptr<Surface> surface;
        // An offscreen surface in system memory. Any size or format unlike the screen's fails the
        // make.
        const uint32_t caps = SurfaceCaps::OffscreenPlain | SurfaceCaps::SystemMemory;
        if (DisplayFailed(display->mDDInterface->CreateSurface({width, height, caps, 0}, surface)) || !surface ||
            surface->GetWidth() != width || surface->GetHeight() != height ||
            !(surface->GetFormat() == display->mSurface->GetFormat()))
            return false;
        mFormat = surface->GetFormat();
        kept->SetSurface(std::move(surface));
        kept->SetAlphaFlags(false, false);
        kept->mVideoMemory = display->mVideoMemory;
        // The screen's surface is recorded so Matches notices when it is replaced.
        mScreenSurface = display->mSurface.get();
        mImage = std::move(kept);
    } else {
        auto kept = std::make_unique<MemoryImage>();
        kept->Create(width, height);
        kept->GetBits();
        MirrorFlags(*kept, screen);
        mImage = std::move(kept);
    }
    // Screen and identity are recorded before the copy, which Matches and the later copies compare
    // against.
    mScreen = &screen;
    mScreenIdentity = screen.mIdentity;
    // Where nothing below ever draws, the screen's old picture stays, as it does on the screen.
    return CopyArea(*mImage, screen, {Rect(0, 0, width, height)});
}

bool KeptPicture::Lock()
{
    auto* kept = dynamic_cast<DDImage*>(mImage.get());
    if (!kept)
        return mImage != nullptr;
    // The lock is held until Unlock, so repeated calls lock once. Memory pictures need no lock.
    if (!mLocked)
        mLocked = kept->LockSurface();
    return mLocked;
}

void KeptPicture::Unlock()
{
    if (!mLocked)
        return;
    // Only display pictures set mLocked, so the cast holds.
    static_cast<DDImage*>(mImage.get())->UnlockSurface();
    mLocked = false;
}

void KeptPicture::CopyTo(Image* screen, const std::vector<Rect>& areas)
{
    // Copies to any other screen than the one it was made from are ignored.
    if (mImage && screen == mScreen)
        CopyArea(static_cast<MemoryImage&>(*screen), *mImage, areas);
}

bool KeptPicture::CopyDifferences(Image* screen, const Rect& area, std::vector<Rect>& out)
{
    if (!mImage || screen != mScreen)
        return false;
    auto& to = static_cast<MemoryImage&>(*screen);
    // The area is clipped to both pictures.
    const Rect r =
        area.Intersection(Rect(0, 0, mImage->mWidth, mImage->mHeight)).Intersection(Rect(0, 0, to.mWidth, to.mHeight));
    // An empty area succeeds with nothing added.
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return true;
    auto* toDisplay = dynamic_cast<DDImage*>(&to);
    auto* keptDisplay = dynamic_cast<DDImage*>(mImage.get());
    // Both pictures must be display images, or neither.
    if (!toDisplay != !keptDisplay)
        return false;
    if (!toDisplay) {
        const auto* keptBits = reinterpret_cast<const uint8_t*>(mImage->GetBits());
        auto* toBits = reinterpret_cast<uint8_t*>(to.GetBits());
        if (!keptBits || !toBits)
            return false;
        const size_t before = out.size();
        // Memory pictures have 4 bytes per pixel, with rows width times 4 bytes apart.
        MendDifferingRects(toBits, to.mWidth * 4, keptBits, mImage->mWidth * 4, r, 4, out);
        // The screen is marked changed only when some row differed.
        if (out.size() != before)
            to.BitsChanged();
        return true;
    }
    if (!toDisplay->LockSurface())
        return false;
    const bool locked = keptDisplay->LockSurface();
    bool same = locked;
    if (locked) {
        const SurfaceLock& k = keptDisplay->mLockedDesc;
        const SurfaceLock& t = toDisplay->mLockedDesc;
        // With different pixel formats nothing is compared, and false is returned.
        same = k.mFormat == t.mFormat;
        const size_t before = out.size();
        if (same)
            MendDifferingRects(t.mBits, t.mPitch, k.mBits, k.mPitch, r, k.mFormat.BytesPerPixel(), out);
        // As after any draw on the surface: a memory copy of the picture is out of date.
        if (out.size() != before)
            toDisplay->DiscardMemoryBits();
        keptDisplay->UnlockSurface();
    }
    toDisplay->UnlockSurface();
    return same;
}

// Both pictures are locked once for all the areas: a frame shows the picture again in hundreds of them.
bool KeptPicture::CopyArea(MemoryImage& to, MemoryImage& from, const std::vector<Rect>& areas)
{
    // Areas are clipped to the source's bounds.
    const Rect whole(0, 0, from.mWidth, from.mHeight);
    auto* toDisplay = dynamic_cast<DDImage*>(&to);
    auto* fromDisplay = dynamic_cast<DDImage*>(&from);
    if (!toDisplay != !fromDisplay)
        return false;
    if (!toDisplay) {
        auto* toBits = reinterpret_cast<uint8_t*>(to.GetBits());
        const auto* fromBits = reinterpret_cast<const uint8_t*>(from.GetBits());
        for (const Rect& area : areas) {
            const Rect r = area.Intersection(whole);
            if (r.mWidth > 0 && r.mHeight > 0)
                CopyRect(toBits, to.mWidth * 4, fromBits, from.mWidth * 4, r, 4);
        }
        // A memory picture is marked changed even when no area was copied.
        to.BitsChanged();
        return true;
    }
    if (!toDisplay->LockSurface())
        return false;
    const bool locked = fromDisplay->LockSurface();
    if (locked) {
        const SurfaceLock& t = toDisplay->mLockedDesc;
        const SurfaceLock& f = fromDisplay->mLockedDesc;
        for (const Rect& area : areas) {
            const Rect r = area.Intersection(whole);
            if (r.mWidth > 0 && r.mHeight > 0)
                CopyRect(t.mBits, t.mPitch, f.mBits, f.mPitch, r, t.mFormat.BytesPerPixel());
        }
        fromDisplay->UnlockSurface();
        // As after any draw on the surface: a memory copy of the picture is out of date.
        toDisplay->DiscardMemoryBits();
    }
    toDisplay->UnlockSurface();
    // Success means both surfaces could be locked.
    return locked;
}

namespace
{

// Runs copy over the screen's pixels, locked once for all of it: (bits, pitch, pixel format); copy
// returns whether it wrote any, and false is passed on.
template <typename Copy> bool WithScreenPixels(Image* screen, Copy copy)
{
    if (auto* display = dynamic_cast<DDImage*>(screen)) {
        if (!display->LockSurface())
            return false;
        const SurfaceLock& lock = display->mLockedDesc;
        const bool wrote = copy(lock.mBits, int(lock.mPitch), lock.mFormat);
        if (wrote)
            display->DiscardMemoryBits();
        display->UnlockSurface();
        return wrote;
    }
    auto* memory = dynamic_cast<MemoryImage*>(screen);
    // The copy assumes 4-byte pixels, so palettized images are refused.
    if (!memory || memory->IsPalettized() || !memory->GetBits())
        return false;
    const bool wrote =
        copy(reinterpret_cast<uint8_t*>(memory->GetBits()), memory->mWidth * 4, SurfaceFormat::Xrgb8888());
    if (wrote)
        memory->BitsChanged();
    return wrote;
}

} // namespace

bool SavedPixels::Save(Image* screen, const std::vector<Rect>& areas)
{
    // Everything is reset first, so a failed save leaves nothing to restore.
    mScreen = nullptr;
    mAreas.clear();
    mBytes.clear();
    auto* memory = dynamic_cast<MemoryImage*>(screen);
    if (!memory)
        return false;
    const Rect whole(0, 0, memory->mWidth, memory->mHeight);
    for (const Rect& area : areas) {
        const Rect r = area.Intersection(whole);
        if (r.mWidth > 0 && r.mHeight > 0)
            mAreas.push_back(r);
    }
    bool saved = false;
    WithScreenPixels(screen, [&](uint8_t* bits, int pitch, const SurfaceFormat& format) {
        const int bytesPerPixel = format.BytesPerPixel();
        mFormat = format;
        for (const Rect& r : mAreas) {
            // Each area's rows are packed back to back, width times bytesPerPixel bytes each, in
            // mAreas order, and PutBack walks the same order. At 4 bytes per pixel, a 10 by 2 area
            // takes bytes 0 to 79 and a following 5 by 3 area starts at 80.
            const size_t at = mBytes.size(), row = size_t(r.mWidth) * size_t(bytesPerPixel);
            mBytes.resize(at + row * size_t(r.mHeight));
            Surface::CopyRows(mBytes.data() + at, int(row), At(bits, pitch, r, bytesPerPixel), pitch, row, r.mHeight);
        }
        saved = true;
        // Reading the screen writes nothing, so false keeps its pictures from being marked
        // changed.
        return false;
    });
    // Saving fails when the screen's pixels could not be reached, as when its lock fails.
    if (!saved) {
        mAreas.clear();
        mBytes.clear();
        return false;
    }
    mScreen = screen;
    return true;
}

bool SavedPixels::PutBack(Image* screen, const Rect& area) const
{
    auto* memory = dynamic_cast<MemoryImage*>(screen);
    if (!memory)
        return false;
    const Rect clip = area.Intersection(Rect(0, 0, memory->mWidth, memory->mHeight));
    return WithScreenPixels(screen, [&](uint8_t* bits, int pitch, const SurfaceFormat& format) {
        // If the screen's format changed since Save, nothing is written.
        if (format != mFormat)
            return false;
        const int bytesPerPixel = format.BytesPerPixel();
        size_t at = 0;
        for (const Rect& r : mAreas) {
            const size_t row = size_t(r.mWidth) * size_t(bytesPerPixel);
            const Rect in = r.Intersection(clip);
            if (in.mWidth > 0 && in.mHeight > 0) {
                // The offset of the clipped part's first pixel within the area's block. For an
                // area at (10,10) 20 pixels wide at 4 bytes, a clip starting at (12,11) gives at
                // plus 80 plus 8.
                const size_t from = at + size_t(in.mY - r.mY) * row + size_t(in.mX - r.mX) * size_t(bytesPerPixel);
                Surface::CopyRows(At(bits, pitch, in, bytesPerPixel), pitch, mBytes.data() + from, int(row),
                                  size_t(in.mWidth) * size_t(bytesPerPixel), in.mHeight);
            }
            // Each area's block is skipped in full, drawn or not.
            at += row * size_t(r.mHeight);
        }
        return true;
    });
}

void SavedPixels::Restore()
{
    if (mScreen)
        PutBack(mScreen, Rect(0, 0, 1 << 30, 1 << 30));
    mScreen = nullptr;
    mAreas.clear();
    mBytes.clear();
}

void KeptPicture::Release()
{
    // The surface is unlocked before the picture that holds it is freed.
    Unlock();
    mImage.reset();
    mScreen = nullptr;
    mScreenIdentity = 0;
    mScreenSurface = nullptr;
}

} // namespace Olvarn
