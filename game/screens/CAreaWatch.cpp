// Comparing a picture's parts between updates, and the reach of a drawn image.
#include "screens/CAreaWatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <unordered_map>

#include "core/HashMix.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "shell/CImage.h"

namespace tilvan
{

using Olvarn::FloatBits;
using Olvarn::HashMix;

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

// The picture as one whose texels can be read, or null. A frame asks this for every particle and the
// sun, of the same one or two kinds of picture: the answer for the kind asked last is kept, and only
// another kind walks the class hierarchy.
Olvarn::MemoryImage* AsMemoryImage(Olvarn::Image* picture)
{
    static const std::type_info* lastKind = nullptr;
    static bool lastReadable = false;
    const std::type_info& kind = typeid(*picture);
    if (!lastKind || kind != *lastKind) {
        lastReadable = dynamic_cast<Olvarn::MemoryImage*>(picture) != nullptr;
        lastKind = &kind;
    }
    return lastReadable ? static_cast<Olvarn::MemoryImage*>(picture) : nullptr;
}

// How far from its cell's middle, in texels, the farthest texel lies that can change a pixel, over every
// cell: a blended draw leaves a pixel under a texel of alpha 8 or less as it was. -1 when the texels
// cannot be read. Worked out once for each picture an image holds.
float VisibleRadius(Olvarn::Image* picture)
{
    Olvarn::MemoryImage* memory = picture ? AsMemoryImage(picture) : nullptr;
    if (!memory)
        return -1;
    struct Known {
        int changes;
        float radius;
    };
    static std::unordered_map<uint64_t, Known> known;
    const auto found = known.find(memory->mIdentity);
    if (found != known.end() && found->second.changes == memory->mBitsChangedCount)
        return found->second.radius;
    const uint32_t* bits = memory->GetBits();
    memory->CommitBits();
    const int cw = memory->GetCellWidth(), ch = memory->GetCellHeight();
    // A picture drawn without blending stores even its clear texels.
    const bool blended = memory->mHasAlpha || memory->mHasTrans;
    float radius = -1;
    if (bits && cw > 0 && ch > 0) {
        radius = 0;
        for (int y = 0; y < memory->mHeight; ++y)
            for (int x = 0; x < memory->mWidth; ++x) {
                if (blended && (bits[size_t(y) * size_t(memory->mWidth) + size_t(x)] >> 24) <= 8)
                    continue;
                // The texel's corner farthest from the middle.
                const float dx =
                    std::max(std::fabs(float(x % cw) - float(cw) / 2), std::fabs(float(x % cw + 1) - float(cw) / 2));
                const float dy =
                    std::max(std::fabs(float(y % ch) - float(ch) / 2), std::fabs(float(y % ch + 1) - float(ch) / 2));
                radius = std::max(radius, std::hypot(dx, dy));
            }
    }
    known[memory->mIdentity] = {memory->mBitsChangedCount, radius};
    return radius;
}

// A square of half-side reach about x, y, the side scaled by the picture's scale; two pixels more on
// each side cover rounding and filtering at the picture's edges.
Olvarn::Rect SquareAbout(int x, int y, float halfSide, float scale)
{
    const int reach = int(std::ceil(halfSide * scale)) + 2;
    return Olvarn::Rect(x - reach, y - reach, 2 * reach, 2 * reach);
}

} // namespace

Olvarn::Rect ImageReach(const CImage& image, int x, int y)
{
    float w = 0, h = 0;
    if (!DrawnSize(image, w, h))
        return Olvarn::Rect();
    // The diagonal bounds any turn of the picture about any of its points. Scaled down, the point may
    // still lie half a picture of its own size away from the middle: the side does not shrink.
    return SquareAbout(x, y, std::hypot(w, h), std::max(std::fabs(image.GetScale()), 1.0f));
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
    // An odd size puts the turning point half a pixel off the middle: the margin takes it. A glow whose
    // outer texels are clear reaches no further than its farthest visible one, a texel more for rounding.
    float halfSide = std::hypot(w, h) / 2.0f;
    const float visible = VisibleRadius(image.GetImage());
    if (visible >= 0)
        halfSide = std::min(halfSide, visible + 1.0f);
    // Scaled either way, the picture turns about its middle, and so does its reach.
    return SquareAbout(x, y, halfSide, std::fabs(image.GetScale()));
}

Olvarn::Rect TurnedImageReach(const CImage& image, int x, int y)
{
    const Olvarn::Image* picture = image.GetImage();
    if (image.GetFlags() & CImage::CENTER_POS)
        return CentredImageReach(image, x, y);
    const Olvarn::OlvarnVector2& size = image.SizeOverride();
    // At its own scale the picture turns about its corner; stretched by a size of the draw's own, its
    // middle is not where the cell's is.
    if (!picture || image.GetScale() == 1.0f || (size.x != 0 && size.y != 0))
        return ImageReach(image, x, y);
    // Scaled, it is drawn turned about the middle of its cell, at x, y's corner.
    const Olvarn::Rect cell = picture->GetCellRect(0);
    return CentredImageReach(image, x + cell.mWidth / 2, y + cell.mHeight / 2);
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
    uint64_t look = HashMix(image.Appearance(), reinterpret_cast<uintptr_t>(image.GetImage()));
    look = HashMix(look, FloatBits(image.GetScale()));
    look = HashMix(look, FloatBits(image.SizeOverride().x) << 32 | FloatBits(image.SizeOverride().y));
    const Olvarn::OlvarnVector2 position = image.GetPosition();
    look = HashMix(look, FloatBits(position.x) << 32 | FloatBits(position.y));
    return HashMix(look, uint64_t(uint32_t(image.GetFlags())));
}

bool CAreaWatch::Take(const std::vector<CWatchedPart>& parts, std::vector<Olvarn::Rect>& changed)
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
    mLast.assign(parts.begin(), parts.end());
    mKnown = true;
    return comparable;
}

bool CAreaWatch::TakeComingAndGoing(const std::vector<CWatchedPart>& parts, std::vector<Olvarn::Rect>& changed)
{
    const bool known = mKnown;
    if (known) {
        const size_t both = std::min(parts.size(), mLast.size());
        for (size_t i = 0; i < both; ++i) {
            if (parts[i].mLook == mLast[i].mLook && parts[i].mArea == mLast[i].mArea)
                continue;
            changed.push_back(mLast[i].mArea);
            changed.push_back(parts[i].mArea);
        }
        for (size_t i = both; i < mLast.size(); ++i)
            changed.push_back(mLast[i].mArea);
        for (size_t i = both; i < parts.size(); ++i)
            changed.push_back(parts[i].mArea);
    }
    mLast.assign(parts.begin(), parts.end());
    mKnown = true;
    return known;
}

} // namespace tilvan
