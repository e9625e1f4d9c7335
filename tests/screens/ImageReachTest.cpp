// A turned picture never draws outside the reach its screen tells as changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "../graphics/DDTestSupport.h"
#include "PatternPaint.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/CAreaWatch.h"
#include "shell/CImage.h"
#include "shell/ShellTestSupport.h"
#include "widgets/WidgetTestSupport.h"

using namespace tilvan;

namespace
{

constexpr int kReachSide = 600, kReachAt = 300;
constexpr uint32_t kReachEmpty = 0xFF000000;

struct ReachCase {
    const char* id;
    int width, height;
    bool centred;
    float scale;
    int sizeW, sizeH; // 0: the picture's own size
    // A glow: texels farther than this from the middle (in texels) left at alpha 8 or less, the six
    // texels inside at 9; 0: opaque all over.
    float glowRadius = 0;
};

class ImageReachTest : public testing::TestWithParam<ReachCase>
{
protected:
    ImageReachTest()
    {
        mOwnResources = mApp.GetResourceManager();
        mApp.SetResourceManager(&mResources);
    }
    ~ImageReachTest() override { mApp.SetResourceManager(mOwnResources); }

    // The case's picture, painted opaque, placed and sized as the case says.
    CImage Picture(const ReachCase& c)
    {
        Olvarn::DDImage* picture = mResources.AddImage(c.id, c.width, c.height);
        screenstest::Paint(picture, 9, true);
        if (c.glowRadius > 0) {
            uint32_t* bits = picture->GetBits();
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const float d =
                        std::hypot(float(x) + 0.5f - float(c.width) / 2, float(y) + 0.5f - float(c.height) / 2);
                    uint32_t& texel = bits[y * c.width + x];
                    if (d > c.glowRadius)
                        texel = (texel & 0xFFFFFFu) | uint32_t((x + y) % 2 ? 8 : 0) << 24;
                    else if (d > c.glowRadius - 6.0f)
                        texel = (texel & 0xFFFFFFu) | 9u << 24;
                }
            picture->BitsChanged();
        }
        CImage image(c.id);
        if (c.centred)
            image.AddFlags(CImage::CENTER_POS);
        image.SetScale(c.scale);
        if (c.sizeW)
            image.SetSize(c.sizeW, c.sizeH);
        return image;
    }

    shelltest::TestApp mApp;
    shelltest::TestResources mResources;
    Olvarn::ResourceManager* mOwnResources = nullptr;
};

} // namespace

// Turned step by step on a memory canvas and on a display surface (the kept picture's own kind, drawn
// by the software rasteriser), the picture never changes a pixel outside its reach.
TEST_P(ImageReachTest, EveryTurnDrawsInsideTheReach)
{
    const ReachCase& c = GetParam();
    CImage image = Picture(c);
    const Olvarn::Rect reach = TurnedImageReach(image, kReachAt, kReachAt);
    if (c.centred) {
        EXPECT_EQ(reach, CentredImageReach(image, kReachAt, kReachAt));
    }
    ddtest::FakeDevice device;
    ASSERT_EQ(device.Start(), Olvarn::DDInterface::RESULT_OK);
    std::unique_ptr<Olvarn::MemoryImage> memory(widgettest::NewCanvas(kReachSide, kReachSide, kReachEmpty));
    auto surface = std::make_unique<Olvarn::DDImage>(device.dd.get());
    surface->SetBits(memory->GetBits(), kReachSide, kReachSide);
    ASSERT_TRUE(surface->CreateSurfaceFromBits());
    for (Olvarn::MemoryImage* canvas : {memory.get(), static_cast<Olvarn::MemoryImage*>(surface.get())}) {
        for (int step = 1; step < 72; ++step) {
            const double angle = step * 0.0873 + 0.01;
            {
                Olvarn::Graphics g(canvas);
                image.DrawRotated(g, kReachAt, kReachAt, angle, -1, -1);
            }
            const uint32_t* bits = canvas->GetBits();
            int outside = 0, firstX = -1, firstY = -1;
            for (int y = 0; y < kReachSide; ++y)
                for (int x = 0; x < kReachSide; ++x)
                    if ((bits[y * kReachSide + x] | 0xFF000000u) != kReachEmpty && !reach.Contains(x, y) &&
                        outside++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
            ASSERT_EQ(outside, 0) << (canvas == memory.get() ? "memory" : "surface") << ", angle " << angle
                                  << ": first at " << firstX << "," << firstY << " outside " << reach.mX << ","
                                  << reach.mY << " " << reach.mWidth << "x" << reach.mHeight;
        }
    }
    // A glow's reach is its visible middle's, well inside half the diagonal.
    if (c.glowRadius > 0) {
        EXPECT_LT(reach.mWidth, int(std::hypot(c.width, c.height) * std::max(c.scale, 1.0f)) - 8);
    }
    // Scaled down, a picture turned about its middle reaches no further than its own scaled diagonal.
    if (c.scale < 1 && !c.sizeW) {
        EXPECT_LE(reach.mWidth, int(std::ceil(std::hypot(c.width, c.height) * c.scale)) + 6);
    }
}

// Even and odd sizes (an odd one turns half a pixel off its middle), scaled up and down, sized by the
// draw; placed by its corner: at its own scale it turns about that corner, which only the whole
// diagonal bounds, scaled about its cell's middle.
INSTANTIATE_TEST_SUITE_P(Pictures, ImageReachTest,
                         testing::Values(ReachCase{"IMAGE_EVEN", 96, 96, true, 1.0f, 0, 0},
                                         ReachCase{"IMAGE_ODD", 57, 31, true, 1.0f, 0, 0},
                                         ReachCase{"IMAGE_UP", 64, 40, true, 1.2f, 0, 0},
                                         ReachCase{"IMAGE_DOWN", 64, 40, true, 0.6f, 0, 0},
                                         ReachCase{"IMAGE_SIZED", 32, 32, true, 1.1f, 90, 50},
                                         ReachCase{"IMAGE_CORNER", 50, 30, false, 1.3f, 0, 0},
                                         ReachCase{"IMAGE_CORNERONE", 50, 30, false, 1.0f, 0, 0},
                                         ReachCase{"IMAGE_CORNERDOWN", 24, 24, false, 0.2f, 0, 0},
                                         ReachCase{"IMAGE_CORNERHALF", 25, 17, false, 0.5f, 0, 0},
                                         ReachCase{"IMAGE_CORNERSIZED", 24, 24, false, 0.7f, 40, 20},
                                         ReachCase{"IMAGE_GLOW", 80, 80, true, 1.2f, 0, 0, 30.0f},
                                         ReachCase{"IMAGE_GLOWODD", 61, 47, true, 0.8f, 0, 0, 20.0f}),
                         [](const testing::TestParamInfo<ReachCase>& info) { return std::string(info.param.id + 6); });

// Drawn unturned, as the snow draws its flakes, a picture stays inside the rectangle ImageRect tells:
// at its corner or centred, scaled either way, sized by the draw.
TEST_P(ImageReachTest, EveryUnturnedDrawStaysInsideItsRect)
{
    CImage image = Picture(GetParam());
    for (int at : {kReachAt, kReachAt + 1}) {
        std::unique_ptr<Olvarn::MemoryImage> canvas(widgettest::NewCanvas(kReachSide, kReachSide, kReachEmpty));
        {
            Olvarn::Graphics g(canvas.get());
            image.DrawAt(g, at, at);
        }
        const Olvarn::Rect rect = ImageRect(image, at, at);
        const uint32_t* bits = canvas->GetBits();
        int outside = 0, drawn = 0;
        for (int y = 0; y < kReachSide; ++y)
            for (int x = 0; x < kReachSide; ++x)
                if (bits[y * kReachSide + x] != kReachEmpty) {
                    ++drawn;
                    outside += rect.Contains(x, y) ? 0 : 1;
                }
        EXPECT_GT(drawn, 0) << "at " << at;
        EXPECT_EQ(outside, 0) << "at " << at << ": rect " << rect.mX << "," << rect.mY << " " << rect.mWidth << "x"
                              << rect.mHeight;
    }
}

// A glow whose texels can be read reaches only as far as its visible ring, and a picture whose texels
// cannot be read is left its whole half diagonal, whichever kind of picture was asked about before.
using ImageReachKinds = ImageReachTest;
TEST_F(ImageReachKinds, EachKindOfPictureAskedInTurnGetsItsOwnReach)
{
    CImage glow = Picture(ReachCase{"IMAGE_KINDGLOW", 80, 80, true, 1.0f, 0, 0, 30.0f});
    Olvarn::Image unreadable;
    unreadable.mWidth = 80;
    unreadable.mHeight = 80;
    CImage plain(&unreadable, 0, 0);
    plain.AddFlags(CImage::CENTER_POS);
    const int halfDiagonal = int(std::ceil(std::hypot(80.0f, 80.0f) / 2)) + 2;
    const Olvarn::Rect whole(kReachAt - halfDiagonal, kReachAt - halfDiagonal, 2 * halfDiagonal, 2 * halfDiagonal);
    const Olvarn::Rect glowReach = CentredImageReach(glow, kReachAt, kReachAt);
    EXPECT_LT(glowReach.mWidth, whole.mWidth - 8);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(CentredImageReach(plain, kReachAt, kReachAt), whole);
        EXPECT_EQ(CentredImageReach(glow, kReachAt, kReachAt), glowReach);
    }
}
