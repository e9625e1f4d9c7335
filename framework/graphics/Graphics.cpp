// The drawing context: state stack, clipping and translation, and the image and rectangle draws.
#include "graphics/Graphics.h"

#include <algorithm>
#include <cmath>

#include "graphics/Font.h"
#include "graphics/Image.h"
#include "graphics/Matrix3.h"
#include "graphics/MemoryImage.h"
#include "graphics/Transform2D.h"

namespace Olvarn
{

namespace
{

// Truncates toward zero like a plain cast, but saturates far outside any picture and maps NaN far
// away, so that bad coordinates draw nothing instead of overflowing.
int TruncSaturated(double v)
{
    // Far outside any picture, yet a picture's size can be added or subtracted without overflow.
    constexpr int kLimit = 1 << 30;
    // Example: 3e9 becomes 2^30, -2.7 becomes -2 and NaN becomes -2^30.
    if (std::isnan(v) || v < -kLimit)
        return -kLimit;
    if (v > kLimit)
        return kLimit;
    return static_cast<int>(v);
}

bool WithinImage(const Rect& r, const Image* image)
{
    // The sums are done in long long, so x + width near INT_MAX cannot overflow.
    return r.mX >= 0 && r.mY >= 0 && static_cast<long long>(r.mX) + r.mWidth <= image->GetWidth() &&
           static_cast<long long>(r.mY) + r.mHeight <= image->GetHeight();
}

int Clamped(long long v)
{
    // Uses the same ±2^30 bound as TruncSaturated.
    return static_cast<int>(std::clamp<long long>(v, -(1LL << 30), 1LL << 30));
}

} // namespace

Image* Graphics::GetEmptyImage()
{
    // One shared empty image stands in for a null destination, so no draw needs a null check.
    static Image empty;
    return &empty;
}

Graphics::Graphics(Image* destImage)
{
    // The clip starts as the whole destination.
    mDestImage = destImage ? destImage : GetEmptyImage();
    mClipRect = Rect(0, 0, mDestImage->GetWidth(), mDestImage->GetHeight());
}

// Only the GraphicsState base is copied; members that Graphics declares itself start out
// default-constructed.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::Clone() const
{
    // The caller owns the returned object.
    return new Graphics(*this);
}

void Graphics::PushState()
{
    // Only the GraphicsState part of this context is pushed.
    mStateStack.push_back(*this);
}

void Graphics::PopState()
{
    // Popping an empty stack does nothing.
    if (mStateStack.empty())
        return;
    static_cast<GraphicsState&>(*this) = mStateStack.back();
    mStateStack.pop_back();
}

void Graphics::Translate(int x, int y)
{
    // Translations add up and apply to every later draw until PopState restores the earlier
    // values.
    mTransX += x;
    mTransY += y;
}

int Graphics::TruncX(double x) const
{
    // The translation is added in double before saturating, so a large sum cannot overflow int.
    return TruncSaturated(x + mTransX);
}
int Graphics::TruncY(double y) const
{
    return TruncSaturated(y + mTransY);
}

void Graphics::IntersectClip(int x, int y, int width, int height)
{
    // The clip can only shrink. Only x and y are translated, and only PopState brings back a wider
    // clip.
    mClipRect = mClipRect.Intersection(Rect(TruncX(x), TruncY(y), width, height));
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    // A fully transparent colour makes no call to the destination at all.
    if (mColor.GetAlpha() == 0)
        return;
    Rect r = Rect(TruncX(x), TruncY(y), width, height).Intersection(mClipRect);
    mDestImage->FillRect(r, mColor, mDrawMode);
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (mColor.GetAlpha() == 0)
        return;
    // An outline covers width + 1 by height + 1 pixels: DrawRect(0, 0, 10, 5) touches an 11 by 6
    // box.
    int w1 = Clamped(static_cast<long long>(width) + 1), h1 = Clamped(static_cast<long long>(height) + 1);
    Rect outline(TruncX(x), TruncY(y), w1, h1);
    // Only an outline wholly inside the clip goes out as one OutlineRect call. Otherwise it
    // becomes four one-pixel FillRects, each clipped on its own.
    if (outline.Intersection(mClipRect) == outline) {
        mDestImage->OutlineRect(Rect(outline.mX, outline.mY, width, height), mColor, mDrawMode);
        return;
    }
    // The side columns run from y + 1 over height - 1 rows, so the corners are not filled twice.
    // For (0, 0, 10, 5), the rows are 0 and 5 and the columns at 0 and 10 cover rows 1 to 4.
    int inner = Clamped(static_cast<long long>(height) - 1);
    FillRect(x, y, w1, 1);
    FillRect(x, Clamped(static_cast<long long>(y) + height), w1, 1);
    FillRect(x, y + 1, 1, inner);
    FillRect(Clamped(static_cast<long long>(x) + width), y + 1, 1, inner);
}

void Graphics::DrawImage(Image* image, int x, int y)
{
    if (!image)
        return;
    // The source offset is how far the clip cut into the image: for tx = -3 with the clip at 0,
    // drawing starts at image column 3.
    int tx = TruncX(x), ty = TruncY(y);
    Rect r = Rect(tx, ty, image->GetWidth(), image->GetHeight()).Intersection(mClipRect);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    mDestImage->BlitImage(image, r.mX, r.mY, Rect(r.mX - tx, r.mY - ty, r.mWidth, r.mHeight), ImageColor(), mDrawMode);
}

bool Graphics::ClipRegion(const Image* image, int x, int y, const Rect& region, Rect& at, Rect& src) const
{
    // A region that leaves the source would make the destination read outside its pixels.
    if (!image || !WithinImage(region, image))
        return false;
    // The source shifts by the same amount the clip cut from the left and top. For example, region
    // (16, 0, 8, 8) at tx = -2 gives at.mX = 0, src.mX = 18 and width 6.
    const int tx = TruncX(x), ty = TruncY(y);
    at = Rect(tx, ty, region.mWidth, region.mHeight).Intersection(mClipRect);
    src = Rect(region.mX + at.mX - tx, region.mY + at.mY - ty, at.mWidth, at.mHeight);
    // When the clip leaves nothing, `at` and `src` are still written but the result is false.
    return at.mWidth > 0 && at.mHeight > 0;
}

void Graphics::DrawImageRegion(Image* image, int x, int y, const Rect& region)
{
    Rect at, src;
    if (ClipRegion(image, x, y, region, at, src))
        mDestImage->BlitImage(image, at.mX, at.mY, src, ImageColor(), mDrawMode);
}

void Graphics::DrawPictureRegion(MemoryImage* image, int x, int y, const Rect& region)
{
    Rect at, src;
    if (!ClipRegion(image, x, y, region, at, src))
        return;
    const Color color = ImageColor();
    // BlendPicture is tried only for normal mode and white. If it declines, the plain blit is used
    // instead.
    if (mDrawMode == DRAWMODE_NORMAL && color == Color::White && mDestImage->BlendPicture(image, at.mX, at.mY, src))
        return;
    mDestImage->BlitImage(image, at.mX, at.mY, src, color, mDrawMode);
}

void Graphics::DrawImageAtFloat(Image* image, float x, float y, const Rect& region)
{
    // Float positions get the translation added as floats, and the clip is handed down for the
    // destination to apply.
    if (image)
        mDestImage->BlitImageAtFloat(image, x + mTransX, y + mTransY, region, mClipRect, ImageColor(), mDrawMode);
}

void Graphics::DrawImageScaled(Image* image, int x, int y, int width, int height)
{
    if (!image)
        return;
    // The destination rect is translated but not clipped here; the whole image is the source.
    Rect dest(TruncX(x), TruncY(y), width, height);
    Rect src(0, 0, image->GetWidth(), image->GetHeight());
    mDestImage->BlitImageScaled(image, dest, src, mClipRect, ImageColor(), mDrawMode, mFastScaling);
}

void Graphics::DrawImageRegionScaled(Image* image, const Rect& dest, const Rect& region)
{
    if (!image)
        return;
    Rect d(TruncX(dest.mX), TruncY(dest.mY), dest.mWidth, dest.mHeight);
    mDestImage->BlitImageScaled(image, d, region, mClipRect, ImageColor(), mDrawMode, mFastScaling);
}

void Graphics::DrawImageMirrored(Image* image, const Rect& dest, const Rect& region, bool mirror)
{
    // Without mirroring, this is just a scaled region draw.
    if (!mirror) {
        DrawImageRegionScaled(image, dest, region);
        return;
    }
    if (!image)
        return;
    Rect d(TruncX(dest.mX), TruncY(dest.mY), dest.mWidth, dest.mHeight);
    mDestImage->BlitImageScaledMirrored(image, d, region, mClipRect, ImageColor(), mDrawMode, mFastScaling);
}

void Graphics::DrawImageRotatedAround(Image* image, float x, float y, double angle, float centerX, float centerY,
                                      const Rect* region)
{
    if (!image)
        return;
    // A null region means the whole image.
    Rect src = region ? *region : Rect(0, 0, image->GetWidth(), image->GetHeight());
    mDestImage->BlitImageRotated(image, x + mTransX, y + mTransY, src, mClipRect, ImageColor(), mDrawMode, angle,
                                 centerX, centerY);
}

void Graphics::DrawImageRotated(Image* image, float x, float y, double angle, const Rect* region)
{
    if (!image)
        return;
    int w = region ? region->mWidth : image->GetWidth();
    int h = region ? region->mHeight : image->GetHeight();
    // The centre is halved in int before conversion: a width of 7 gives 3.0, not 3.5.
    DrawImageRotatedAround(image, x, y, angle, static_cast<float>(w / 2), static_cast<float>(h / 2), region);
}

void Graphics::DrawImageRotatedInt(Image* image, int x, int y, double angle, const Rect* region)
{
    DrawImageRotated(image, static_cast<float>(x), static_cast<float>(y), angle, region);
}

void Graphics::DrawImageRotatedAroundInt(Image* image, int x, int y, double angle, int centerX, int centerY,
                                         const Rect* region)
{
    DrawImageRotatedAround(image, static_cast<float>(x), static_cast<float>(y), angle, static_cast<float>(centerX),
                           static_cast<float>(centerY), region);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& region, float x, float y)
{
    if (image)
        mDestImage->BlitImageMatrix(image, x + mTransX, y + mTransY, matrix, mClipRect, ImageColor(), mDrawMode, region,
                                    mBilinear);
}

void Graphics::DrawTexturedTriangles(Image* texture, const TriVertex* vertices, int numTriangles)
{
    if (texture)
        mDestImage->BlitTexturedTriangles(texture, vertices, numTriangles, mClipRect, ImageColor(), mDrawMode, mTransX,
                                          mTransY, mBilinear);
}

void Graphics::DrawImageTransformed(Image* image, Transform2D& t, const Rect& region, float x, float y, bool subPixel)
{
    // A full matrix, or a sub-pixel draw on a 3D draw surface, takes the matrix path. Otherwise
    // the cheapest matching draw is chosen.
    if (t.mFullMatrix || (subPixel && mDestImage->Is3DDrawSurface())) {
        DrawImageMatrix(image, t.GetMatrix(), region, x, y);
        return;
    }
    float hw = region.mWidth * 0.5f, hh = region.mHeight * 0.5f;
    if (t.mRotated) {
        // The turning centre is measured from the region's top-left: its middle less the
        // pre-translation. Example: hw = 10, pre 0, x = 100 and post 0 give cx = 10 and px = 90.5,
        // which truncates to 90.
        float cx = hw - t.mPreX, cy = hh - t.mPreY;
        float px = x + t.mPostX - cx + 0.5f, py = y + t.mPostY - cy + 0.5f;
        if (subPixel)
            DrawImageRotatedAround(image, px, py, t.mAngle, cx, cy, &region);
        else
            DrawImageRotatedAroundInt(image, TruncSaturated(px), TruncSaturated(py), t.mAngle, TruncSaturated(cx),
                                      TruncSaturated(cy), &region);
    } else if (t.mScaled) {
        // The scaled box is centred on x plus the post-translation. A 20-wide region at scale 1.5
        // and x = 100 gives dest.mX = 85 and width 30.
        float sw = hw * t.mScaleX, sh = hh * t.mScaleY;
        Rect dest(TruncSaturated(x + t.mPostX - sw), TruncSaturated(y + t.mPostY - sh), TruncSaturated(2 * sw),
                  TruncSaturated(2 * sh));
        DrawImageRegionScaled(image, dest, region);
    } else {
        // The added 0.5 makes truncation round a non-negative position to the nearest pixel.
        float px = t.mPostX + t.mPreX + x - hw + 0.5f, py = t.mPostY + t.mPreY + y - hh + 0.5f;
        if (subPixel)
            DrawImageAtFloat(image, px, py, region);
        else
            DrawImageRegion(image, TruncSaturated(px), TruncSaturated(py), region);
    }
}

void Graphics::DrawImageCell(Image* image, int x, int y, int column, int row)
{
    // A cell outside the grid draws nothing.
    if (!image || column < 0 || row < 0 || row >= image->mNumRows || column >= image->mNumCols)
        return;
    int cw = image->GetCellWidth(), ch = image->GetCellHeight();
    DrawImageRegion(image, x, y, Rect(cw * column, ch * row, cw, ch));
}

void Graphics::DrawImageCellByIndex(Image* image, int x, int y, int cell)
{
    if (!image || image->mNumCols <= 0)
        return;
    // Cells count row by row: cell 7 with 3 columns is column 1, row 2. A negative index gives a
    // negative column, which DrawImageCell rejects.
    DrawImageCell(image, x, y, cell % image->mNumCols, cell / image->mNumCols);
}

void Graphics::DrawNineGrid(const Rect& dest, Image* image)
{
    if (image)
        DrawNineGridRegion(Rect(0, 0, image->GetWidth(), image->GetHeight()), dest, image);
}

int Graphics::NineGridOpaqueInset(MemoryImage& image)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    // Images under 3 pixels wide or high, or without bits, have no inset: the result is -1.
    const uint32_t* bits = width >= 3 && height >= 3 ? image.GetBits() : nullptr;
    if (!bits)
        return -1;
    // An inset k leaves each corner cell, edge and the middle drawn from their texels k or more from the
    // image's edges: it must pass the deepest texel short of full alpha.
    int inset = 0;
    // Alpha is the top byte. Each texel that is not opaque pushes the inset past its distance to
    // the nearest edge.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((bits[size_t(y) * size_t(width) + size_t(x)] >> 24) != 0xFF)
                inset = std::max(inset, std::min(std::min(x, y), std::min(width - 1 - x, height - 1 - y)) + 1);
    // The inset must stay below the corner size, a third of the smaller side. For example, a 30 by
    // 30 image allows insets up to 9.
    return inset < std::min(width / 3, height / 3) ? inset : -1;
}

void Graphics::DrawNineGridRegion(const Rect& s, const Rect& d, Image* image)
{
    // An empty region has no middle strip to tile; one beyond the image has nothing to draw.
    if (!image || s.mWidth <= 0 || s.mHeight <= 0 || !WithinImage(s, image))
        return;
    // Corners take a third of the region and the middle takes the rest: a width of 10 gives cw = 3
    // and mw = 4. Since the width is at least 1, mw is never 0.
    int cw = s.mWidth / 3, ch = s.mHeight / 3;
    int mw = s.mWidth - 2 * cw, mh = s.mHeight - 2 * ch;
    // The far corners sit at the box's far edge less the corner size, worked out in 64 bits and
    // clamped.
    int right = Clamped(static_cast<long long>(d.mX) + d.mWidth - cw);
    int bottom = Clamped(static_cast<long long>(d.mY) + d.mHeight - ch);
    // The four corners are drawn unscaled; the edges and the middle are tiled by
    // DrawNineGridEdges.
    DrawImageRegion(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
    DrawImageRegion(image, right, d.mY, Rect(s.mX + cw + mw, s.mY, cw, ch));
    DrawImageRegion(image, d.mX, bottom, Rect(s.mX, s.mY + ch + mh, cw, ch));
    DrawImageRegion(image, right, bottom, Rect(s.mX + cw + mw, s.mY + ch + mh, cw, ch));
    DrawNineGridEdges(s, d, image, cw, ch, mw, mh);
}

namespace
{

// The tiles of a strip that can reach the clip: a huge box costs no more than the clip it is cut to.
void TileRange(long long base, int tile, int clipStart, int clipLength, int count, int& from, int& to)
{
    // Integer division truncates toward zero, so one tile of slack on each side covers the
    // rounding; the result is then limited to [0, count]. Example: base 0, tile 10, clip 35 to 55
    // gives tiles 2 to 5.
    long long first = (clipStart - base) / tile - 1;
    long long last = (static_cast<long long>(clipStart) + clipLength - base) / tile + 1;
    from = static_cast<int>(std::max(0LL, first));
    to = static_cast<int>(std::min<long long>(count, std::max(0LL, last)));
}

} // namespace

void Graphics::DrawNineGridEdges(const Rect& s, const Rect& d, Image* image, int cw, int ch, int mw, int mh)
{
    // A box may lie anywhere in int range: every position is worked out in 64 bits and clamped.
    const long long x = d.mX, y = d.mY, width = d.mWidth, height = d.mHeight;
    // This is the number of tiles needed to fill the span between corners, rounded up. For
    // example, width 100 with cw = 3 and mw = 4 needs 24 tiles, and the clip cuts off the last
    // one's overhang.
    int across = Clamped((width - 2LL * cw + mw - 1) / mw);
    int down = Clamped((height - 2LL * ch + mh - 1) / mh);
    int right = Clamped(x + width - cw);
    int bottom = Clamped(y + height - ch);
    int innerWidth = Clamped(width - 2LL * cw), innerHeight = Clamped(height - 2LL * ch);
    auto column = [&](int i) { return Clamped(x + cw + static_cast<long long>(i) * mw); };
    auto row = [&](int j) { return Clamped(y + ch + static_cast<long long>(j) * mh); };
    Rect topEdge(s.mX + cw, s.mY, mw, ch), bottomEdge(s.mX + cw, s.mY + ch + mh, mw, ch);
    Rect leftEdge(s.mX, s.mY + ch, cw, mh), rightEdge(s.mX + cw + mw, s.mY + ch, cw, mh);
    Rect middle(s.mX + cw, s.mY + ch, mw, mh);

    // The top and bottom strips are clipped to the span between the corners, so the last tile
    // cannot draw over a corner.
    Graphics edges(*this);
    edges.IntersectClip(Clamped(x + cw), d.mY, innerWidth, d.mHeight);
    int i0, i1;
    // The clip is in destination coordinates, so the tile base must include the translation.
    TileRange(x + cw + TruncSaturated(mTransX), mw, edges.mClipRect.mX, edges.mClipRect.mWidth, across, i0, i1);
    for (int i = i0; i < i1; ++i) {
        edges.DrawImageRegion(image, column(i), d.mY, topEdge);
        edges.DrawImageRegion(image, column(i), bottom, bottomEdge);
    }
    Graphics sides(*this);
    // The side columns are clipped to the height between the corners.
    sides.IntersectClip(d.mX, Clamped(y + ch), d.mWidth, innerHeight);
    int j0, j1;
    TileRange(y + ch + TruncSaturated(mTransY), mh, sides.mClipRect.mY, sides.mClipRect.mHeight, down, j0, j1);
    for (int j = j0; j < j1; ++j) {
        sides.DrawImageRegion(image, d.mX, row(j), leftEdge);
        sides.DrawImageRegion(image, right, row(j), rightEdge);
    }
    Graphics centre(*this);
    // The middle is clipped to the inner box and reuses both tile ranges.
    centre.IntersectClip(Clamped(x + cw), Clamped(y + ch), innerWidth, innerHeight);
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j)
            centre.DrawImageRegion(image, column(i), row(j), middle);
}

} // namespace Olvarn
