// The image sector.
#include "shell/CImageSector.h"

#include <cmath>
#include <utility>

#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace tilvan
{

namespace
{

// Angles of the board and its dials use this value of pi throughout the game.
constexpr float kPi = 3.1415f;

} // namespace

// Every vertex colour starts at 0, the same colour SetAngles gives each fan's centre vertex.
CImageSector::CImageSector(Olvarn::Image* image_, Olvarn::OlvarnVector2 centre_) : image(image_), mCentre(centre_)
{
    for (auto& triangle : mVertices)
        for (auto& vertex : triangle)
            vertex.color = 0;
    // A new sector shows the whole ellipse: 0 to 360 degrees needs exactly kMaxTriangles triangles
    // of 45 degrees.
    SetAngles(0, 360);
}

Olvarn::TriVertex CImageSector::PointAt(float degrees, float w, float h) const
{
    // Degrees become radians with the game's kPi; sin gives x and minus cos gives y, so 90 degrees
    // gives dx = w/2 and dy near 0, the middle of the cell's right edge, with u near 1 and v 0.5.
    float a = degrees / 180.0f * kPi;
    float dx = std::sin(a) * w / 2;
    float dy = -std::cos(a) * h / 2;
    Olvarn::TriVertex v;
    v.x = mCentre.x + dx;
    v.y = mCentre.y + dy;
    // The offset maps into the cell's 0..1 texture range; a cell of zero size, as without an
    // image, falls back to the centre.
    v.u = w != 0 ? (w / 2 + dx) / w : 0.5f;
    v.v = h != 0 ? (h / 2 + dy) / h : 0.5f;
    return v;
}

void CImageSector::SetAngles(int from, int to)
{
    if (from > to)
        std::swap(from, to);
    float w = image ? float(image->GetCellWidth()) : 0;
    float h = image ? float(image->GetCellHeight()) : 0;
    mTriangleCount = 0;
    int a = from;
    bool ended = false;
    // Each pass adds one triangle from the centre, steps 45 degrees and clamps the last edge to
    // `to`: 0 to 100 gives 0-45, 45-90 and 90-100. Equal angles give one flat triangle, and a span
    // over 360 stops after eight triangles.
    while (mTriangleCount < kMaxTriangles && !ended) {
        Olvarn::TriVertex* t = mVertices[mTriangleCount];
        t[0] = Olvarn::TriVertex{mCentre.x, mCentre.y, 0.5f, 0.5f, 0};
        t[1] = PointAt(float(a), w, h);
        a += 45;
        if (a >= to) {
            a = to;
            ended = true;
        }
        t[2] = PointAt(float(a), w, h);
        ++mTriangleCount;
    }
}

void CImageSector::Draw(Olvarn::Graphics& g)
{
    if (image && mTriangleCount > 0)
        g.DrawTexturedTriangles(image, &mVertices[0][0], mTriangleCount);
}

} // namespace tilvan
