// Comparing a picture's parts between updates, and the reach of a drawn image.
#include "screens/CAreaWatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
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

float LiveRadius(const Olvarn::Image& picture)
{
    const int cw = picture.GetCellWidth(), ch = picture.GetCellHeight();
    const float half = std::hypot(float(cw), float(ch)) / 2.0f;
    auto* memory = dynamic_cast<Olvarn::MemoryImage*>(const_cast<Olvarn::Image*>(&picture));
    const uint32_t* bits = memory ? memory->GetBits() : nullptr;
    if (!bits || cw <= 0 || ch <= 0)
        return half;
    const float mx = float(cw) / 2.0f, my = float(ch) / 2.0f;
    float farthest = 0;
    for (int y = 0; y < picture.mHeight; ++y) {
        const float dy = std::max(std::fabs(float(y % ch) - my), std::fabs(float(y % ch + 1) - my));
        for (int x = 0; x < picture.mWidth; ++x) {
            if ((bits[size_t(y) * size_t(picture.mWidth) + size_t(x)] >> 24) == 0)
                continue;
            const float dx = std::max(std::fabs(float(x % cw) - mx), std::fabs(float(x % cw + 1) - mx));
            farthest = std::max(farthest, dx * dx + dy * dy);
        }
    }
    return std::min(half, std::sqrt(farthest));
}

Olvarn::Rect CentredImageReach(const CImage& image, int x, int y, float liveRadius)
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
    const float half = std::hypot(w, h) / 2.0f;
    return SquareAbout(x, y, liveRadius >= 0 ? std::min(liveRadius, half) : half, image);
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
