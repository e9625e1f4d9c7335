// A destination that draws nothing: for each draw a picture would get it notes the area the draw can
// touch and a number for everything that decides the pixels it leaves there. The notes of two frames
// drawn by the same code then tell which areas of the picture can differ between them.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/Image.h"

namespace Olvarn
{

class DrawRecorder : public Image
{
public:
    // One draw: where it can touch the picture, and its inputs (the source's pixels included).
    struct Mark {
        Rect mArea;
        uint64_t mLook = 0;
        // A stretched, turned or shifted draw may sample its source otherwise when a clip cuts it: it
        // is drawn again whole wherever any of it is.
        bool mWhole = false;
        bool operator==(const Mark& o) const { return mLook == o.mLook && mArea == o.mArea; }
        bool operator!=(const Mark& o) const { return !(*this == o); }
    };

    DrawRecorder(int width, int height);

    void Clear() { mMarks.clear(); }
    const std::vector<Mark>& Marks() const { return mMarks; }
    // Hands the notes over, leaving this recorder empty with the room of the given vector.
    void TakeMarks(std::vector<Mark>& into);

    bool FillPolygon(const int* points, int count, const Rect& clip, const Color& color, DrawMode mode, int offsetX,
                     int offsetY) override;
    void FillRect(const Rect& rect, const Color& color, DrawMode mode) override;
    void OutlineRect(const Rect& rect, const Color& color, DrawMode mode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, DrawMode mode) override;
    void FillSpans(const int* spans, int count, const Color& color, DrawMode mode) override;
    void BlitImage(Image* src, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) override;
    void BlitImageAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          DrawMode mode) override;
    void BlitImageRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                          DrawMode mode, double angle, float centerX, float centerY) override;
    void BlitImageScaled(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                         DrawMode mode, bool fastScaling) override;
    void BlitImageMatrix(Image* src, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                         DrawMode mode, const Rect& srcRect, bool bilinear) override;
    void BlitTexturedTriangles(Image* src, const TriVertex* vertices, int numTriangles, const Rect& clip,
                               const Color& color, DrawMode mode, float offsetX, float offsetY, bool bilinear) override;
    void BlitImageMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color, DrawMode mode) override;
    void BlitImageScaledMirrored(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, DrawMode mode, bool fastScaling) override;

private:
    // Notes a draw that can touch only `area` (cut to the picture); one that touches nothing is left out.
    void Note(const Rect& area, uint64_t look, bool whole = false);

    std::vector<Mark> mMarks;
};

// Adds to `changed` every area where two frames' draws can leave different pixels: the areas of the
// draws of one frame that are not matched, in the same order, by an equal draw of the other. Pixels
// outside them see the same draws in the same order in both frames, so they are the same. A draw of
// the later frame that must be drawn whole and reaches a changed area adds its whole area.
void AddChangedAreas(const std::vector<DrawRecorder::Mark>& before, const std::vector<DrawRecorder::Mark>& after,
                     std::vector<Rect>& changed);

} // namespace Olvarn
