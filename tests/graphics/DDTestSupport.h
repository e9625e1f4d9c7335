// A display device on the in-memory fake display, and pixel helpers for the display tests.
#pragma once

#include <memory>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/display/DisplayFake.h"

namespace ddtest
{

// A device wired to an in-memory fake display, plus helpers that read and write surface pixels and
// build pictures. FakeDevice creates the fake and hands its ownership to the DDInterface, keeping
// only a plain pointer for tests to set faults and read records. Start calls Init without a
// window. RawPixels and FillRaw lock a surface, walk it row by row through the lock's pitch, and
// unlock it. Picture builds a row-major pixel vector for SetBits.
struct FakeDevice {
    explicit FakeDevice(const Olvarn::SurfaceFormat& desktop = Olvarn::SurfaceFormat::Xrgb8888(), int width = 64,
                        int height = 48)
    {
        auto display = std::make_unique<Olvarn::DisplayFake>(desktop);
        fake = display.get();
        // The device takes ownership of the display. fake remains valid only as long as dd lives.
        dd = std::make_unique<Olvarn::DDInterface>(nullptr, Olvarn::DisplayOptions(), std::move(display));
        dd->mOptions.mWidth = width;
        // Width and height are set after construction and before Start, because Init reads them
        // from the options.
        dd->mOptions.mHeight = height;
    }
    Olvarn::DDInterface::InitResult Start(bool windowed = true) { return dd->Init(nullptr, windowed); }

    Olvarn::DisplayFake* fake = nullptr;
    std::unique_ptr<Olvarn::DDInterface> dd;
};

// The raw pixels of a surface, row by row, as stored.
inline std::vector<uint32_t> RawPixels(Olvarn::Surface& s)
{
    std::vector<uint32_t> out;
    Olvarn::SurfaceLock lock;
    // A failed lock returns an empty vector, and the surface is not unlocked.
    if (Olvarn::DisplayFailed(s.Lock(lock)))
        return out;
    for (int y = 0; y < lock.mHeight; ++y)
        for (int x = 0; x < lock.mWidth; ++x) {
            // The pitch is in bytes, so a row is found from the byte pointer before the pixel type
            // is applied.
            const uint8_t* row = lock.mBits + y * lock.mPitch;
            // 16-bit pixels are widened to 32 bits. Any depth other than 16 is read as 32-bit.
            out.push_back(lock.mFormat.mBitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                           : reinterpret_cast<const uint32_t*>(row)[x]);
        }
    s.Unlock();
    return out;
}

inline void FillRaw(Olvarn::Surface& s, uint32_t value)
{
    Olvarn::SurfaceLock lock;
    if (Olvarn::DisplayFailed(s.Lock(lock)))
        return;
    for (int y = 0; y < lock.mHeight; ++y)
        for (int x = 0; x < lock.mWidth; ++x) {
            uint8_t* row = lock.mBits + y * lock.mPitch;
            // On a 16-bit surface only the low 16 bits of value are written.
            if (lock.mFormat.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
            else
                reinterpret_cast<uint32_t*>(row)[x] = value;
        }
    s.Unlock();
}

// A picture of w x h pixels, each made by f(x, y).
template <typename F> std::vector<uint32_t> Picture(int w, int h, F f)
{
    // Pixels are stored row by row, so pixel (x, y) ends up at index y * w + x.
    std::vector<uint32_t> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            v.push_back(f(x, y));
    return v;
}

} // namespace ddtest
