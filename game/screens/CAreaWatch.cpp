// Comparing a picture's parts between updates, and the reach of a drawn image.
#include "screens/CAreaWatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/Image.h"
#include "shell/CImage.h"

namespace tilvan
{

namespace
{

uint64_t Mix(uint64_t hash, uint64_t value)
{
    // A 64-bit multiply-xor step: enough to tell two looks of one part apart.
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash * 0xff51afd7ed558ccdull;
}

uint64_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

namespace
{

// The picture's width and height as a draw scales them, before its own scale.
bool DrawnSize(const CImage& image, float& w, float& h)
{
    const Olvarn::Image* picture = image.GetImage();
    if (!picture)
        return false;
    const Olvarn::Rect cell = picture->GetCellRect(0);
    w = float(cell.mWidth);
    h = float(cell.mHeight);
    const Olvarn::OlvarnVector2& size = image.SizeOverride();
    if (size.x != 0 && size.y != 0) {
        w = std::fabs(size.x);
        h = std::fabs(size.y);
    }
    return true;
}

// A square of half-side reach about x, y; two pixels more on each side cover rounding and filtering
// at the picture's edges.
Olvarn::Rect SquareAbout(int x, int y, float halfSide, const CImage& image)
{
    const int reach = int(std::ceil(halfSide * std::max(std::fabs(image.GetScale()), 1.0f))) + 2;
    return Olvarn::Rect(x - reach, y - reach, 2 * reach, 2 * reach);
}

} // namespace

Olvarn::Rect ImageReach(const CImage& image, int x, int y)
{
    float w = 0, h = 0;
    if (!DrawnSize(image, w, h))
        return Olvarn::Rect();
    // The diagonal bounds any turn of the picture about any of its points.
    return SquareAbout(x, y, std::hypot(w, h), image);
}

Olvarn::Rect CentredImageReach(const CImage& image, int x, int y)
{
    // A size of the draw's own stretches the turned picture along the screen's axes, which can carry
    // a corner past half the diagonal: only the whole diagonal bounds that.
    const Olvarn::OlvarnVector2& size = image.SizeOverride();
    if (size.x != 0 && size.y != 0)
        return ImageReach(image, x, y);
    float w = 0, h = 0;
    if (!DrawnSize(image, w, h))
        return Olvarn::Rect();
    // An odd size puts the turning point half a pixel off the middle: the margin takes it.
    return SquareAbout(x, y, std::hypot(w, h) / 2.0f, image);
}

Olvarn::Rect ImageRect(const CImage& image, int x, int y)
{
    const Olvarn::Image* picture = image.GetImage();
    if (!picture)
        return Olvarn::Rect();
    const Olvarn::Rect cell = picture->GetCellRect(0);
    int w = cell.mWidth, h = cell.mHeight;
    const Olvarn::OlvarnVector2& size = image.SizeOverride();
    if (size.x != 0 && size.y != 0) {
        w = int(size.x);
        h = int(size.y);
    }
    if (image.GetScale() != 1.0f) {
        w = int(std::ceil(float(w) * std::fabs(image.GetScale())));
        h = int(std::ceil(float(h) * std::fabs(image.GetScale())));
    }
    if (image.GetFlags() & CImage::CENTER_POS) {
        x -= w / 2;
        y -= h / 2;
    }
    // A pixel round it covers a scaled edge's rounding.
    return Olvarn::Rect(x - 1, y - 1, w + 2, h + 2);
}

uint64_t ImageLook(const CImage& image)
{
    uint64_t look = Mix(image.Appearance(), reinterpret_cast<uintptr_t>(image.GetImage()));
    look = Mix(look, FloatBits(image.GetScale()));
    look = Mix(look, FloatBits(image.SizeOverride().x) << 32 | FloatBits(image.SizeOverride().y));
    const Olvarn::OlvarnVector2 position = image.GetPosition();
    look = Mix(look, FloatBits(position.x) << 32 | FloatBits(position.y));
    return Mix(look, uint64_t(uint32_t(image.GetFlags())));
}

bool CAreaWatch::Take(std::vector<CWatchedPart> parts, std::vector<Olvarn::Rect>& changed)
{
    const bool comparable = mKnown && parts.size() == mLast.size();
    if (comparable) {
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].mLook == mLast[i].mLook)
                continue;
            changed.push_back(mLast[i].mArea);
            changed.push_back(parts[i].mArea);
        }
    }
    mLast = std::move(parts);
    mKnown = true;
    return comparable;
}

} // namespace tilvan
