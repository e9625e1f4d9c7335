// The whole draw beside what the window shows, pixel by pixel, and who drew a pixel that differs.
#include "widgets/RedrawCheck.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/KeptPicture.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Only the first few are kept: one fault shows in many frames.
constexpr size_t kKeptDifferences = 20;

// Runs use(bits, pitch, format) over the image's pixels; false when they cannot be reached.
template <typename Use> bool WithPixels(Image* image, Use use)
{
    // A display image is read under its own surface lock, which is released as soon as use
    // returns; when the lock fails, use is never called.
    if (auto* display = dynamic_cast<DDImage*>(image)) {
        if (!display->LockSurface())
            return false;
        const SurfaceLock& lock = display->mLockedDesc;
        use(static_cast<uint8_t*>(lock.mBits), int(lock.mPitch), lock.mFormat);
        display->UnlockSurface();
        return true;
    }
    // Palettized memory images hold indices rather than colours, so they are refused. Other memory
    // images are rows of 32-bit pixels with a pitch of width × 4.
    auto* memory = dynamic_cast<MemoryImage*>(image);
    if (!memory || memory->IsPalettized())
        return false;
    uint32_t* bits = memory->GetBits();
    if (!bits)
        return false;
    use(reinterpret_cast<uint8_t*>(bits), memory->mWidth * 4, SurfaceFormat::Xrgb8888());
    return true;
}

// After its pixels were written directly: a copy of them kept elsewhere is out of date.
void MarkWritten(Image* image)
{
    if (auto* display = dynamic_cast<DDImage*>(image))
        display->DiscardMemoryBits();
    else if (auto* memory = dynamic_cast<MemoryImage*>(image))
        memory->BitsChanged();
}

uint32_t PixelAt(const uint8_t* bits, int pitch, const SurfaceFormat& format, int x, int y)
{
    // The offset is computed in size_t so that row × pitch cannot overflow int. For example, x 3,
    // y 2, pitch 2560 and 4 bytes per pixel give 2 × 2560 + 12 = 5132.
    const uint8_t* at = bits + size_t(y) * size_t(pitch) + size_t(x) * size_t(format.BytesPerPixel());
    uint32_t value = 0;
    // At most four bytes are copied into the value. Masking with the colour mask drops bits that
    // are not colour, so two pixels equal in colour always compare equal.
    std::memcpy(&value, at, size_t(std::min(format.BytesPerPixel(), 4)));
    return value & format.ColorMask();
}

// A channel of a pixel spread to 0..255.
uint32_t Channel(uint32_t pixel, uint32_t mask)
{
    // A zero mask returns early because __builtin_ctz(0) is undefined.
    if (mask == 0)
        return 0;
    // The shift finds the channel's lowest bit, and the value is then scaled so that its full
    // range maps to 0..255. With mask 0xF800, the shift is 11 and max is 31, so raw 31 gives 255
    // and raw 16 gives 16 × 255 / 31 = 131.
    const int shift = __builtin_ctz(mask);
    const uint32_t max = mask >> shift;
    return ((pixel & mask) >> shift) * 255u / max;
}

uint32_t ToRgb(uint32_t pixel, const SurfaceFormat& format)
{
    return Channel(pixel, format.mRedMask) << 16 | Channel(pixel, format.mGreenMask) << 8 |
           Channel(pixel, format.mBlueMask);
}

std::string ClassName(const Widget& widget)
{
    const char* raw = typeid(widget).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    // When demangling fails, the compiler's raw type name is kept. Freeing a null result does
    // nothing.
    std::string name = status == 0 && plain ? plain : raw;
    std::free(plain);
    return name;
}

std::string Place(const Widget& widget, int x, int y)
{
    char text[96];
    std::snprintf(text, sizeof(text), " [%d,%d %dx%d]", x, y, widget.mWidth, widget.mHeight);
    return ClassName(widget) + text;
}

// The widget and, down the tree, the top-most visible child at the point (screen coordinates).
std::string NameDown(const Widget& top, int x, int y)
{
    // The running offset starts at top's own mX, mY. Each child's place is found by adding its mX,
    // mY to its parent's place.
    std::string name = Place(top, top.mX, top.mY);
    const Widget* at = &top;
    int left = top.mX, topY = top.mY;
    for (bool deeper = true; deeper;) {
        deeper = false;
        // Children are tried from the last in the list back to the first. The first visible one
        // holding the point is taken and searched in turn, and the search stops at a widget none
        // of whose children hold it.
        for (auto it = at->mChildren.rbegin(); it != at->mChildren.rend(); ++it) {
            const Widget* child = *it;
            const int cx = left + child->mX, cy = topY + child->mY;
            if (child->mIsVisible && x >= cx && y >= cy && x < cx + child->mWidth && y < cy + child->mHeight) {
                name += " > " + Place(*child, cx, cy);
                at = child;
                left = cx;
                topY = cy;
                deeper = true;
                break;
            }
        }
    }
    return name;
}

} // namespace

RedrawCheck::RedrawCheck() : mWhole(std::make_unique<KeptPicture>()) {}

RedrawCheck::~RedrawCheck() = default;

bool RedrawCheck::MatchScreen(const WidgetManager& manager)
{
    // Only memory screens are followed. Any other screen drops what is known of the window, so
    // Sent and Check both do nothing.
    auto* screen = dynamic_cast<MemoryImage*>(manager.mScreenImage);
    if (!screen) {
        mShownKnown = false;
        mScreen = nullptr;
        return false;
    }
    // The identity is compared as well as the address, so an image remade at the same address
    // still counts as a new screen.
    if (screen == mScreen && screen->mIdentity == mScreenIdentity && screen->mWidth == mWidth &&
        screen->mHeight == mHeight)
        return true;
    // A new screen: what the window shows is known again from the next present on.
    mScreen = screen;
    mScreenIdentity = screen->mIdentity;
    mWidth = screen->mWidth;
    mHeight = screen->mHeight;
    mShownKnown = false;
    return true;
}

void RedrawCheck::Sent(const WidgetManager& manager, const Rect* area, const std::vector<Rect>* pieces)
{
    if (!MatchScreen(manager))
        return;
    const Rect whole(0, 0, mWidth, mHeight);
    std::vector<Rect> sent;
    // What the window showed before the first present is not known: it is taken as all of the screen.
    if (!area || !mShownKnown) {
        sent.push_back(whole);
    } else if (pieces && !pieces->empty()) {
        // Each piece is clipped to the area and to the screen. A piece outside them becomes empty
        // and is skipped below.
        for (const Rect& piece : *pieces)
            sent.push_back(piece.Intersection(*area).Intersection(whole));
    } else {
        sent.push_back(area->Intersection(whole));
    }
    const bool read =
        WithPixels(manager.mScreenImage, [&](const uint8_t* bits, int pitch, const SurfaceFormat& format) {
            const int bytes = format.BytesPerPixel();
            // The model is rebuilt, zeroed and then filled from the whole screen, whatever was
            // sent, on the first present, when the format changes, or when the size changes. Its
            // rows are packed at width × bytes, whatever the screen's own pitch.
            if (!mShownKnown || !(format == mFormat) || mPitch != mWidth * bytes) {
                mFormat = format;
                mPitch = mWidth * bytes;
                mShown.assign(size_t(mPitch) * size_t(mHeight), 0);
                sent.assign(1, whole);
            }
            for (const Rect& r : sent)
                for (int y = r.mY; y < r.mY + r.mHeight && r.mWidth > 0; ++y)
                    std::memcpy(mShown.data() + size_t(y) * size_t(mPitch) + size_t(r.mX) * size_t(bytes),
                                bits + size_t(y) * size_t(pitch) + size_t(r.mX) * size_t(bytes),
                                size_t(r.mWidth) * size_t(bytes));
        });
    // When the screen cannot be read, the model is unknown again and Check skips frames until a
    // later present reads it. The count below still counts that present.
    mShownKnown = read;
    ++mSent;
}

bool RedrawCheck::Check(WidgetManager& manager)
{
    // Every call is numbered, whether it is checked or not.
    ++mFrame;
    if (!MatchScreen(manager) || !mShownKnown)
        return true;
    bool remade = false;
    // The remade flag is not needed here, because the whole model is copied into the picture
    // before each draw. The warning is printed once, whatever number of frames fail.
    if (!mWhole->Match(manager.mScreenImage, mWidth, mHeight, remade) || !mWhole->Lock()) {
        if (!mUnreadable)
            std::fprintf(stderr, "redraw check: this screen cannot be drawn off the screen; frames go unchecked\n");
        mUnreadable = true;
        return true;
    }
    Image* whole = mWhole->GetImage();
    // A whole draw of the widgets paints over what the window showed, as one on the screen would:
    // where no widget paints, the old picture stays on both.
    const bool started = WithPixels(whole, [&](uint8_t* bits, int pitch, const SurfaceFormat& format) {
        if (!(format == mFormat))
            return;
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(bits + size_t(y) * size_t(pitch), mShown.data() + size_t(y) * size_t(mPitch), size_t(mPitch));
    });
    if (!started) {
        mWhole->Unlock();
        return true;
    }
    // The pixels were written directly, so any copy the image keeps elsewhere is dropped before
    // drawing on it.
    MarkWritten(whole);
    {
        Graphics g(whole);
        manager.DrawWhole(g);
    }
    Difference d;
    d.mFrame = mFrame;
    d.mUpdate = manager.mUpdateCount;
    bool found = false, compared = false;
    // A row equal byte for byte is skipped. Otherwise each pixel is compared through the colour
    // mask, so a row can differ only in bytes outside the mask and count no pixels. The first
    // differing pixel in row order is recorded, and every differing pixel is counted.
    WithPixels(whole, [&](uint8_t* bits, int pitch, const SurfaceFormat& format) {
        if (!(format == mFormat))
            return;
        compared = true;
        const int bytes = format.BytesPerPixel();
        const size_t row = size_t(mWidth) * size_t(bytes);
        for (int y = 0; y < mHeight; ++y) {
            const uint8_t* shown = mShown.data() + size_t(y) * size_t(mPitch);
            const uint8_t* drawn = bits + size_t(y) * size_t(pitch);
            if (std::memcmp(shown, drawn, row) == 0)
                continue;
            for (int x = 0; x < mWidth; ++x) {
                const uint32_t a = PixelAt(shown, mPitch, format, x, 0), b = PixelAt(drawn, pitch, format, x, 0);
                if (a == b)
                    continue;
                if (!found) {
                    found = true;
                    d.mX = x;
                    d.mY = y;
                    d.mShown = ToRgb(a, format);
                    d.mWhole = ToRgb(b, format);
                }
                ++d.mPixels;
            }
            // The next frames are checked against the right picture: each counts only what it adds.
            std::memcpy(mShown.data() + size_t(y) * size_t(mPitch), drawn, row);
        }
    });
    // A frame not compared is not counted as checked.
    if (!compared) {
        mWhole->Unlock();
        return true;
    }
    ++mChecked;
    if (!found) {
        mWhole->Unlock();
        return true;
    }
    ++mDiffering;
    // Only the first kept frames get the screen's pixel, the drawer search and a log line. Later
    // differing frames are only counted.
    if (mDifferences.size() < kKeptDifferences) {
        // The screen's pixel lets Describe tell an area drawn but never sent from one drawn wrong.
        WithPixels(manager.mScreenImage, [&](const uint8_t* bits, int pitch, const SurfaceFormat& format) {
            d.mScreen = ToRgb(PixelAt(bits, pitch, format, d.mX, d.mY), format);
        });
        const std::vector<Rect>& pieces = manager.DrawnPieces();
        // When the present was given pieces, the pixel must lie in one of them; otherwise it must
        // lie in the single drawn area.
        d.mInDrawnArea = pieces.empty() ? manager.DrawnArea().Contains(d.mX, d.mY)
                                        : std::any_of(pieces.begin(), pieces.end(),
                                                      [&](const Rect& r) { return r.Contains(d.mX, d.mY); });
        d.mDrawnBy = FindDrawer(manager, d.mX, d.mY);
        mDifferences.push_back(d);
        std::fprintf(stderr, "%s\n", Describe(d).c_str());
    }
    mWhole->Unlock();
    return false;
}

std::string RedrawCheck::FindDrawer(WidgetManager& manager, int x, int y)
{
    // The pixel alone is filled with a marker colour, then the whole frame is drawn again through
    // this one-pixel clip. The callback reads the pixel at each call and takes that call's widget
    // whenever the pixel changed since the previous reading, so the last widget that changed it is
    // named. A widget painting the marker colour exactly goes unseen.
    Image* whole = mWhole->GetImage();
    uint32_t last = 0;
    auto read = [&] {
        WithPixels(whole, [&](const uint8_t* bits, int pitch, const SurfaceFormat& format) {
            last = PixelAt(bits, pitch, format, x, y);
        });
        return last;
    };
    Graphics g(whole);
    g.IntersectClip(x, y, 1, 1);
    // A colour no widget is likely to leave there, so the first to paint the pixel shows.
    g.SetColor(Color(255, 0, 255));
    g.FillRect(x, y, 1, 1);
    uint32_t before = read();
    const Widget* drawer = nullptr;
    manager.DrawWhole(g, [&](const Widget& widget) {
        if (read() != before)
            drawer = &widget;
        before = last;
    });
    if (!drawer)
        return "no widget (nothing draws there)";
    std::string name = NameDown(*drawer, x, y);
    // A widget not clipped to its bounds is asked for its paint parts. The last part holding the
    // point is named by its index from 0. A widget that gives no parts is reported as painting
    // anywhere.
    if (!drawer->mClipToBounds) {
        std::vector<PaintPart> parts;
        if (drawer->AddPaintParts(parts)) {
            for (size_t i = parts.size(); i-- > 0;)
                if (parts[i].mArea.Contains(x, y)) {
                    char text[128];
                    const Rect& r = parts[i].mArea;
                    std::snprintf(text, sizeof(text), ", part %zu of %zu [%d,%d %dx%d]", i, parts.size(), r.mX, r.mY,
                                  r.mWidth, r.mHeight);
                    name += text;
                    break;
                }
        } else {
            name += ", paints anywhere";
        }
    }
    if (manager.KeptPictureWidget())
        name += manager.DrawsOverKeptPicture(drawer)
                    ? ", over the kept picture"
                    : ", in the kept picture below " + ClassName(*manager.KeptPictureWidget());
    return name;
}

std::string RedrawCheck::Describe(const Difference& d)
{
    // If the screen already holds the whole draw's colour, the window just was not sent it.
    // Otherwise, a pixel inside the drawn area was drawn wrong, and one outside it changed without
    // being drawn.
    const char* how = d.mScreen == d.mWhole ? "drawn but not sent to the window"
                      : d.mInDrawnArea      ? "drawn wrong"
                                            : "changed but not drawn";
    char text[256];
    // The fixed part is cut at 256 bytes; the drawer's description is appended after, at any
    // length.
    std::snprintf(text, sizeof(text),
                  "redraw check: frame %d, update %d: %lld pixels differ; first at %d,%d: window %06x, whole draw "
                  "%06x, screen %06x (%s); drawn by ",
                  d.mFrame, d.mUpdate, static_cast<long long>(d.mPixels), d.mX, d.mY, d.mShown, d.mWhole, d.mScreen,
                  how);
    return text + d.mDrawnBy;
}

std::string RedrawCheck::Summary() const
{
    char text[160];
    std::snprintf(text, sizeof(text), "redraw check: %d frames checked, %d differ from a whole draw", mChecked,
                  mDiffering);
    return text;
}

} // namespace Olvarn
