// Matrix and textured-triangle drawing of MemoryImage: both hand their triangles to the software rasteriser.
#include <cmath>

#include "graphics/Matrix3.h"
#include "graphics/MemoryImage.h"
#include "graphics/RasterizePolygon.h"

namespace Olvarn
{

namespace
{

// Format code handed to the rasteriser when the destination keeps its alpha byte; the next one is
// used only when TriangleFormat finds the alpha flags forced off.
constexpr uint32_t kFormatArgb = 0x8888;
constexpr uint32_t kFormatRgb = 0x888;

// Only position and texture coordinates are checked; the vertex colour is an integer and cannot be
// non-finite.
bool Finite(const TriVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

} // namespace

// An image whose flags were forced to "no transparency" keeps no destination alpha.
int MemoryImage::TriangleFormat() const
{
    return (mForced && !mHasAlpha && !mHasTrans) ? kFormatRgb : kFormatArgb;
}

void MemoryImage::BlitImageMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip,
                                  const Color& color, DrawMode mode, const Rect& s, bool bilinear)
{
    auto* texture = dynamic_cast<MemoryImage*>(src);
    if (!texture || texture->mWidth <= 0 || texture->mHeight <= 0)
        return;
    // The quad is centred on the origin, so the matrix turns and scales it about the middle of the
    // source rectangle. A 64x32 rectangle gives corners at x ±32 and y ±16.
    float hw = s.mWidth / 2.0f, hh = s.mHeight / 2.0f;
    // Texture coordinates are fractions of the whole texture. For example, s.mX 16 and width 64 on
    // a texture 128 wide give u0 0.125 and u1 0.625.
    float u0 = float(s.mX) / texture->mWidth, u1 = (float(s.mX) + float(s.mWidth)) / texture->mWidth;
    float v0 = float(s.mY) / texture->mHeight, v1 = (float(s.mY) + float(s.mHeight)) / texture->mHeight;
    TriVertex vertices[4] = {{-hw, -hh, u0, v0, 0xFFFFFFFF},
                             {hw, -hh, u1, v0, 0xFFFFFFFF},
                             {-hw, hh, u0, v1, 0xFFFFFFFF},
                             {hw, hh, u1, v1, 0xFFFFFFFF}};
    for (TriVertex& v : vertices) {
        float rx, ry, rz;
        matrix.TransformVector(v.x, v.y, 1.0f, rx, ry, rz);
        // The position is added after the matrix, so the rectangle's centre lands at (x, y) less
        // half a pixel on each axis.
        v.x = x + rx - 0.5f;
        v.y = y + ry - 0.5f;
        // A non-finite corner abandons the draw before GetBits, so the picture and its derived
        // tables stay as they were.
        if (!Finite(v))
            return;
    }
    // GetBits rebuilds mBits from the palette, the native table or the textures if needed, because
    // the rasteriser writes into it directly.
    uint32_t* bits = GetBits();
    Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RasterizePolygon(vertices, 4, texture, color, mode, area, bits, 4u * mWidth, TriangleFormat(), bilinear, &s);
    // This drops every derived table and advances mBitsChangedCount, so cached AlphaBounds entries
    // no longer match.
    BitsChanged();
}

void MemoryImage::BlitTexturedTriangles(Image* src, const TriVertex* vertices, int numTriangles, const Rect& clip,
                                        const Color& color, DrawMode mode, float offsetX, float offsetY, bool bilinear)
{
    auto* texture = dynamic_cast<MemoryImage*>(src);
    // A count of zero or less draws nothing, because the loop below never runs.
    if (!texture || !vertices)
        return;
    uint32_t* bits = GetBits();
    Rect area = clip.Intersection(Rect(0, 0, mWidth, mHeight));
    RasterizeTriangleList(texture, vertices, numTriangles, area, color, mode, offsetX, offsetY, bilinear, bits,
                          4u * mWidth, TriangleFormat());
    BitsChanged();
}

void MemoryImage::RasterizeTriangleList(MemoryImage* texture, const TriVertex* vertices, int numTriangles,
                                        const Rect& area, const Color& color, DrawMode mode, float offsetX,
                                        float offsetY, bool bilinear, void* bits, uint32_t pitchBytes, uint32_t format)
{
    // Packed once and put in place of any vertex colour that is 0.
    uint32_t packed = color.ToInt();
    for (int t = 0; t < numTriangles; ++t) {
        TriVertex tri[3];
        bool finite = true;
        for (int i = 0; i < 3; ++i) {
            // Vertices are read three per triangle, so the array must hold 3 * numTriangles
            // entries.
            tri[i] = vertices[3 * t + i];
            tri[i].x += offsetX;
            tri[i].y += offsetY;
            if (tri[i].color == 0)
                tri[i].color = packed;
            finite = finite && Finite(tri[i]);
        }
        // Only the triangle with a non-finite vertex is skipped; the others in the list are still
        // drawn.
        if (finite)
            RasterizePolygon(tri, 3, texture, color, mode, area, bits, pitchBytes, format, bilinear);
    }
}

} // namespace Olvarn
