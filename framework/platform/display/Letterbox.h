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

// The picture pixel the scaled present shows at a window pixel: the nearest sample, stepped in
// 16.16 fixed point from half a step, as the present's scaler steps. Outside the box the position
// lies outside the picture (floored).
inline void WindowToPicture(const LetterboxRect& box, int pictureW, int pictureH, int& x, int& y)
{
    if (box.mWidth <= 0 || box.mHeight <= 0)
        return;
    auto map = [](int v, int origin, int shown, int size) {
        const int64_t d = int64_t(v) - origin;
        if (d < 0)
            return int(-((-d * size + shown - 1) / shown));
        const int64_t step = (int64_t(size) << 16) / shown;
        return int((d * step + step / 2) >> 16);
    };
    x = map(x, box.mX, box.mWidth, pictureW);
    y = map(y, box.mY, box.mHeight, pictureH);
}

} // namespace Olvarn
