// Image fonts: layer choice, scaled metrics and glyph strips, measuring, the layered draw and copies.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ResourceManagerTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/FontData.h"
#include "resources/ImageFont.h"

using Olvarn::ImageFont;

namespace
{

// Tests ImageFont against fonts written as descriptor text into a scratch folder, next to small
// PNG pictures whose colours show which glyph or layer put a pixel down. Each test makes a font
// with Make and measures it, or draws it with DrawText or DrawLayered onto a 64x32 memory picture
// through the fixture's Graphics. It then checks the returned rectangles, widths and pixels, with
// Near allowing for the small loss of the software blend. Several tests change the scale or point
// size before drawing. EnsurePrepared is called where a test reads mActiveLayers without drawing
// first.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A has 10 red columns and V 12 green ones; A before V kerns by -3.
const char* const kAVFont = "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
                            "LayerSetImageMap Main ('A', 'V') ((0, 0, 10, 16), (10, 0, 12, 16));\n"
                            "LayerSetCharWidths Main ('A', 'V') (10, 12);\n"
                            "LayerSetAscent Main 16;\n"
                            "LayerSetKerningPairs Main ('AV') (-3);\n";

class ImageFontTest : public ::testing::Test
{
protected:
    ImageFontTest()
    {
        // Columns 0-9 are red, 10-21 green and 22-31 blue: the A's map (0, 0, 10, 16) takes only
        // red, the V's (10, 0, 12, 16) only green, and blue is never mapped.
        restest::WritePng(dir.File("glyphs.png"), 32, 16, [](int x, int) {
            return x < 10 ? kRed : x < 22 ? kGreen : kBlue;
        });
        restest::WriteSolidPng(dir.File("red.png"), 8, 8, kRed);
        restest::WriteSolidPng(dir.File("blue.png"), 8, 8, kBlue);
        restest::WriteSolidPng(dir.File("white.png"), 8, 8, kWhite);
    }

    // Called from g's initializer, so dest already has its 64x32 pixels when the Graphics is made;
    // dest must stay declared before g.
    static Olvarn::MemoryImage* Sized(Olvarn::MemoryImage& image)
    {
        image.Create(64, 32);
        return &image;
    }

    // The descriptor is rewritten to font.txt on every call, so a later Make in the same test
    // replaces the file an earlier font read; a failed load shows the app's last fatal message.
    std::unique_ptr<ImageFont> Make(const std::string& descriptor)
    {
        dir.WriteFile("font.txt", descriptor);
        auto font = std::make_unique<ImageFont>(&app, dir.File("font.txt"));
        EXPECT_TRUE(font->mFontData->mLoaded) << (app.mFatal.empty() ? "" : app.mFatal.back());
        return font;
    }

    void Fill(uint32_t color)
    {
        uint32_t* bits = dest.GetBits();
        // Covers all 64 * 32 pixels of dest.
        std::fill(bits, bits + 64 * 32, color);
        dest.BitsChanged();
    }

    // Row-major lookup in the 64-pixel-wide picture, with no bounds check, so x must be 0..63 and
    // y 0..31.
    uint32_t Pixel(int x, int y) { return dest.GetBits()[y * 64 + x]; }

    // The software blend works in shifts by 8, so a channel may come out a little short (more after a
    // duplicate, which is drawn once more).
    static ::testing::AssertionResult Near(uint32_t actual, uint32_t expected)
    {
        // Compares the four ARGB bytes one by one, allowing 4 either way: 0xFF7FFF00 is near
        // 0xFF80FF00 but not near 0xFF78FF00.
        for (int shift = 0; shift < 32; shift += 8) {
            int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
            if (std::abs(a - e) > 4)
                return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    restest::TestApp app;
    testsupport::TempDir dir;
    Olvarn::MemoryImage dest;
    // Made on the sized image, so its clip covers it.
    Olvarn::Graphics g{Sized(dest)};
};

TEST_F(ImageFontTest, KerningShortensTheAdvanceInMeasureAndDraw)
{
    auto font = Make(kAVFont);
    // 10 for A plus 12 for V minus the AV kerning of 3 gives 19.
    EXPECT_EQ(font->TextWidth("AV"), 19);
    EXPECT_EQ(font->CharWidth('A'), 10);
    // The V's advance after an A: 12 - 3 = 9.
    EXPECT_EQ(font->CharWidthKerned('V', 'A'), 9);
    EXPECT_EQ(font->TextWidth(""), 0);

    std::vector<Olvarn::Rect> rects;
    int width = -1;
    // Baseline y 20 with ascent 16 puts the tops at 4; A starts at x 5 and V at 5 + 10 - 3 = 12,
    // so the two overlap over columns 12-14.
    font->DrawLayered(&g, 5, 20, "AV", Olvarn::Color::White, g.GetClipRect(), &rects, &width, true);
    EXPECT_EQ(width, 19);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], Olvarn::Rect(5, 4, 10, 16));
    EXPECT_EQ(rects[1], Olvarn::Rect(12, 4, 12, 16));
    EXPECT_TRUE(Near(Pixel(5, 10), kRed));
    EXPECT_TRUE(Near(Pixel(11, 10), kRed));
    // V is drawn after A in the same order bucket, over A's last columns.
    EXPECT_TRUE(Near(Pixel(12, 10), kGreen));
    EXPECT_TRUE(Near(Pixel(23, 10), kGreen));
    // V ends at 12 + 12 = 24, so column 24 stays empty.
    EXPECT_EQ(Pixel(24, 10), 0u);
}

// Each term of a position or advance is scaled and truncated toward zero on its own; the advance of
// a character is the largest over the layers.
TEST_F(ImageFontTest, OffsetsSpacingAndLayersPlaceTheGlyphs)
{
    using Olvarn::Rect;
    struct Case {
        const char* extra;
        int textWidth;
        int drawWidth;
        std::vector<Rect> rects;
    };
    // Worked: spacing 2 moves V to 5 + 10 - 3 + 2 = 14 and the width to 21. The A offset (2, 3)
    // plus the layer offset (1, -1) put A at (8, 6) and V at (13, 3), with the width unchanged. At
    // factor 0.5, A is 5 wide and V 6, so V sits at 5 + 5 - 1 = 9 with its top at 20 - 8 = 12. The
    // Wide copy advances A by 10 + 4 = 14, so V lands at 5 + 14 - 3 = 16 and the width is 23; each
    // glyph is drawn once per layer.
    const Case cases[] = {
        {"LayerSetSpacing Main 2;", 21, 21, {Rect(5, 4, 10, 16), Rect(14, 4, 12, 16)}},
        {"LayerSetCharOffsets Main ('A') ((2, 3)); LayerSetOffset Main (1, -1);",
         19,
         19,
         {Rect(8, 6, 10, 16), Rect(13, 3, 12, 16)}},
        // Factor 0.5: the offset 3 gives 1, the kerning -3 gives -1 (toward zero), the ascent 16 - 3 gives 6.
        {"LayerSetPointSize Main 24; SetDefaultPointSize 12; LayerSetCharOffsets Main ('A') ((3, 3));",
         10,
         10,
         {Rect(6, 14, 5, 8), Rect(9, 12, 6, 8)}},
        {"CreateLayerFrom Wide Main; LayerSetSpacing Wide 4;",
         23,
         23,
         {Rect(5, 4, 10, 16), Rect(5, 4, 10, 16), Rect(16, 4, 12, 16), Rect(16, 4, 12, 16)}},
    };
    for (const Case& c : cases) {
        // Each case appends its commands after the A/V font, so they adjust or copy its layer
        // Main.
        auto font = Make(std::string(kAVFont) + c.extra);
        EXPECT_EQ(font->TextWidth("AV"), c.textWidth) << c.extra;
        std::vector<Olvarn::Rect> rects;
        int width = -1;
        font->DrawLayered(&g, 5, 20, "AV", Olvarn::Color::White, g.GetClipRect(), &rects, &width, true);
        EXPECT_EQ(width, c.drawWidth) << c.extra;
        EXPECT_EQ(rects, c.rects) << c.extra;
    }
}

TEST_F(ImageFontTest, AClipMissingEveryGlyphSkipsTheDrawAndOneMeetingAnyDrawsThem)
{
    using Olvarn::Rect;
    // "AV" at (5, 20): the A over columns 5-14, the V over 12-23 at size one, 5-24 and 19-42 at size two.
    auto font = Make(kAVFont);
    struct Step {
        const char* what;
        double scale;
        int shiftX; // the context's translation
        Rect clip;  // on the picture
        bool draws;
    } steps[] = {
        {"drawn whole", 1.0, 0, Rect(0, 0, 64, 32), true},
        {"a clip right of it", 1.0, 0, Rect(30, 0, 34, 32), false},
        {"a clip over the V's right edge", 1.0, 0, Rect(22, 0, 10, 32), true},
        {"the context moves it into the clip", 1.0, 20, Rect(30, 0, 34, 32), true},
        {"twice the size reaches the clip", 2.0, 0, Rect(30, 0, 34, 32), true},
        {"back to size one", 1.0, 0, Rect(30, 0, 34, 32), false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Set only when it changes: a new scale lays the text out anew, an unchanged one need not.
        if (font->mScale != step.scale)
            font->SetScale(step.scale);
        Fill(0);
        Olvarn::Graphics clipped(&dest);
        clipped.Translate(step.shiftX, 0);
        // The clip is given on the picture, so it is moved into the context's own coordinates:
        // with shift 20, a picture clip from x 30 is set from x 10.
        clipped.IntersectClip(step.clip.mX - step.shiftX, step.clip.mY, step.clip.mWidth, step.clip.mHeight);
        int width = -1;
        font->DrawLayered(&clipped, 5, 20, "AV", Olvarn::Color::White, clipped.GetClipRect(), nullptr, &width, true);
        // The reported width is the text's full width even when the clip leaves nothing to draw.
        EXPECT_EQ(width, font->TextWidth("AV"));
        // The same text drawn whole by a font that laid out nothing before.
        auto fresh = Make(kAVFont);
        fresh->SetScale(step.scale);
        Olvarn::MemoryImage whole;
        whole.Create(64, 32);
        Olvarn::Graphics all(&whole);
        all.Translate(step.shiftX, 0);
        fresh->DrawLayered(&all, 5, 20, "AV", Olvarn::Color::White, all.GetClipRect(), nullptr, nullptr, true);
        bool drew = false;
        // Inside the clip each pixel must equal the unclipped reference, and outside it must stay
        // 0; drew records whether anything landed at all. With shift 20 the A spans columns 25-34
        // and meets the clip at 30.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool inside = step.clip.Contains(x, y);
                ASSERT_EQ(Pixel(x, y), inside ? whole.GetBits()[y * 64 + x] : 0u) << x << "," << y;
                drew = drew || Pixel(x, y) != 0;
            }
        EXPECT_EQ(drew, step.draws);
    }
}

TEST_F(ImageFontTest, ScaleUsesAPrivateStretchedStripAndBackAgain)
{
    auto font = Make(kAVFont);
    // The shared font data's own layer, against which the active layer's strip is compared.
    const auto& layer = font->mFontData->mFontLayerList.front();
    // At 2.0 the A is 20 wide, the ascent is 32, and the active layer holds its own stretched copy
    // of the strip.
    font->SetScale(2.0);
    EXPECT_EQ(font->CharWidth('A'), 20);
    EXPECT_EQ(font->Ascent(), 32);
    ASSERT_EQ(font->mActiveLayers.size(), 1u);
    EXPECT_TRUE(font->mActiveLayers[0].mOwnsImage);
    EXPECT_NE(font->mActiveLayers[0].mScaledImage, layer.mImage);
    EXPECT_EQ(font->mActiveLayers[0].mScaledCharImageRects['A'].mWidth, 20);

    // Baseline 31 minus ascent 32 puts the top at -1, so the doubled A covers columns 0-19 down to
    // row 30.
    font->DrawText(&g, 0, 31, "A", Olvarn::Color::White, g.GetClipRect());
    EXPECT_TRUE(Near(Pixel(0, 5), kRed));
    EXPECT_TRUE(Near(Pixel(19, 30), kRed));
    EXPECT_EQ(Pixel(20, 30), 0u);

    // Back at 1.0 the layer stops owning a strip and points at the shared image again.
    font->SetScale(1.0);
    EXPECT_EQ(font->CharWidth('A'), 10);
    EXPECT_FALSE(font->mActiveLayers[0].mOwnsImage);
    EXPECT_EQ(font->mActiveLayers[0].mScaledImage, layer.mImage);
}

TEST_F(ImageFontTest, LayerPointSizeGivesTheFactorForMeasureAndDraw)
{
    // A layer size of 24 against a default of 24 gives factor 1; SetPointSize 12 then halves
    // everything: A is 5, V 6, the kerning -3 becomes -1, and the ascent is 8.
    auto font = Make(std::string(kAVFont) + "LayerSetPointSize Main 24; SetDefaultPointSize 24;");
    EXPECT_EQ(font->PointSize(), 24);
    EXPECT_EQ(font->CharWidth('A'), 10);
    font->SetPointSize(12);
    EXPECT_EQ(font->CharWidth('A'), 5);
    EXPECT_EQ(font->TextWidth("AV"), 5 + 6 - 1);
    EXPECT_EQ(font->Ascent(), 8);
    std::vector<Olvarn::Rect> rects;
    // V starts at 0 + 5 - 1 = 4, and the tops are at 20 - 8 = 12.
    font->DrawLayered(&g, 0, 20, "AV", Olvarn::Color::White, g.GetClipRect(), &rects, nullptr, true);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0], Olvarn::Rect(0, 12, 5, 8));
    EXPECT_EQ(rects[1].mX, 4);
}

TEST_F(ImageFontTest, TagsAreUpperCasedAndUnique)
{
    // Tags are stored upper-cased and compared without case: adding Bold after bold is refused,
    // and only X is left once bold is removed.
    auto font = Make(kAVFont);
    EXPECT_TRUE(font->AddTag("bold"));
    EXPECT_TRUE(font->HasTag("BOLD"));
    EXPECT_TRUE(font->HasTag("bold"));
    EXPECT_FALSE(font->AddTag("Bold"));
    EXPECT_TRUE(font->AddTag("x"));
    EXPECT_TRUE(font->RemoveTag("bold"));
    EXPECT_FALSE(font->HasTag("bold"));
    EXPECT_FALSE(font->RemoveTag("bold"));
    EXPECT_EQ(font->mTags, (std::vector<std::string>{"X"}));
}

TEST_F(ImageFontTest, LayersApplyByPointRangeAndTags)
{
    auto font = Make("CreateLayer Body; CreateLayer Ranged; CreateLayer Open; CreateLayer Shadow; CreateLayer Plain;\n"
                     "LayerPointRange Ranged 10 20; LayerPointRange Open 10 -1;\n"
                     "LayerRequireTags Shadow ('shadow'); LayerExcludeTags Plain ('Shadow');\n");
    struct Case {
        int pointSize;
        bool shadow;
        size_t layers;
    };
    // Body always; Ranged 10..20; Open from 10; Shadow with the tag; Plain without it.
    const Case cases[] = {{9, false, 2}, {10, false, 4}, {20, false, 4}, {21, false, 3}, {500, true, 3}, {15, true, 4}};
    // Worked from the cases: 9 gives Body and Plain; 10 and 20 add Ranged and Open, so both ends
    // of 10..20 count; 21 drops Ranged. With the tag, Shadow replaces Plain, since 'Shadow' in the
    // exclude list matches 'shadow'. The -1 leaves Open with no upper end.
    for (const Case& c : cases) {
        font->SetPointSize(c.pointSize);
        if (c.shadow)
            font->AddTag("shadow");
        else
            font->RemoveTag("shadow");
        // Prepared explicitly because mActiveLayers is read without a draw in between.
        font->EnsurePrepared();
        EXPECT_EQ(font->mActiveLayers.size(), c.layers) << c.pointSize << " " << c.shadow;
    }
}

TEST_F(ImageFontTest, MetricsCombineTheActiveLayers)
{
    auto font = Make("CreateLayer A; LayerSetAscent A 10; LayerSetAscentPadding A 4; LayerSetLineSpacingOffset A -2;\n"
                     "CreateLayer B; LayerSetAscent B 12; LayerSetAscentPadding B 6; LayerSetLineSpacingOffset B -5;\n"
                     "LayerSetImage B 'white.png'; LayerSetImageMap B ('x') ((0, 0, 4, 8));");
    // The ascent is the larger value, 12. The padding 4 and the offset -2 are layer A's values,
    // not B's 6 and -5. The line spacing, 6, equals the height 8 plus -2.
    EXPECT_EQ(font->Ascent(), 12);
    EXPECT_EQ(font->AscentPadding(), 4);
    EXPECT_EQ(font->LineSpacingOffset(), -2);
    EXPECT_EQ(font->Height(), 8);
    EXPECT_EQ(font->LineSpacing(), 6);
}

// Two one-glyph layers at the same place: the colour left is the one drawn last.
TEST_F(ImageFontTest, OrderBucketsDecideWhatLiesOnTop)
{
    struct Case {
        int redOrder, blueOrder;
        uint32_t top;
    };
    // Read from the cases, orders are held to -128..127. 200 and 127 share a bucket, as do -128
    // and -200, and there the Blue layer, declared later, is drawn last. -200 becomes -128, below
    // -127, so Blue is on top. -129 becomes -128, below Red's -1, so Red is on top. Red's order is
    // a base order, Blue's a per-character one.
    const Case cases[] = {
        {1, 0, kRed},        {0, 1, kBlue},       {200, 127, kBlue}, {127, 200, kBlue},
        {-128, -200, kBlue}, {-200, -127, kBlue}, {-1, -129, kRed},
    };
    for (const Case& c : cases) {
        auto font =
            Make("CreateLayer Red; LayerSetImage Red 'red.png'; LayerSetImageMap Red ('a') ((0, 0, 8, 8));\n"
                 "LayerSetBaseOrder Red " +
                 std::to_string(c.redOrder) +
                 ";\n"
                 "CreateLayer Blue; LayerSetImage Blue 'blue.png'; LayerSetImageMap Blue ('a') ((0, 0, 8, 8));\n"
                 "LayerSetCharOrders Blue ('a') (" +
                 std::to_string(c.blueOrder) + ");\n");
        Fill(0);
        font->DrawText(&g, 0, 0, "a", Olvarn::Color::White, g.GetClipRect());
        EXPECT_TRUE(Near(Pixel(3, 3), c.top)) << c.redOrder << " " << c.blueOrder;
    }
}

TEST_F(ImageFontTest, DrawStopsAtTheCommandTableSize)
{
    // Two layers of width-3 glyphs with no picture; 2100 characters need more draw commands than
    // the table holds.
    auto font = Make("CreateLayer A; LayerSetCharWidths A ('a') (3);\nCreateLayerFrom B A;");
    const std::string text(2100, 'a');
    std::vector<Olvarn::Rect> rects;
    int width = 0;
    // Drawing stops when the table is full: the rects fill it and the width covers only 2048
    // characters, 6144, while TextWidth measures all 2100, 6300.
    font->DrawLayered(&g, 0, 0, text, Olvarn::Color::White, g.GetClipRect(), &rects, &width, true);
    EXPECT_EQ(rects.size(), size_t(ImageFont::kMaxDrawCommands));
    EXPECT_EQ(width, 2048 * 3);
    EXPECT_EQ(font->TextWidth(text), 2100 * 3);
}

TEST_F(ImageFontTest, ColorizeDecidesModeAndColour)
{
    // Layer L asks for draw mode 1; the background's 0x64 blue shows which draws use it.
    auto font = Make("CreateLayer L; LayerSetImage L 'red.png'; LayerSetImageMap L ('a') ((0, 0, 8, 8));\n"
                     "LayerSetDrawMode L 1;");
    Fill(0xFF000064);
    // The white draw leaves a plain red pixel, while the coloured draw leaves red with the
    // background's 0x64 blue kept, so only the second used the layer's mode.
    font->DrawTextWhite(&g, 0, 0, "a", g.GetClipRect());
    EXPECT_TRUE(Near(Pixel(2, 2), kRed));
    Fill(0xFF000064);
    font->DrawText(&g, 0, 0, "a", Olvarn::Color::White, g.GetClipRect());
    EXPECT_TRUE(Near(Pixel(2, 2), 0xFFFF0064u));
    // The context keeps its own state.
    EXPECT_EQ(g.GetDrawMode(), 0);
    EXPECT_FALSE(g.GetModulateImages());
}

// Each channel is multiplier x colour / 255 + addend, held to 0..255 whatever the descriptor gives.
TEST_F(ImageFontTest, LayerColoursMixIntoTheDrawColourAndClamp)
{
    struct Case {
        const char* colours;
        Olvarn::Color color;
        uint32_t pixel;
    };
    // Worked: red 100 plus -1 x 255 falls below 0 and is held at 0. 0.5 x 255 gives 127 (0x7F).
    // 0.25 x 255 gives 63 (0x3F), while green's 2 x 255 = 510 is held at 255.
    const Case cases[] = {
        {"LayerSetColorAdd L (-1, 0, 0, 0);", Olvarn::Color(100, 255, 255), 0xFF00FFFFu},
        {"LayerSetColorMult L (0.5, 1, 0, 1);", Olvarn::Color::White, 0xFF7FFF00u},
        {"LayerSetColorMult L (0, 0, 0, 1); LayerSetColorAdd L (0.25, 2, 0, 0);", Olvarn::Color::White, 0xFF3FFF00u},
        // A fraction far above 1 gives a multiplier whose product with the colour leaves int.
        {"LayerSetColorMult L (100000000, 1, 1, 1);", Olvarn::Color(3, 0, 0), 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        // white.png gives 255 in every channel, so over the opaque black fill the pixel shows the
        // mixed colour alone.
        auto font = Make("CreateLayer L; LayerSetImage L 'white.png'; LayerSetImageMap L ('a') ((0, 0, 8, 8));\n" +
                         std::string(c.colours));
        Fill(0xFF000000u);
        font->DrawText(&g, 0, 0, "a", c.color, g.GetClipRect());
        EXPECT_TRUE(Near(Pixel(2, 2), c.pixel)) << c.colours;
    }
}

TEST_F(ImageFontTest, CopiesShareDataButOwnTheirScaledStrips)
{
    auto font = Make(kAVFont);
    font->SetScale(2.0);
    font->EnsurePrepared();
    // Clone returns the base type, hence the cast. The copy shares mFontData (use count 2) but
    // gets its own stretched strip, so it still measures and draws at scale 2 after the original
    // is destroyed.
    std::unique_ptr<ImageFont> copy(static_cast<ImageFont*>(font->Clone()));
    EXPECT_EQ(copy->mFontData, font->mFontData);
    EXPECT_EQ(font->mFontData.use_count(), 2);
    ASSERT_EQ(copy->mActiveLayers.size(), 1u);
    EXPECT_TRUE(copy->mActiveLayers[0].mOwnsImage);
    EXPECT_NE(copy->mActiveLayers[0].mScaledImage, font->mActiveLayers[0].mScaledImage);
    font.reset();
    EXPECT_EQ(copy->CharWidth('A'), 20);
    copy->DrawText(&g, 0, 31, "A", Olvarn::Color::White, g.GetClipRect());
    EXPECT_TRUE(Near(Pixel(19, 30), kRed));
}

TEST_F(ImageFontTest, UnloadedFontMeasuresNothingAndDrawsNothing)
{
    // An unknown command leaves mLoaded false; measuring then gives 0, and a draw reports width 0.
    dir.WriteFile("bad.txt", "Nonsense;");
    ImageFont font(&app, dir.File("bad.txt"));
    EXPECT_FALSE(font.mFontData->mLoaded);
    EXPECT_EQ(font.TextWidth("abc"), 0);
    int width = -1;
    font.DrawLayered(&g, 0, 0, "abc", Olvarn::Color::White, g.GetClipRect(), nullptr, &width, true);
    EXPECT_EQ(width, 0);
}

TEST_F(ImageFontTest, GlyphRectanglesOutsideThePictureAreClipped)
{
    // The widths add up past the 8-pixel picture; a later smaller picture leaves b outside it.
    auto image = std::shared_ptr<Olvarn::MemoryImage>(app.LoadImageFile(dir.File("red.png")));
    dir.WriteFile("widths.txt", "2 8 a 5 b 7 c 4");
    ImageFont font(image, dir.File("widths.txt"));
    ASSERT_TRUE(font.mFontData->mLoaded);
    font.EnsurePrepared();
    // a takes 5 columns, so b starts at 5 and its 7 are cut to the 3 that are left; c starts past
    // the picture and has width 0.
    EXPECT_EQ(font.mActiveLayers[0].mScaledCharImageRects['b'], Olvarn::Rect(5, 0, 3, 8));
    EXPECT_EQ(font.mActiveLayers[0].mScaledCharImageRects['c'].mWidth, 0);
    Fill(0);
    // Drawn at x 0, so only columns 0-2 come out red.
    font.DrawText(&g, 0, 8, "b", Olvarn::Color::White, g.GetClipRect());
    EXPECT_TRUE(Near(Pixel(2, 2), kRed));
    EXPECT_EQ(Pixel(3, 2), 0u);
    font.SetScale(3.0);
    // The advance keeps b's stated 7, tripled to 21, though its strip is only 3 wide; drawing "bc"
    // then passes a zero-width glyph.
    EXPECT_EQ(font.CharWidth('b'), 21);
    font.DrawText(&g, 0, 30, "bc", Olvarn::Color::White, g.GetClipRect());

    // The map is set against glyphs.png, then the picture is swapped for the 8x8 red.png, which
    // leaves a's rect wholly outside it.
    auto shrunk = Make("CreateLayer L; LayerSetImage L 'glyphs.png'; LayerSetImageMap L ('a') ((20, 0, 10, 16));\n"
                       "LayerSetImage L 'red.png';");
    EXPECT_EQ(shrunk->mActiveLayers[0].mScaledCharImageRects['a'].mWidth, 0);
    shrunk->DrawText(&g, 0, 16, "a", Olvarn::Color::White, g.GetClipRect());
}

TEST_F(ImageFontTest, DefineAsTextGivesTheDescriptorsDefinitions)
{
    auto font = Make(std::string(kAVFont) + "Define Colours (1, (2, 3));");
    // Returns the definition's text as written; an unknown name gives an empty string.
    EXPECT_EQ(font->DefineAsText("colours"), "(1, (2, 3))");
    EXPECT_EQ(font->DefineAsText("nothing"), "");
}

} // namespace
