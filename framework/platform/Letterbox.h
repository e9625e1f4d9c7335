// Where a picture is shown inside a larger (or smaller) window at its own shape: the largest
// rectangle of the picture's proportions, centred, with black bands on the two other sides. The
// present draws the picture there, and the event pump maps pointer positions back through it, so
// both must use this one rule.
#pragma once

#include <cstdint>

namespace Olvarn
{

struct LetterboxRect {
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
};

inline LetterboxRect Letterbox(int targetW, int targetH, int w, int h)
{
    LetterboxRect r{0, 0, targetW, targetH};
    if (w <= 0 || h <= 0 || targetW <= 0 || targetH <= 0)
        return r;
    if (int64_t(targetW) * h > int64_t(targetH) * w) {
        r.mWidth = int(int64_t(targetH) * w / h);
        r.mX = (targetW - r.mWidth) / 2;
    } else {
        r.mHeight = int(int64_t(targetW) * h / w);
        r.mY = (targetH - r.mHeight) / 2;
    }
    return r;
}

// A window pixel's position in the picture's own pixels (floored; outside the box it lies outside
// the picture).
inline void WindowToPicture(const LetterboxRect& box, int pictureW, int pictureH, int& x, int& y)
{
    if (box.mWidth <= 0 || box.mHeight <= 0)
        return;
    auto map = [](int v, int origin, int shown, int size) {
        const int64_t scaled = int64_t(v - origin) * size;
        // Floor, also left of and above the box.
        return int(scaled >= 0 ? scaled / shown : -((-scaled + shown - 1) / shown));
    };
    x = map(x, box.mX, box.mWidth, pictureW);
    y = map(y, box.mY, box.mHeight, pictureH);
}

} // namespace Olvarn
