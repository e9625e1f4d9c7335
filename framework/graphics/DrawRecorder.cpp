// Noting a frame's draws instead of making them, and finding the areas where two frames differ.
#include "graphics/DrawRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/HashMix.h"
#include "graphics/Matrix3.h"
#include "graphics/MemoryImage.h"
#include "swtri/TriVertex.h"

namespace Olvarn
{

namespace
{

// A double's bits, as FloatBits gives a float's.
uint64_t FloatBits(double value)
{
    // Copying the bytes gives the exact bit pattern, so values that compare equal but differ in
    // bits, such as 0.0 and -0.0, mix differently.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Reads the bytes eight at a time; the last word holds whatever is left, zero-filled above it. For
// example, 12 bytes make two words, the second carrying 4 bytes and 4 zero bytes.
uint64_t MixBytes(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, std::min<size_t>(8, size - i));
        hash = HashMix(hash, word);
    }
    return hash;
}

uint64_t MixRect(uint64_t hash, const Rect& r)
{
    // Each pair is packed into one 64-bit word, the first value in the high half. The cast through
    // uint32_t keeps a negative value out of the other half: x = -1, y = 2 gives
    // 0xFFFFFFFF00000002.
    hash = HashMix(hash, uint64_t(uint32_t(r.mX)) << 32 | uint32_t(r.mY));
    return HashMix(hash, uint64_t(uint32_t(r.mWidth)) << 32 | uint32_t(r.mHeight));
}

// The kind of draw, its colour and mode: what every draw shares.
uint64_t Start(int kind, const Color& color, Image::DrawMode mode)
{
    // Every look starts here, so two draws of different kinds already differ at their first mix.
    return HashMix(HashMix(uint64_t(kind), color.ToInt()), uint64_t(mode));
}

// What decides the pixels a source gives: the picture itself and, for a picture in memory, the
// version of its pixels and how they blend.
uint64_t MixSource(uint64_t hash, const Image* src)
{
    // The pointer itself is mixed, so two distinct image objects count as different draws even
    // with equal pixels; a null source still gives a defined hash.
    hash = HashMix(hash, reinterpret_cast<uintptr_t>(src));
    if (!src)
        return hash;
    hash = HashMix(hash, uint64_t(uint32_t(src->mWidth)) << 32 | uint32_t(src->mHeight));
    // Only a MemoryImage adds its identity, its change count and its blending flags; any other
    // image is told apart by its pointer and size alone.
    if (const auto* memory = dynamic_cast<const MemoryImage*>(src)) {
        hash = HashMix(hash, memory->mIdentity);
        hash = HashMix(hash, uint64_t(uint32_t(memory->mBitsChangedCount)));
        // The three flags are packed into bits 0, 1 and 2 of one word.
        hash = HashMix(hash, uint64_t(memory->mHasAlpha) | uint64_t(memory->mHasTrans) << 1 |
                                 uint64_t(memory->IsPalettized()) << 2);
    }
    return hash;
}

// The whole pixels a box of real edges reaches, widened by `margin` for filtering and rounding.
Rect Around(double left, double top, double right, double bottom, int margin)
{
    // Far outside any picture, yet clear of int overflow when widened.
    constexpr double kLimit = 1 << 29;
    // A NaN fails both comparisons, so a NaN edge, like an inverted box, yields the default Rect
    // instead of a box.
    if (!(left <= right) || !(top <= bottom))
        return Rect();
    // Floor and ceil count any pixel touched in part. For example, left 2.3 and right 5.1 with
    // margin 2 give l = 2, r = 6, so x = 0 and width 8.
    const double l = std::clamp(std::floor(left), -kLimit, kLimit), t = std::clamp(std::floor(top), -kLimit, kLimit);
    const double r = std::clamp(std::ceil(right), -kLimit, kLimit), b = std::clamp(std::ceil(bottom), -kLimit, kLimit);
    // Widths stay within int: at most 2^30 plus twice the margin.
    return Rect(int(l) - margin, int(t) - margin, int(r - l) + 2 * margin, int(b - t) + 2 * margin);
}

// Each draw method feeds its own kind into Start, so two kinds with equal parameters do not give
// the same look.
enum Kind {
    kPolygon = 1,
    kFill,
    kOutline,
    kClear,
    kLine,
    kSpans,
    kBlit,
    kBlitFloat,
    kRotated,
    kScaled,
    kMatrix,
    kTriangles,
    kMirrored,
    kScaledMirrored
};

} // namespace

// Only the size is kept; Note cuts every area to (0, 0, width, height).
DrawRecorder::DrawRecorder(int width, int height)
{
    mWidth = width;
    mHeight = height;
}

void DrawRecorder::TakeMarks(std::vector<Mark>& into)
{
    // After the swap, the caller holds the notes and this recorder holds the caller's old vector.
    // Clearing it keeps its capacity for the next frame.
    into.swap(mMarks);
    mMarks.clear();
}

void DrawRecorder::Note(const Rect& area, uint64_t look, bool whole)
{
    // For example, the area (-5, 0, 10, 10) on a 100 by 100 picture becomes (0, 0, 5, 10).
    const Rect inside = area.Intersection(Rect(0, 0, mWidth, mHeight));
    if (inside.mWidth <= 0 || inside.mHeight <= 0)
        return;
    mMarks.push_back({inside, look, whole});
}

bool DrawRecorder::FillPolygon(const int* points, int count, const Rect& clip, const Color& color, DrawMode mode,
                               int offsetX, int offsetY)
{
    // Null or empty input notes nothing and returns false. Otherwise the result is true even when
    // the clip leaves no area.
    if (!points || count <= 0)
        return false;
    // Points are x, y pairs; the box starts at the first pair and grows over the rest.
    double left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (int i = 1; i < count; ++i) {
        left = std::min<double>(left, points[2 * i]), right = std::max<double>(right, points[2 * i]);
        top = std::min<double>(top, points[2 * i + 1]), bottom = std::max<double>(bottom, points[2 * i + 1]);
    }
    // All 2 * count ints are hashed, then the clip and the offset, since both change which pixels
    // are filled.
    uint64_t look = MixBytes(Start(kPolygon, color, mode), points, sizeof(int) * 2 * size_t(count));
    look = HashMix(MixRect(look, clip), uint64_t(uint32_t(offsetX)) << 32 | uint32_t(offsetY));
    // The one-pixel margin covers edge rounding; the box is shifted by the offset before the clip
    // cuts it.
    Note(Around(left + offsetX, top + offsetY, right + offsetX, bottom + offsetY, 1).Intersection(clip), look);
    return true;
}

void DrawRecorder::FillRect(const Rect& rect, const Color& color, DrawMode mode)
{
    Note(rect, MixRect(Start(kFill, color, mode), rect));
}

void DrawRecorder::OutlineRect(const Rect& rect, const Color& color, DrawMode mode)
{
    // The outline's right and bottom edges lie on x + width and y + height.
    Note(Rect(rect.mX, rect.mY, rect.mWidth + 1, rect.mHeight + 1), MixRect(Start(kOutline, color, mode), rect));
}

void DrawRecorder::ClearRect(const Rect& rect)
{
    // A clear has no colour or mode of its own, so a fixed Color() and normal mode stand in.
    // Clears of the same rect therefore always match.
    Note(rect, MixRect(Start(kClear, Color(), Graphics::DRAWMODE_NORMAL), rect));
}

void DrawRecorder::DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode)
{
    // The endpoints are mixed as exact bits. The area is their box widened by 2 pixels on each
    // side.
    uint64_t look = HashMix(HashMix(Start(kLine, color, mode), FloatBits(x1)), FloatBits(y1));
    look = HashMix(HashMix(look, FloatBits(x2)), FloatBits(y2));
    Note(Around(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), 2), look);
}

void DrawRecorder::FillSpans(const int* spans, int count, const Color& color, DrawMode mode)
{
    if (!spans || count <= 0)
        return;
    Rect area;
    for (int i = 0; i < count; ++i)
        area = RectUnion(area, Rect(spans[3 * i + 1], spans[3 * i], spans[3 * i + 2], 1));
    Note(area, MixBytes(Start(kSpans, color, mode), spans, sizeof(int) * 3 * size_t(count)));
}

void DrawRecorder::BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode)
{
    // The area is exactly the source size placed at x, y. No clip is taken here, and the position
    // is mixed last.
    const uint64_t look = MixRect(MixSource(Start(kBlit, color, mode), src), srcRect);
    Note(Rect(x, y, srcRect.mWidth, srcRect.mHeight), HashMix(look, uint64_t(uint32_t(x)) << 32 | uint32_t(y)));
}

void DrawRecorder::BlitImageAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                    const Color& color, DrawMode mode)
{
    uint64_t look = MixRect(MixSource(Start(kBlitFloat, color, mode), src), srcRect);
    look = HashMix(MixRect(look, clip), FloatBits(x) << 32 | FloatBits(y));
    // A fractional position can touch pixels on both sides, hence the margin of 2. The draw is
    // marked whole, because cutting it by the clip may shift its sampling.
    Note(Around(x, y, double(x) + srcRect.mWidth, double(y) + srcRect.mHeight, 2).Intersection(clip), look, true);
}

void DrawRecorder::BlitImageRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                                    const Color& color, DrawMode mode, double angle, float centerX, float centerY)
{
    uint64_t look = MixRect(MixSource(Start(kRotated, color, mode), src), srcRect);
    look = HashMix(MixRect(look, clip), FloatBits(x) << 32 | FloatBits(y));
    look = HashMix(HashMix(look, FloatBits(angle)), FloatBits(centerX) << 32 | FloatBits(centerY));
    FRect box;
    // The box is found with no real clip, so it spans the whole turned source; the caller's clip
    // is applied only after widening. When GetRotationBox fails, the draw leaves no note.
    const Rect everywhere(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
    if (!MemoryImage::GetRotationBox(srcRect, x, y, angle, centerX, centerY, everywhere, box))
        return;
    Note(Around(box.mX, box.mY, box.mX + box.mWidth, box.mY + box.mHeight, 2).Intersection(clip), look, true);
}

void DrawRecorder::BlitImageScaled(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                   const Color& color, DrawMode mode, bool fastScaling)
{
    // fastScaling changes how the source is sampled, so it is part of the look. The area is the
    // destination rect cut to the clip.
    uint64_t look = MixRect(MixRect(MixSource(Start(kScaled, color, mode), src), srcRect), destRect);
    look = HashMix(MixRect(look, clip), uint64_t(fastScaling));
    Note(destRect.Intersection(clip), look, true);
}

void DrawRecorder::BlitImageMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                                   const Color& color, DrawMode mode, const Rect& srcRect, bool bilinear)
{
    uint64_t look = MixRect(MixSource(Start(kMatrix, color, mode), src), srcRect);
    look = HashMix(MixRect(look, clip), FloatBits(x) << 32 | FloatBits(y));
    look = HashMix(MixBytes(look, matrix.m, sizeof matrix.m), uint64_t(bilinear));
    // The source's middle is the matrix's origin, as the rasterisers place it.
    const float hw = float(srcRect.mWidth) / 2, hh = float(srcRect.mHeight) / 2;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        float rx = 0, ry = 0, rz = 0;
        matrix.TransformVector(corners[i][0], corners[i][1], 1.0f, rx, ry, rz);
        const double px = double(x) + rx, py = double(y) + ry;
        // A corner that is not finite drops the whole draw with no note.
        if (!std::isfinite(px) || !std::isfinite(py))
            return;
        // The first corner starts the box, and later corners widen it.
        left = i == 0 ? px : std::min(left, px), right = i == 0 ? px : std::max(right, px);
        top = i == 0 ? py : std::min(top, py), bottom = i == 0 ? py : std::max(bottom, py);
    }
    Note(Around(left, top, right, bottom, 2).Intersection(clip), look, true);
}

void DrawRecorder::BlitTexturedTriangles(Image* src, const TriVertex* vertices, int numTriangles, const Rect& clip,
                                         const Color& color, DrawMode mode, float offsetX, float offsetY, bool bilinear)
{
    if (!vertices || numTriangles <= 0)
        return;
    uint64_t look = MixSource(Start(kTriangles, color, mode), src);
    look = HashMix(MixRect(look, clip), FloatBits(offsetX) << 32 | FloatBits(offsetY));
    // The raw bytes of all 3 * numTriangles vertices are hashed, so any change to a vertex's
    // fields changes the look.
    look = HashMix(MixBytes(look, vertices, sizeof(TriVertex) * 3 * size_t(numTriangles)), uint64_t(bilinear));
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < 3 * numTriangles; ++i) {
        const double px = double(vertices[i].x) + offsetX, py = double(vertices[i].y) + offsetY;
        // Unlike BlitImageMatrix, a vertex that is not finite is passed over instead of dropping
        // the draw.
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        const bool first = i == 0;
        left = first ? px : std::min(left, px), right = first ? px : std::max(right, px);
        top = first ? py : std::min(top, py), bottom = first ? py : std::max(bottom, py);
    }
    Note(Around(left, top, right, bottom, 2).Intersection(clip), look, true);
}

void DrawRecorder::BlitImageMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode)
{
    // The same as BlitImage, apart from its own kind, so a mirrored blit never matches a plain one
    // at the same place.
    const uint64_t look = MixRect(MixSource(Start(kMirrored, color, mode), src), srcRect);
    Note(Rect(x, y, srcRect.mWidth, srcRect.mHeight), HashMix(look, uint64_t(uint32_t(x)) << 32 | uint32_t(y)));
}

void DrawRecorder::BlitImageScaledMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                           const Color& color, DrawMode mode, bool fastScaling)
{
    // The same as BlitImageScaled, apart from its own kind.
    uint64_t look = MixRect(MixRect(MixSource(Start(kScaledMirrored, color, mode), src), srcRect), destRect);
    look = HashMix(MixRect(look, clip), uint64_t(fastScaling));
    Note(destRect.Intersection(clip), look, true);
}

namespace
{

// How far ahead a draw is looked for in the other frame before it counts as changed: far enough for
// a few pieces or effects that came or went, near enough to keep the walk short.
constexpr size_t kLookAhead = 64;

size_t FindAhead(const std::vector<DrawRecorder::Mark>& marks, size_t from, const DrawRecorder::Mark& wanted)
{
    // Searches at most kLookAhead marks from `from` onwards. The result is the match's offset from
    // `from`, or SIZE_MAX when there is none.
    const size_t end = std::min(marks.size(), from + kLookAhead);
    for (size_t k = from; k < end; ++k)
        if (marks[k] == wanted)
            return k - from;
    return SIZE_MAX;
}

} // namespace

void AddChangedAreas(const std::vector<DrawRecorder::Mark>& before, const std::vector<DrawRecorder::Mark>& after,
                     std::vector<Rect>& changed)
{
    // Walks both lists together, as a diff does; equal marks in step leave their pixels alone.
    size_t i = 0, j = 0;
    while (i < before.size() && j < after.size()) {
        if (before[i] == after[j]) {
            ++i, ++j;
            continue;
        }
        // Draws that went (or came) are skipped up to the next pair that matches, keeping the order.
        const size_t gone = FindAhead(before, i + 1, after[j]);
        const size_t came = FindAhead(after, j + 1, before[i]);
        // Takes the shorter skip, and a tie goes to `gone`. Example: before A B C D, after A C D.
        // At B against C, gone = 0 and came = SIZE_MAX, so B's area is added and i moves on to C.
        if (gone != SIZE_MAX && (came == SIZE_MAX || gone <= came)) {
            for (size_t k = i; k <= i + gone; ++k)
                changed.push_back(before[k].mArea);
            // The matching mark is at i + 1 + gone, so i lands on it and the next pass pairs it.
            i += gone + 1;
        } else if (came != SIZE_MAX) {
            for (size_t k = j; k <= j + came; ++k)
                changed.push_back(after[k].mArea);
            j += came + 1;
        } else {
            // With neither mark found nearby, the draw counts as replaced: both areas are changed
            // and both sides advance.
            changed.push_back(before[i++].mArea);
            changed.push_back(after[j++].mArea);
        }
    }
    // Marks left over on either side have nothing to match.
    for (; i < before.size(); ++i)
        changed.push_back(before[i].mArea);
    for (; j < after.size(); ++j)
        changed.push_back(after[j].mArea);
    // A whole draw added may reach another: until none is left that reaches an area without its own.
    std::vector<bool> added(after.size(), false);
    // Repeats until a pass adds nothing. Each whole mark of `after` is added at most once, so the
    // loop ends. Areas added during a pass are checked by the marks that follow.
    for (bool more = true; more;) {
        more = false;
        for (size_t k = 0; k < after.size(); ++k) {
            if (!after[k].mWhole || added[k])
                continue;
            const Rect& area = after[k].mArea;
            if (std::any_of(changed.begin(), changed.end(), [&](const Rect& r) { return r.Overlaps(area); })) {
                changed.push_back(area);
                added[k] = more = true;
            }
        }
    }
}

} // namespace Olvarn
