// Axis-aligned rectangles: x and y of the top-left corner, width and height; empty when either is 0.
#pragma once

#include <algorithm>
#include <climits>
#include <type_traits>

namespace Olvarn
{

template <typename T> class TRect
{
public:
    constexpr TRect() = default;
    constexpr TRect(T x, T y, T width, T height) : mX(x), mY(y), mWidth(width), mHeight(height) {}

    // Rectangles that only touch give a zero-size rectangle on the shared edge, not an empty origin.
    constexpr TRect Intersection(const TRect& o) const
    {
        // Edges of int rectangles are worked out in 64 bits, so huge sizes cannot overflow.
        using Wide = std::conditional_t<std::is_integral_v<T>, long long, T>;
        Wide left = std::max<Wide>(mX, o.mX);
        Wide right = std::min<Wide>(Wide(mX) + mWidth, Wide(o.mX) + o.mWidth);
        Wide top = std::max<Wide>(mY, o.mY);
        Wide bottom = std::min<Wide>(Wide(mY) + mHeight, Wide(o.mY) + o.mHeight);
        if (right - left < 0 || bottom - top < 0)
            return TRect();
        return TRect(T(left), T(top), T(right - left), T(bottom - top));
    }

    constexpr bool Contains(T x, T y) const { return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight; }
    // Whether o lies wholly within this rectangle (its edges may touch ours).
    constexpr bool Contains(const TRect& o) const
    {
        return o.mX >= mX && o.mY >= mY && o.mX + o.mWidth <= mX + mWidth && o.mY + o.mHeight <= mY + mHeight;
    }
    // Whether the two share a pixel: rectangles that only touch do not.
    constexpr bool Overlaps(const TRect& o) const
    {
        return mX < o.mX + o.mWidth && o.mX < mX + mWidth && mY < o.mY + o.mHeight && o.mY < mY + mHeight;
    }
    constexpr bool operator==(const TRect& o) const
    {
        return mX == o.mX && mY == o.mY && mWidth == o.mWidth && mHeight == o.mHeight;
    }
    constexpr bool operator!=(const TRect& o) const { return !(*this == o); }

    void Clear() { *this = TRect(); }

    T mX = 0;
    T mY = 0;
    T mWidth = 0;
    T mHeight = 0;
};

using Rect = TRect<int>;
using FRect = TRect<double>;

// The smallest rectangle holding both; an empty one adds nothing. Edges are worked out in 64 bits, and a
// union wider or taller than an int holds is held at the largest.
inline Rect RectUnion(const Rect& a, const Rect& b)
{
    if (b.mWidth <= 0 || b.mHeight <= 0)
        return a;
    if (a.mWidth <= 0 || a.mHeight <= 0)
        return b;
    const long long left = std::min(a.mX, b.mX), top = std::min(a.mY, b.mY);
    const long long right = std::max((long long)a.mX + a.mWidth, (long long)b.mX + b.mWidth);
    const long long bottom = std::max((long long)a.mY + a.mHeight, (long long)b.mY + b.mHeight);
    return Rect(int(left), int(top), int(std::min<long long>(right - left, INT_MAX)),
                int(std::min<long long>(bottom - top, INT_MAX)));
}

} // namespace Olvarn
