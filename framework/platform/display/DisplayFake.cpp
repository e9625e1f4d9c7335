// The test double of the display: all state in memory, every outside answer settable.
#include "platform/display/DisplayFake.h"

namespace Olvarn
{

namespace
{

// Position of the mask's lowest set bit, e.g. 0xF800 gives 11; a zero mask gives 0.
int LowestBit(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Width of the mask from its lowest set bit to its highest, e.g. 0xF800 gives 5.
int BitCount(uint32_t mask)
{
    mask >>= LowestBit(mask);
    int bits = 0;
    while (mask) {
        mask >>= 1;
        ++bits;
    }
    return bits;
}

// Scales a channel up to 8 bits by shifting left, leaving the low bits zero: a full 565 red
// channel, 0x1F, becomes 0xF8. A missing channel reads as 0.
uint32_t Widen(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = LowestBit(mask);
    int bits = BitCount(mask);
    return (((pixel & mask) >> shift) << (8 - bits)) & 0xFF;
}

} // namespace

void ReadSurfacePixels(Surface& surface, std::vector<uint32_t>& out)
{
    // Cleared first, so a failed lock leaves the output empty; Present treats an empty read as a
    // busy surface.
    out.clear();
    SurfaceLock lock;
    if (DisplayFailed(surface.Lock(lock)))
        return;
    const SurfaceFormat& f = lock.mFormat;
    out.resize(size_t(lock.mWidth) * size_t(lock.mHeight));
    for (int y = 0; y < lock.mHeight; ++y) {
        // Rows are stepped by the pitch, which may be wider than the visible row.
        const uint8_t* row = lock.mBits + ptrdiff_t(y) * lock.mPitch;
        for (int x = 0; x < lock.mWidth; ++x) {
            // Only depth 16 is read as 16-bit; every other depth is read as 32-bit.
            uint32_t p = f.mBitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                               : reinterpret_cast<const uint32_t*>(row)[x];
            out[size_t(y) * lock.mWidth + x] =
                0xFF000000u | Widen(p, f.mRedMask) << 16 | Widen(p, f.mGreenMask) << 8 | Widen(p, f.mBlueMask);
        }
    }
    surface.Unlock();
}

DisplayResult DisplayFake::SetCooperativeLevel(DisplayWindow* window, bool fullScreen)
{
    // An injected failure changes no state. Going windowed clears the mode depth, so
    // GetScreenFormat falls back to the desktop format.
    if (DisplayFailed(mCooperativeLevelResult))
        return mCooperativeLevelResult;
    if (mFullScreen && !fullScreen)
        ++mFullScreenExits;
    mFullScreen = fullScreen;
    if (!fullScreen)
        mModeBits = 0;
    return DisplayError::Ok;
}

DisplayResult DisplayFake::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    if (DisplayFailed(mDisplayModeResult))
        return mDisplayModeResult;
    // The mode is stored even while windowed, but GetScreenFormat only uses it in full screen.
    if (bitsPerPixel != 16 && bitsPerPixel != 32)
        return DisplayError::InvalidMode;
    mModeWidth = width;
    mModeHeight = height;
    mModeBits = bitsPerPixel;
    return DisplayError::Ok;
}

DisplayResult DisplayFake::RestoreDisplayMode()
{
    // As on the real display, the window leaves full screen with its mode.
    if (mFullScreen)
        ++mFullScreenExits;
    mFullScreen = false;
    mModeBits = 0;
    return DisplayError::Ok;
}

DisplayResult DisplayFake::GetMonitorFrequency(int& hz)
{
    hz = mMonitorFrequency;
    return mMonitorFrequencyResult;
}

DisplayResult DisplayFake::GetScanLine(int& line)
{
    // Counted even when the script is empty. Each read consumes one scripted result and value.
    ++mScanLineReads;
    if (mScanLines.empty())
        return DisplayError::Unsupported;
    auto [result, value] = mScanLines.front();
    mScanLines.pop_front();
    line = value;
    return result;
}

DisplayResult DisplayFake::WaitForVerticalBlank()
{
    ++mVerticalBlankWaits;
    return DisplayError::Ok;
}

DisplayResult DisplayFake::GetScreenFormat(SurfaceFormat& out)
{
    // A 16-bit mode keeps the masks of a 16-bit desktop; otherwise it uses 565.
    if (mFullScreen && mModeBits == 16)
        out = mDesktopFormat.mBitsPerPixel == 16 ? mDesktopFormat : SurfaceFormat::Rgb565();
    else if (mFullScreen && mModeBits == 32)
        out = SurfaceFormat::Xrgb8888();
    else
        out = mDesktopFormat;
    return DisplayError::Ok;
}

DisplayResult DisplayFake::Present(Surface& primary)
{
    if (primary.IsLost())
        return DisplayError::SurfaceLost;
    ReadSurfacePixels(primary, mPresented);
    if (mPresented.empty())
        return DisplayError::SurfaceBusy;
    mPresentedWidth = primary.GetWidth();
    mPresentedHeight = primary.GetHeight();
    // Counted only on success; ReadPresentedFrame reports nothing until the first success.
    ++mPresentCount;
    return DisplayError::Ok;
}

DisplayDeviceIdentity DisplayFake::GetDeviceIdentity() const
{
    DisplayDeviceIdentity id;
    id.mDescription = "In-memory test display";
    id.mDriverVersion = 1;
    id.mGuid[0] = 0xFA;
    return id;
}

DisplayResult DisplayFake::BeforeCreateSurface(const SurfaceDesc& desc)
{
    return mCreateHook ? mCreateHook(desc) : DisplayError::Ok;
}

} // namespace Olvarn
