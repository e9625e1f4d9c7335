// Memory surfaces and the blit loops that stand in for the display hardware.
#include "platform/display/Surface.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace Olvarn
{

namespace
{

// Rows start on 32-byte boundaries, so the pitch differs from the row width for most sizes.
constexpr int kPitchAlignment = 32;

// Rounds the row's bytes up to a multiple of 32: width 100 at 2 bytes is 200 bytes, so the pitch
// is 224.
int AlignedPitch(int width, int bytesPerPixel)
{
    int row = width * bytesPerPixel;
    return (row + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment;
}

template <typename Pixel> Pixel* Row(uint8_t* base, int pitch, int y)
{
    return reinterpret_cast<Pixel*>(base + static_cast<ptrdiff_t>(y) * pitch);
}

// Same size: whole rows move with memcpy; with a key, pixels equal to it are left out.
template <typename Pixel>
void CopyRect(uint8_t* dst, int dstPitch, const SurfaceRect& d, const uint8_t* src, int srcPitch, const SurfaceRect& s,
              bool keyed, uint32_t key, uint32_t colorMask)
{
    // Both rectangles have the same size here, since Blit only comes here when widths and heights
    // match, so one width serves both rows.
    const int width = d.Width();
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(Pixel);
    for (int y = 0; y < d.Height(); ++y) {
        Pixel* out = Row<Pixel>(dst, dstPitch, d.mTop + y) + d.mLeft;
        const Pixel* in = Row<Pixel>(const_cast<uint8_t*>(src), srcPitch, s.mTop + y) + s.mLeft;
        // Plain stores: a frame copied this way stays cached for the draws on top of it, and streaming
        // stores measured slower at frame sizes.
        if (!keyed) {
            std::memmove(out, in, rowBytes);
            continue;
        }
        // Only the bits in colorMask take part in the key test, so other bits of a pixel neither
        // hide it nor make it show.
        const Pixel masked = static_cast<Pixel>(key & colorMask);
        const Pixel mask = static_cast<Pixel>(colorMask);
        for (int x = 0; x < width; ++x) {
            Pixel p = in[x];
            if ((p & mask) != masked)
                out[x] = p;
        }
    }
}

// Different size: nearest source pixel in 16.16 steps, the same stepping as the software stretch.
template <typename Pixel>
void StretchRect(uint8_t* dst, int dstPitch, const SurfaceRect& d, const uint8_t* src, int srcPitch,
                 const SurfaceRect& s, bool keyed, uint32_t key, uint32_t colorMask)
{
    // Source pixels per destination pixel in 16.16: 320 wide shown as 640 gives 32768 (half a
    // pixel), so destination columns 0 and 1 read source column s.mLeft, and 2 and 3 read s.mLeft
    // + 1.
    const int32_t stepX = static_cast<int32_t>((static_cast<int64_t>(s.Width()) << 16) / d.Width());
    const int32_t stepY = static_cast<int32_t>((static_cast<int64_t>(s.Height()) << 16) / d.Height());
    const Pixel masked = static_cast<Pixel>(key & colorMask);
    const Pixel mask = static_cast<Pixel>(colorMask);
    int32_t v = s.mTop << 16;
    for (int y = 0; y < d.Height(); ++y, v += stepY) {
        Pixel* out = Row<Pixel>(dst, dstPitch, d.mTop + y) + d.mLeft;
        // v starts at s.mTop << 16, so v >> 16 is already the source row in the whole surface,
        // while the column offset comes from u starting at s.mLeft.
        const Pixel* in = Row<Pixel>(const_cast<uint8_t*>(src), srcPitch, v >> 16);
        int32_t u = s.mLeft << 16;
        if (keyed) {
            for (int x = 0; x < d.Width(); ++x, u += stepX) {
                Pixel p = in[u >> 16];
                if ((p & mask) != masked)
                    out[x] = p;
            }
        } else {
            for (int x = 0; x < d.Width(); ++x, u += stepX)
                out[x] = in[u >> 16];
        }
    }
}

// One huge page is 2 MiB; blocks of half of that or more are mapped.
constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

void* AllocatePixelBytes(size_t bytes)
{
    // Small blocks come from the heap and are zeroed by hand, so that both branches return zeroed
    // memory; anonymous mappings are already zero.
    if (bytes < kHugePage / 2) {
        void* pixels = ::operator new(bytes);
        std::memset(pixels, 0, bytes);
        return pixels;
    }
    // Mapped with a huge page's worth to spare, then cut to a huge-page-aligned range.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // Example: 3 MiB rounds to 4 MiB and 6 MiB is mapped; if the mapping starts 1 MiB past a
    // boundary, 1 MiB is cut at the front and 1 MiB at the back, leaving an aligned 4 MiB.
    void* mapped = mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Failure is reported by throwing, not by a null return, so callers that want null must catch.
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + rounded < start + rounded + kHugePage)
        munmap(reinterpret_cast<void*>(aligned + rounded), start + rounded + kHugePage - (aligned + rounded));
    // Only advice: where huge pages are off, the pages are the usual ones.
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// The caller must pass the byte count it allocated with, because that count alone picks the heap
// or the mapping and gives the length to unmap.
void FreePixelBytes(void* pixels, size_t bytes)
{
    if (bytes < kHugePage / 2)
        ::operator delete(pixels);
    else
        munmap(pixels, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

// The pixel storage holds pitch times height bytes, so each row's padding past width *
// bytes-per-pixel is part of the block.
Surface::Surface(int width, int height, const SurfaceFormat& format, uint32_t caps)
    : mWidth(width), mHeight(height), mPitch(AlignedPitch(width, format.BytesPerPixel())), mFormat(format), mCaps(caps),
      mPixels(static_cast<size_t>(mPitch) * static_cast<size_t>(height))
{
}

// Checks go in this order: lost, then already locked, then injected failures from FailNextLocks,
// each counted down once per call; a successful lock hands out BitsToWrite, so a lent frame's
// before-write hook runs.
DisplayResult Surface::Lock(SurfaceLock& out)
{
    if (mLost)
        return DisplayError::SurfaceLost;
    if (mLocked)
        return DisplayError::SurfaceBusy;
    if (mFailLocks > 0) {
        --mFailLocks;
        return mFailLockResult;
    }
    mLocked = true;
    out.mBits = BitsToWrite();
    out.mPitch = GetPitch();
    out.mWidth = mWidth;
    out.mHeight = mHeight;
    out.mFormat = mFormat;
    if (mAfterLock)
        mAfterLock(out);
    return DisplayError::Ok;
}

// Unlocking a surface that is not locked fails and does not run the after-unlock hook.
DisplayResult Surface::Unlock()
{
    if (!mLocked)
        return DisplayError::NotLocked;
    mLocked = false;
    if (mAfterUnlock)
        mAfterUnlock();
    return DisplayError::Ok;
}

void Surface::SetSourceColorKey(uint32_t key)
{
    mHasColorKey = true;
    mColorKey = key;
}

// Rectangles are half-open (right and bottom are excluded), and empty or inverted rectangles count
// as outside.
bool Surface::Inside(const SurfaceRect& r) const
{
    return r.mLeft >= 0 && r.mTop >= 0 && r.mRight <= mWidth && r.mBottom <= mHeight && r.mLeft < r.mRight &&
           r.mTop < r.mBottom;
}

// Blits never convert pixel formats: both surfaces must have the same format, and both must be
// neither lost nor locked.
DisplayResult Surface::CheckBlit(const SurfaceRect& dst, const Surface& src, const SurfaceRect& srcRect) const
{
    if (mLost || src.mLost)
        return DisplayError::SurfaceLost;
    if (mLocked || src.mLocked)
        return DisplayError::SurfaceBusy;
    if (mFormat != src.mFormat)
        return DisplayError::UnsupportedFormat;
    if (!Inside(dst) || !src.Inside(srcRect))
        return DisplayError::InvalidRect;
    return DisplayError::Ok;
}

DisplayResult Surface::Blit(const SurfaceRect* dst, Surface& src, const SurfaceRect* srcRect, uint32_t flags)
{
    // A null rectangle stands for the whole surface on that side.
    const SurfaceRect d = dst ? *dst : SurfaceRect{0, 0, mWidth, mHeight};
    const SurfaceRect s = srcRect ? *srcRect : SurfaceRect{0, 0, src.mWidth, src.mHeight};
    DisplayResult check = CheckBlit(d, src, s);
    if (DisplayFailed(check))
        return check;

    // A blit within one surface reads from a snapshot, so overlapping rectangles stay intact.
    std::vector<uint8_t> snapshot;
    const uint8_t* from = src.Bits();
    const int fromPitch = src.GetPitch();
    // The snapshot covers pitch times height of this surface, which is also the source here.
    if (&src == this) {
        snapshot.assign(from, from + size_t(fromPitch) * size_t(mHeight));
        from = snapshot.data();
    }
    uint8_t* to = BitsToWrite();
    const int toPitch = GetPitch();
    // A blit uses the key only when the flag asks for it and the source has a key set.
    const bool keyed = (flags & BlitFlags::KeySource) != 0 && src.mHasColorKey;
    const bool stretch = d.Width() != s.Width() || d.Height() != s.Height();
    const uint32_t mask = mFormat.ColorMask();
    // Only 16- and 32-bit pixels are drawn; other depths fail after the checks, and nothing is
    // written.
    if (mFormat.mBitsPerPixel == 16) {
        if (stretch)
            StretchRect<uint16_t>(to, toPitch, d, from, fromPitch, s, keyed, src.mColorKey, mask);
        else
            CopyRect<uint16_t>(to, toPitch, d, from, fromPitch, s, keyed, src.mColorKey, mask);
    } else if (mFormat.mBitsPerPixel == 32) {
        if (stretch)
            StretchRect<uint32_t>(to, toPitch, d, from, fromPitch, s, keyed, src.mColorKey, mask);
        else
            CopyRect<uint32_t>(to, toPitch, d, from, fromPitch, s, keyed, src.mColorKey, mask);
    } else {
        return DisplayError::UnsupportedFormat;
    }
    return DisplayError::Ok;
}

// Only the owned pixel stores swap, and memory lent from outside stays where it is.
DisplayResult Surface::Flip()
{
    if (!mBackBuffer)
        return DisplayError::NotFlippable;
    if (mLost || mBackBuffer->mLost)
        return DisplayError::SurfaceLost;
    // Memory lent by the window stays where it is: only our own pictures swap.
    if (mLocked || mBackBuffer->mLocked || mOutside || mBackBuffer->mOutside)
        return DisplayError::SurfaceBusy;
    std::swap(mPixels, mBackBuffer->mPixels);
    return DisplayError::Ok;
}

void Surface::CopyRows(uint8_t* to, int toPitch, const uint8_t* from, int fromPitch, size_t rowBytes, int rows)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(to + ptrdiff_t(y) * toPitch, from + ptrdiff_t(y) * fromPitch, rowBytes);
}

// Every write access goes through here, so the lender's hook runs before each write into outside
// pixels.
uint8_t* Surface::BitsToWrite()
{
    if (mOutside && mBeforeOutsideWrite)
        mBeforeOutsideWrite();
    return Bits();
}

// Lending the same memory again changes nothing and keeps the old hook; otherwise the hook runs
// and the current picture is copied in, so drawing carries on from what was shown.
void Surface::UseOutsidePixels(uint8_t* bits, int pitch, std::function<void()> beforeWrite)
{
    if (bits == mOutside)
        return;
    mBeforeOutsideWrite = std::move(beforeWrite);
    const size_t rowBytes = size_t(mWidth) * size_t(mFormat.BytesPerPixel());
    if (mBeforeOutsideWrite)
        mBeforeOutsideWrite();
    CopyRows(bits, pitch, Bits(), GetPitch(), rowBytes, mHeight);
    mOutside = bits;
    mOutsidePitch = pitch;
}

// The picture is copied back from the lent memory before it is let go, so the surface keeps what
// was drawn into the window's frame.
void Surface::UseOwnPixels()
{
    if (!mOutside)
        return;
    const size_t rowBytes = size_t(mWidth) * size_t(mFormat.BytesPerPixel());
    CopyRows(mPixels.data(), mPitch, mOutside, mOutsidePitch, rowBytes, mHeight);
    mOutside = nullptr;
    mOutsidePitch = 0;
    mBeforeOutsideWrite = nullptr;
}

// Only clears the lost mark; the pixels are left as they are.
DisplayResult Surface::Restore()
{
    mLost = false;
    return DisplayError::Ok;
}

// The next count locks fail with result, one consumed per call.
void Surface::FailNextLocks(int count, DisplayResult result)
{
    mFailLocks = count;
    mFailLockResult = result;
}

} // namespace Olvarn
