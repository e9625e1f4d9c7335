// System fonts as the framework uses them: metrics, widths, clones, and drawing onto display images
// of either screen depth, with the image's lock state kept.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/display/DisplayFake.h"
#include "resources/SysFont.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;

namespace
{

// A display device on the in-memory display, started windowed at 64x32.
std::unique_ptr<DDInterface> MakeDevice(const SurfaceFormat& format)
{
    // The size is written into the device before Init, so the device starts at 64x32; each call
    // builds its own device over a DisplayFake of the given surface format.
    auto device =
        std::make_unique<DDInterface>(nullptr, Olvarn::DisplayOptions(), std::make_unique<DisplayFake>(format));
    device->mWidth = 64;
    device->mHeight = 32;
    device->Init(nullptr, true);
    return device;
}

// Pixels of the image that differ from the fill, and the one farthest from it.
struct Ink {
    int changed = 0;
    // The bounds start inverted, so the first changed pixel sets all four of them; on an image
    // with no changed pixel they stay inverted and changed stays 0.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
    uint32_t strongest = 0;
};

// Only the low 24 bits are compared, so alpha never counts. The strongest pixel has the largest
// sum of per-channel distances from the fill; for an opaque black fill, a white pixel scores
// 255+255+255 = 765.
Ink FindInk(MemoryImage& image, uint32_t fill)
{
    Ink ink;
    uint32_t* bits = image.GetBits();
    int best = -1;
    for (int y = 0; y < image.mHeight; ++y)
        for (int x = 0; x < image.mWidth; ++x) {
            uint32_t p = bits[y * image.mWidth + x] & 0xFFFFFF;
            if (p == (fill & 0xFFFFFF))
                continue;
            ++ink.changed;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            // p was already masked to 24 bits, so p >> 16 is red alone; the fill needs its own
            // mask because its alpha byte is set.
            int distance = std::abs(static_cast<int>(p & 0xFF) - static_cast<int>(fill & 0xFF)) +
                           std::abs(static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((fill >> 8) & 0xFF)) +
                           std::abs(static_cast<int>(p >> 16) - static_cast<int>((fill >> 16) & 0xFF));
            // The comparison is strict, so among equally distant pixels the first one in row order
            // is kept.
            if (distance > best) {
                best = distance;
                ink.strongest = p;
            }
        }
    return ink;
}

void FillImage(MemoryImage& image, int width, int height, uint32_t pixel)
{
    // The product is taken in size_t, so a large width times height is not computed in int.
    std::vector<uint32_t> bits(static_cast<size_t>(width) * height, pixel);
    image.SetBits(bits.data(), width, height);
}

} // namespace

TEST(SysFontTest, MetricsAndWidths)
{
    SysFont font(nullptr, "SansSerif", 10);
    ASSERT_TRUE(font.IsValid());
    EXPECT_GT(font.Ascent(), 8);
    EXPECT_GT(font.Height(), font.Ascent());
    EXPECT_EQ(font.AscentPadding(), 0);
    EXPECT_EQ(font.LineSpacingOffset(), 0);
    EXPECT_EQ(font.TextWidth(""), 0);
    // These expect that no kerning is applied to the pair 'A','V', and that TextWidth simply adds
    // up the width of each character, with '&' counted like any other.
    EXPECT_EQ(font.CharWidthKerned('A', 'V'), font.CharWidth('A'));
    EXPECT_EQ(font.TextWidth("&Ok"), font.CharWidth('&') + font.CharWidth('O') + font.CharWidth('k'));
    SysFont larger(nullptr, "SansSerif", 14);
    EXPECT_GT(larger.TextWidth("Hello"), font.TextWidth("Hello"));
}

TEST(SysFontTest, ACloneIsIndependentOfItsSource)
{
    // The source is allocated with new so it can be deleted before the clone is used; its width is
    // measured first, and the clone must still give the same width afterwards.
    auto* source = new SysFont(nullptr, "Tahoma", 10, 0, true);
    int width = source->TextWidth("Bold text");
    std::unique_ptr<Font> clone(source->Clone());
    EXPECT_EQ(clone->Ascent(), source->Ascent());
    EXPECT_EQ(clone->Height(), source->Height());
    delete source;
    EXPECT_EQ(clone->TextWidth("Bold text"), width);
}

TEST(SysFontTest, AMemoryImageIsLeftUnchanged)
{
    SysFont font(nullptr, "SansSerif", 12);
    MemoryImage image;
    FillImage(image, 40, 20, 0xFF000000);
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255));
    // For a MemoryImage the test expects no pixel to change: the string is not drawn onto it.
    g.DrawString("Hi", 2, 15);
    EXPECT_EQ(FindInk(image, 0xFF000000).changed, 0);
}

TEST(SysFontTest, DrawsOntoDisplayImagesOfBothDepthsInTheColoursRgb)
{
    struct Case {
        const char* name;
        SurfaceFormat format;
        Color color;
        uint32_t expectStrongest;
    } cases[] = {
        {"32-bit", SurfaceFormat::Xrgb8888(), Color(255, 255, 255), 0xFFFFFF},
        {"32-bit, alpha 0 still draws", SurfaceFormat::Xrgb8888(), Color(255, 0, 0, 0), 0xFF0000},
        {"16-bit", SurfaceFormat::Rgb565(), Color(0, 255, 0), 0x00FF00},
    };
    for (const Case& c : cases) {
        auto device = MakeDevice(c.format);
        DDImage image(device.get());
        FillImage(image, 40, 24, 0xFF000000);
        SysFont font(nullptr, "SansSerif", 12);
        Graphics g(&image);
        g.Translate(3, 2);
        g.SetFont(&font);
        g.SetColor(c.color);
        // The baseline sits at ascent - 1, and the translation adds (3,2), so the lowest inked row
        // should be 2 + ascent - 1. The mask 0xF8FCF8 keeps the top 5 bits of red and blue and the
        // top 6 of green, so green 0x00FF00 is compared as 0x00FC00.
        g.DrawString("H", 0, font.Ascent() - 1);
        Ink ink = FindInk(image, 0xFF000000);
        ASSERT_GT(ink.changed, 10) << c.name;
        // Full coverage gives the colour itself (16-bit keeps the channels' top bits).
        EXPECT_EQ(ink.strongest & 0xF8FCF8, c.expectStrongest & 0xF8FCF8) << c.name;
        // The cell's top is one pixel below baseline - ascent, plus the translation; "H" stands on the baseline.
        EXPECT_GE(ink.minX, 3) << c.name;
        EXPECT_EQ(ink.maxY, 2 + font.Ascent() - 1) << c.name;
        EXPECT_GT(ink.minY, 2) << c.name;
    }
}

TEST(SysFontTest, ClipRectangleBoundsTheText)
{
    auto device = MakeDevice(SurfaceFormat::Xrgb8888());
    DDImage image(device.get());
    FillImage(image, 60, 24, 0xFF000000);
    SysFont font(nullptr, "SansSerif", 12);
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255));
    // The clip allows only x below 10, and "WWWW" is wider than that, so any ink at x 10 or beyond
    // would mean the clip was ignored.
    g.IntersectClip(0, 0, 10, 24);
    g.DrawString("WWWW", 0, 15);
    Ink ink = FindInk(image, 0xFF000000);
    EXPECT_GT(ink.changed, 0);
    EXPECT_LT(ink.maxX, 10);
    // Text far outside the image draws nothing and does not fault.
    Graphics far(&image);
    far.SetFont(&font);
    // This Graphics has no colour set; the only check is that the calls return.
    far.DrawString("far away", -100000, 100000);
    far.DrawString("far away", 100000, -100000);
}

TEST(SysFontTest, ALockedImageStaysLockedWithAFreshDescription)
{
    auto device = MakeDevice(SurfaceFormat::Xrgb8888());
    DDImage image(device.get());
    FillImage(image, 40, 24, 0xFF000000);
    ASSERT_TRUE(image.LockSurface());
    // The lock description is cleared while the surface stays locked. After the draw, the test
    // expects one lock, a locked surface and bits in the description again, so the draw must not
    // leave the lock nested or the description empty.
    image.mLockedDesc = SurfaceLock();
    SysFont font(nullptr, "SansSerif", 12);
    Graphics g(&image);
    g.SetFont(&font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString("Hi", 2, 15);
    EXPECT_EQ(image.mLockCount, 1);
    ASSERT_TRUE(image.mSurface);
    EXPECT_TRUE(image.mSurface->IsLocked());
    EXPECT_NE(image.mLockedDesc.mBits, nullptr);
    // The image is unlocked before FindInk reads its bits.
    image.UnlockSurface();
    EXPECT_GT(FindInk(image, 0xFF000000).changed, 10);
}

TEST(SysFontTest, AButtonDrawsItsLabelWithASystemFontOntoTheScreenImage)
{
    auto device = MakeDevice(SurfaceFormat::Rgb565());
    DDImage screen(device.get());
    FillImage(screen, 64, 32, 0xFF000000);
    WidgetManager manager(nullptr);
    manager.mScreenImage = &screen;
    manager.SetScreenSize(64, 32);
    ButtonWidget button(1, nullptr);
    button.Resize(2, 2, 60, 26);
    button.mLabel = "Ok";
    manager.AddWidget(&button);
    EXPECT_TRUE(manager.DrawWidgets());
    EXPECT_EQ(screen.mLockCount, 0);
    ASSERT_NE(button.mFont, nullptr);
    // The face is grey; the black label sits around the middle of it.
    uint32_t* bits = screen.GetBits();
    int dark = 0;
    // The test counts pixels in the middle of the face whose low (blue) byte is under 100; these
    // are taken as the label's ink.
    for (int y = 8; y < 24; ++y)
        for (int x = 20; x < 44; ++x)
            dark += (bits[y * 64 + x] & 0xFF) < 100;
    EXPECT_GT(dark, 10);
    // Pixel (5,5) lies 3,3 inside the button, on its face; each of its channels must be within 14
    // of 212.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((bits[5 * 64 + 5] >> shift) & 0xFF), 212, 14) << "grey face";
    // The button is declared after the manager and so is destroyed first; it is removed here so
    // the manager holds no pointer to it.
    manager.RemoveWidget(&button);
}
