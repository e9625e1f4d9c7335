// A turned picture drawn in pieces, each cut by its own clip, as a screen redrawn by changed areas
// draws it: every pixel must be the one a single uncut draw gives, on every software path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DDTestSupport.h"
#include "TestImages.h"
#include "graphics/MemoryImage.h"
#include "graphics/Transform2D.h"

using namespace Olvarn;
using ddtest::FakeDevice;
using ddtest::RawPixels;

namespace
{

constexpr int kSize = 40;

// A soft spark: every texel a different colour and its alpha falling off from the middle, so a sample
// taken a fraction of a texel elsewhere, or an edge pixel more or less, shows.
MemoryImage Spark()
{
    const int w = 17, h = 13;
    std::vector<uint32_t> bits;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h / 2.0) / (w / 2.0);
            const uint32_t a = uint32_t(std::clamp(255.0 * (1.0 - d), 0.0, 255.0));
            bits.push_back(graphicstest::Argb(a, 15 * x, 19 * y, 200 - 7 * x));
        }
    return graphicstest::FromPixels(w, h, bits);
}

// The clips of a redraw by areas: pieces meeting across the picture at odd places, one a single pixel.
std::vector<Rect> Pieces()
{
    return {Rect(0, 0, kSize, 17),       Rect(0, 17, 13, 11),          Rect(13, 17, 1, 1),
            Rect(14, 17, kSize - 14, 1), Rect(13, 18, kSize - 13, 10), Rect(0, 28, kSize, kSize - 28)};
}

struct Turn {
    float x, y;
    double angle;
    float centerX, centerY;
};

const Turn kTurns[] = {{11.3f, 9.7f, 0.37, 8.5f, 6.5f}, {9, 12, 2.9, 8, 6}, {12.6f, 8.2f, -1.1, 3, 10}};

} // namespace

TEST(RotatedPieces, APictureTurnedAndDrawnInPiecesShowsWhatOneDrawShows)
{
    MemoryImage source = Spark();
    const Rect srcRect(0, 0, source.mWidth, source.mHeight);
    // Each target drawn once uncut and once piece by piece, from the same background.
    struct Path {
        const char* what;
        Color color;
        Graphics::DrawMode mode;
        bool device;
        // Turned and scaled, by a matrix, as a scaled particle is.
        bool scaled;
    } paths[] = {
        {"memory image, plain", Color::White, Graphics::DRAWMODE_NORMAL, false, false},
        {"memory image, tinted and additive", Color(200, 150, 90, 180), Graphics::DRAWMODE_ADDITIVE, false, false},
        {"surface, plain", Color::White, Graphics::DRAWMODE_NORMAL, true, false},
        {"surface, tinted", Color(200, 150, 90, 180), Graphics::DRAWMODE_NORMAL, true, false},
        {"surface, additive", Color::White, Graphics::DRAWMODE_ADDITIVE, true, false},
        {"memory image, scaled", Color::White, Graphics::DRAWMODE_NORMAL, false, true},
        {"surface, scaled", Color::White, Graphics::DRAWMODE_NORMAL, true, true},
        {"surface, scaled and additive", Color(200, 150, 90, 180), Graphics::DRAWMODE_ADDITIVE, true, true},
    };
    FakeDevice device(SurfaceFormat::Xrgb8888());
    ASSERT_EQ(device.Start(), DDInterface::RESULT_OK);
    for (const Path& path : paths) {
        for (const Turn& t : kTurns) {
            SCOPED_TRACE(testing::Message() << path.what << ", angle " << t.angle);
            Transform2D transform;
            transform.Rotate(float(t.angle));
            transform.Scale(0.7f, 0.7f);
            const Matrix3 matrix = transform.GetMatrix();
            auto blit = [&](MemoryImage& target, const Rect& clip) {
                if (path.scaled)
                    target.BlitImageMatrix(&source, t.x + t.centerX, t.y + t.centerY, matrix, clip, path.color,
                                           path.mode, srcRect, true);
                else
                    target.BlitImageRotated(&source, t.x, t.y, srcRect, clip, path.color, path.mode, t.angle, t.centerX,
                                            t.centerY);
            };
            auto draw = [&](const std::vector<Rect>& clips) {
                std::vector<uint32_t> background(size_t(kSize) * kSize);
                for (size_t i = 0; i < background.size(); ++i)
                    background[i] = 0xFF000000u | uint32_t(i * 2654435761u) >> 8;
                if (!path.device) {
                    MemoryImage target = graphicstest::FromPixels(kSize, kSize, background);
                    for (const Rect& clip : clips)
                        blit(target, clip);
                    target.CommitBits();
                    const uint32_t* bits = target.GetBits();
                    return std::vector<uint32_t>(bits, bits + background.size());
                }
                DDImage target(device.dd.get());
                target.SetBits(background.data(), kSize, kSize);
                EXPECT_TRUE(target.CreateSurfaceFromBits());
                for (const Rect& clip : clips)
                    blit(target, clip);
                return RawPixels(*target.mSurface);
            };
            const std::vector<uint32_t> whole = draw({Rect(0, 0, kSize, kSize)});
            const std::vector<uint32_t> pieces = draw(Pieces());
            ASSERT_EQ(whole.size(), pieces.size());
            int differ = 0, firstAt = -1;
            for (size_t i = 0; i < whole.size(); ++i)
                if ((whole[i] & 0xFFFFFF) != (pieces[i] & 0xFFFFFF) && differ++ == 0)
                    firstAt = int(i);
            EXPECT_EQ(differ, 0) << "first at " << firstAt % kSize << "," << firstAt / kSize;
            // The picture was drawn at all: the uncut draw changed pixels.
            EXPECT_NE(whole, draw({}));
        }
    }
}
