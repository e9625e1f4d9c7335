// The drawing context: state, clipping and translation, and which destination operation each draw reaches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DrawingSeed.h"
#include "TestImages.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/Matrix3.h"
#include "graphics/Transform2D.h"

using namespace Olvarn;
using namespace graphicstest;
using ::testing::_;
using ::testing::Eq;
using ::testing::InSequence;

namespace
{

// Stands in for a destination image: each drawing operation a Graphics can reach is a gmock
// method, so a test states which one is called and with what position, source rectangle, colour
// and mode, and any call it did not expect fails.
class MockImage : public Image
{
public:
    // Only the size is set, because a context built over this image takes its first clip rectangle
    // from it: 30 x 20 gives Rect(0, 0, 30, 20).
    MockImage(int w, int h)
    {
        mWidth = w;
        mHeight = h;
    }
    MOCK_METHOD(void, FillRect, (const Rect&, const Color&, DrawMode), (override));
    MOCK_METHOD(void, OutlineRect, (const Rect&, const Color&, DrawMode), (override));
    MOCK_METHOD(void, BlitImage, (Image*, int, int, const Rect&, const Color&, DrawMode), (override));
    MOCK_METHOD(void, BlitImageAtFloat, (Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode),
                (override));
    MOCK_METHOD(void, BlitImageRotated,
                (Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, double, float, float),
                (override));
    MOCK_METHOD(void, BlitImageScaled, (Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool),
                (override));
    MOCK_METHOD(void, BlitImageScaledMirrored,
                (Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool), (override));
    MOCK_METHOD(void, BlitImageMatrix,
                (Image*, float, float, const Matrix3&, const Rect&, const Color&, DrawMode, const Rect&, bool),
                (override));
};

// Builds a source with a size and a cell grid but no pixels; the mocked destination only sees its
// address and measures, and the cell grid feeds the cell lookups.
Image Source(int w, int h, int rows = 1, int cols = 1)
{
    Image image;
    image.mWidth = w;
    image.mHeight = h;
    image.mNumRows = rows;
    image.mNumCols = cols;
    return image;
}

constexpr auto kNormal = Graphics::DRAWMODE_NORMAL;

} // namespace

TEST(GraphicsState, NewContextDefaults)
{
    MockImage dest(30, 20);
    Graphics g(&dest);
    EXPECT_EQ(g.GetDestImage(), &dest);
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 30, 20));
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(g.GetFont(), nullptr);
    EXPECT_EQ(g.GetDrawMode(), kNormal);
    EXPECT_FALSE(g.GetModulateImages());
    EXPECT_FALSE(g.GetFastScaling());
    EXPECT_TRUE(g.GetWriteColoredString());
    EXPECT_FALSE(g.GetBilinear());

    // A null destination is replaced by the shared empty image, and the clip becomes the empty
    // rectangle.
    Graphics none(nullptr);
    EXPECT_EQ(none.GetDestImage(), Graphics::GetEmptyImage());
    EXPECT_EQ(none.GetClipRect(), Rect(0, 0, 0, 0));
}

TEST(GraphicsState, PushPopRestoresAndNests)
{
    MockImage dest(30, 20);
    Graphics g(&dest);
    g.PushState();
    g.Translate(5, 6);
    g.IntersectClip(0, 0, 10, 10);
    g.SetColor(Color(1, 2, 3, 4));
    {
        GraphicsStateSaver saver(g);
        g.SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
        g.IntersectClip(0, 0, 2, 2);
        // Clip rectangles given to IntersectClip are in translated coordinates: (0, 0, 2, 2) after
        // Translate(5, 6) becomes (5, 6, 2, 2).
        EXPECT_EQ(g.GetClipRect(), Rect(5, 6, 2, 2));
    }
    // The saver's scope has ended here, so the clip and draw mode are back to what they were when
    // it was made, while the pushed translation and colour remain.
    EXPECT_EQ(g.GetClipRect(), Rect(5, 6, 10, 10));
    EXPECT_EQ(g.GetDrawMode(), kNormal);
    g.PopState();
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 30, 20));
    EXPECT_EQ(g.GetTranslateX(), 0);
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0, 255));
    // Popping with nothing saved leaves the state as it is.
    g.PopState();
    EXPECT_EQ(g.GetClipRect(), Rect(0, 0, 30, 20));

    // A copy or a clone takes the state, not the states pushed before it: popping them changes nothing.
    g.PushState();
    g.Translate(3, 4);
    Graphics copy(g);
    copy.PopState();
    EXPECT_EQ(copy.GetTranslateX(), 3);
    std::unique_ptr<Graphics> clone(g.Clone());
    clone->PopState();
    EXPECT_EQ(clone->GetTranslateY(), 4);
    EXPECT_EQ(clone->GetDestImage(), &dest);
}

TEST(GraphicsRects, FillRectClipsAndSkipsTransparent)
{
    MockImage dest(30, 20);
    Graphics g(&dest);
    g.Translate(3, 4);
    g.SetColor(Color(9, 9, 9, 0));
    // A colour with alpha 0 draws nothing, so no call reaches the image at all; alpha 1 is enough
    // to draw.
    EXPECT_CALL(dest, FillRect(_, _, _)).Times(0);
    g.FillRect(0, 0, 5, 5);
    ::testing::Mock::VerifyAndClearExpectations(&dest);

    g.SetColor(Color(9, 9, 9, 1));
    InSequence order;
    EXPECT_CALL(dest, FillRect(Rect(3, 4, 5, 5), Color(9, 9, 9, 1), kNormal));
    // The second fill lies wholly outside the 30 x 20 clip, and the context still passes the empty
    // intersection on.
    EXPECT_CALL(dest, FillRect(Rect(0, 0, 0, 0), _, _));
    g.FillRect(0, 0, 5, 5);
    // Wholly outside: still called, with the empty intersection.
    g.FillRect(100, 100, 5, 5);
}

TEST(GraphicsRects, DrawRectOutlinesInsideAndFillsAtTheEdge)
{
    MockImage dest(30, 20);
    Graphics g(&dest);
    g.SetColor(Color(1, 1, 1));
    // A rectangle wholly inside the clip reaches the image as one OutlineRect with its own
    // coordinates.
    EXPECT_CALL(dest, OutlineRect(Rect(0, 0, 10, 5), _, _)).Times(1);
    g.DrawRect(0, 0, 10, 5);
    ::testing::Mock::VerifyAndClearExpectations(&dest);

    EXPECT_CALL(dest, OutlineRect(_, _, _)).Times(0);
    // This one runs past the right edge at 30, so the context draws its four edges as separate
    // fills instead of one outline.
    EXPECT_CALL(dest, FillRect(_, _, _)).Times(4);
    g.DrawRect(25, 0, 10, 5);
}

TEST(GraphicsRects, BaseOutlineIsFourFills)
{
    MemoryImage image = Filled(6, 5, 0);
    Graphics g(&image);
    g.SetColor(Color(255, 0, 0));
    // A width of 3 and a height of 2 cover columns 1 to 4 and rows 1 to 3, so the outline spans w
    // + 1 by h + 1 pixels, as the picture shows.
    g.DrawRect(1, 1, 3, 2);
    std::string picture;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x)
            picture += At(image, x, y) ? '#' : '.';
        picture += '\n';
    }
    EXPECT_EQ(picture, "......\n.####.\n.#..#.\n.####.\n......\n");
}

TEST(GraphicsImages, DrawImageClipsTheSource)
{
    MockImage dest(30, 20);
    Image src = Source(10, 8);
    Graphics g(&dest);
    // With this translation the clip becomes (-3, 2, 30, 10) cut to the image, that is (0, 2, 27,
    // 10); the image lands at (-3, 2), so its three left columns fall outside and the blit starts
    // at x 0 with source (3, 0, 7, 8).
    g.Translate(-3, 2);
    g.IntersectClip(0, 0, 30, 10);
    EXPECT_CALL(dest, BlitImage(&src, 0, 2, Rect(3, 0, 7, 8), Color::White, kNormal));
    g.DrawImage(&src, 0, 0);
    EXPECT_CALL(dest, BlitImage(_, _, _, _, _, _)).Times(0);
    // An image wholly outside the clip and a null image both draw nothing.
    g.DrawImage(&src, 100, 0);
    g.DrawImage(nullptr, 0, 0);
}

TEST(GraphicsImages, ModulateImagesPassesTheColour)
{
    MockImage dest(30, 20);
    Image src = Source(4, 4);
    Graphics g(&dest);
    g.SetColor(Color(10, 20, 30, 40));
    g.SetModulateImages(true);
    // With modulation on, the context colour goes to the blit instead of the white passed when it
    // is off.
    EXPECT_CALL(dest, BlitImage(&src, 0, 0, _, Color(10, 20, 30, 40), kNormal));
    g.DrawImage(&src, 0, 0);
}

TEST(GraphicsImages, RegionChecksAndCells)
{
    MockImage dest(100, 100);
    Image src = Source(40, 20, 2, 4);
    Graphics g(&dest);
    EXPECT_CALL(dest, BlitImage(_, _, _, _, _, _)).Times(0);
    // Regions that reach past the 40-pixel width or start at a negative x, and cells outside the 4
    // x 2 grid or negative, all draw nothing.
    g.DrawImageRegion(&src, 0, 0, Rect(0, 0, 41, 5));
    g.DrawImageRegion(&src, 0, 0, Rect(-1, 0, 5, 5));
    g.DrawImageCell(&src, 0, 0, 0, 2);
    g.DrawImageCell(&src, 0, 0, 4, 0);
    g.DrawImageCell(&src, 0, 0, -1, 0);
    ::testing::Mock::VerifyAndClearExpectations(&dest);

    EXPECT_CALL(dest, BlitImage(&src, 7, 8, Rect(10, 10, 10, 10), _, _));
    // Cells are 40 / 4 = 10 wide and 20 / 2 = 10 high; index 5 counts row by row to column 1 of
    // row 1, so the source is (10, 10, 10, 10).
    g.DrawImageCellByIndex(&src, 7, 8, 5);
}

TEST(GraphicsImages, TranslationTruncatesTowardZero)
{
    MockImage dest(100, 100);
    Image src = Source(4, 4);
    Graphics g(&dest);
    g.SetTranslation(-0.75f, 0.75f);
    // The integer position plus the fractional translation is truncated: 11 - 0.75 = 10.25 gives
    // 10 and 5 + 0.75 = 5.75 gives 5.
    EXPECT_CALL(dest, BlitImage(&src, 10, 5, _, _, _));
    g.DrawImage(&src, 11, 5);
    // The float form keeps the fractions, 2 - 0.75 = 1.25 and 2 + 0.75 = 2.75, and it also
    // receives the clip rectangle.
    EXPECT_CALL(dest, BlitImageAtFloat(&src, 1.25f, 2.75f, Rect(0, 0, 4, 4), Rect(0, 0, 100, 100), _, _));
    g.DrawImageAtFloat(&src, 2, 2, Rect(0, 0, 4, 4));
}

TEST(GraphicsImages, ScaledMirroredAndRotatedReachTheirOperations)
{
    MockImage dest(100, 100);
    Image src = Source(6, 4);
    Graphics g(&dest);
    g.Translate(1, 2);
    g.SetFastScaling(true);
    // Both the plain scaled draw and the mirrored draw with mirroring off reach BlitImageScaled,
    // hence two calls; the rectangle is moved by the translation (1, 2), and the fast scaling flag
    // arrives as the last argument.
    EXPECT_CALL(dest, BlitImageScaled(&src, Rect(11, 12, 30, 40), Rect(0, 0, 6, 4), _, _, _, true)).Times(2);
    g.DrawImageScaled(&src, 10, 10, 30, 40);
    g.DrawImageMirrored(&src, Rect(10, 10, 30, 40), Rect(0, 0, 6, 4), false);
    EXPECT_CALL(dest, BlitImageScaledMirrored(&src, Rect(11, 12, 30, 40), Rect(0, 0, 6, 4), _, _, _, true));
    g.DrawImageMirrored(&src, Rect(10, 10, 30, 40), Rect(0, 0, 6, 4), true);
    // The rotation centre defaults to half the image, 6 / 2 = 3 and 4 / 2 = 2, and the position
    // (5, 5) is moved by the translation to (6, 7).
    EXPECT_CALL(dest, BlitImageRotated(&src, 6.0f, 7.0f, Rect(0, 0, 6, 4), _, _, _, 0.5, 3.0f, 2.0f));
    g.DrawImageRotated(&src, 5, 5, 0.5);
    Rect region(0, 0, 5, 3);
    // With a region the centre is half the region in whole pixels: 5 / 2 = 2 and 3 / 2 = 1.
    EXPECT_CALL(dest, BlitImageRotated(&src, 6.0f, 7.0f, region, _, _, _, 0.5, 2.0f, 1.0f));
    g.DrawImageRotatedInt(&src, 5, 5, 0.5, &region);
}

TEST(GraphicsTransformed, SnappedIdentityCentresOnThePosition)
{
    MockImage dest(100, 100);
    Image src = Source(8, 8);
    Graphics g(&dest);
    Transform2D identity;
    Rect region(0, 0, 4, 4);
    InSequence order;
    // The 4 x 4 region is centred on the position with a half-pixel shift, then truncated: 10 - 2
    // + 0.5 = 8.5 gives 8.
    EXPECT_CALL(dest, BlitImage(&src, 8, 8, _, _, _));
    EXPECT_CALL(dest, BlitImage(&src, 0, 0, Rect(1, 1, 3, 3), _, _));
    g.DrawImageTransformedSnapped(&src, identity, region, 10, 10);
    // -1.5 truncates to -1, not -2: one column and row are cut by the clip.
    g.DrawImageTransformedSnapped(&src, identity, region, 0, 0);
}

TEST(GraphicsTransformed, DispatchByTransformKind)
{
    MockImage dest(100, 100);
    Image src = Source(8, 8);
    Graphics g(&dest);
    Rect region(0, 0, 4, 2);

    Transform2D moved;
    moved.Translate(3, 1);
    // A pure translation draws at a float position: 10 + 3 - 4 / 2 + 0.5 = 11.5 and 10 + 1 - 2 / 2
    // + 0.5 = 10.5, the half pixel coming from the true last argument.
    EXPECT_CALL(dest, BlitImageAtFloat(&src, 11.5f, 10.5f, region, _, _, _));
    g.DrawImageTransformed(&src, moved, region, 10, 10, true);

    Transform2D scaled;
    scaled.Scale(2, 3);
    // A pure scale makes the 4 x 2 region 8 x 6 and centres it on (10, 7), so it starts at (6, 4).
    EXPECT_CALL(dest, BlitImageScaled(&src, Rect(6, 4, 8, 6), region, _, _, _, _));
    g.DrawImageTransformed(&src, scaled, region, 10, 7, true);

    Transform2D turned;
    turned.Rotate(1.0f);
    // A rotation centres the region on its own middle (2, 1): 10 - 2 + 0.5 = 8.5 and 10 - 1 + 0.5
    // = 9.5 with the flag set, and 8 and 9 without it, as the next call shows.
    EXPECT_CALL(dest, BlitImageRotated(&src, 8.5f, 9.5f, region, _, _, _, 1.0, 2.0f, 1.0f));
    g.DrawImageTransformed(&src, turned, region, 10, 10, true);
    EXPECT_CALL(dest, BlitImageRotated(&src, 8.0f, 9.0f, region, _, _, _, 1.0, 2.0f, 1.0f));
    g.DrawImageTransformed(&src, turned, region, 10, 10, false);

    Transform2D mirrored;
    mirrored.Scale(-1, 1);
    // A negative scale fits none of the simpler cases and goes to the general matrix operation
    // with the position unchanged.
    EXPECT_CALL(dest, BlitImageMatrix(&src, 10.0f, 10.0f, _, _, _, _, region, false));
    g.DrawImageTransformed(&src, mirrored, region, 10, 10, false);
}

TEST(GraphicsTransformed, NonFiniteTransformsDrawNothingHarmful)
{
    MemoryImage dest = Filled(8, 8, 0);
    MemoryImage src = Filled(4, 4, Argb(255, 1, 1, 1));
    Graphics g(&dest);
    Transform2D scaled;
    scaled.Scale(NAN, 1e30f);
    g.DrawImageTransformed(&src, scaled, Rect(0, 0, 4, 4), 3, 3, false);
    Transform2D turned;
    turned.Rotate(NAN);
    g.DrawImageTransformed(&src, turned, Rect(0, 0, 4, 4), 3, 3, true);
    g.DrawImageTransformed(&src, turned, Rect(0, 0, 4, 4), 3, 3, false);
    Transform2D identity;
    g.DrawImageTransformed(&src, identity, Rect(0, 0, 4, 4), NAN, 1e38f, false);
    // Not a pixel was drawn, and the guard word after the 64 pixels is untouched.
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(64, 0));
    EXPECT_EQ(dest.GetBits()[64], MemoryImage::kGuardWord);
}

namespace
{

// Every pixel of a w x h picture holds its own coordinates, so each drawn piece can be traced to its source.
MemoryImage Coordinates(int w, int h)
{
    // Red holds x and green holds y, which the lambdas in the tests read back to tell which source
    // texel landed where.
    std::vector<uint32_t> bits;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits.push_back(Argb(255, x, y, 1));
    return FromPixels(w, h, bits);
}

} // namespace

TEST(GraphicsNineGrid, CornersStayAndMiddlesTile)
{
    MemoryImage src = Coordinates(10, 10);
    MemoryImage dest = Filled(20, 13, Argb(255, 0, 0, 0));
    Graphics g(&dest);
    g.DrawNineGrid(Rect(0, 0, 20, 13), &src);
    auto srcX = [&](int x, int y) { return (At(dest, x, y) >> 16) & 0xFF; };
    auto srcY = [&](int x, int y) { return (At(dest, x, y) >> 8) & 0xFF; };
    // Corners 3 wide, middle strip 4 wide tiled across 14 pixels: 3 4 5 6 3 4 5 6 ...
    std::vector<uint32_t> top;
    for (int x = 0; x < 20; ++x)
        top.push_back(srcX(x, 0));
    // The 10-pixel source splits 3 + 4 + 3; the 20-pixel width leaves 14 between the corners,
    // three whole middle tiles and two columns of a fourth.
    EXPECT_EQ(top, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 3, 4, 5, 6, 3, 4, 5, 6, 3, 4, 7, 8, 9}));
    std::vector<uint32_t> left;
    for (int y = 0; y < 13; ++y)
        left.push_back(srcY(0, y));
    // Vertically 13 pixels leave 7 between the corners: one whole tile 3 to 6 and a cut one 3 to
    // 5.
    EXPECT_EQ(left, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 3, 4, 5, 7, 8, 9}));
    // The pixel (10, 6) lies 7 and 3 pixels into the middle area; 7 mod 4 = 3 and 3 mod 4 = 3, so
    // both read source 3 + 3 = 6.
    EXPECT_EQ(srcX(10, 6), 6u);
    EXPECT_EQ(srcY(10, 6), 6u);
    // The guard word after the 20 x 13 pixels is untouched.
    EXPECT_EQ(dest.GetBits()[20 * 13], MemoryImage::kGuardWord);
}

TEST(GraphicsNineGrid, EmptyRegionAndHugeBoxes)
{
    MemoryImage src = Coordinates(10, 10);
    MemoryImage dest = Filled(20, 20, Argb(255, 0, 0, 0));
    Graphics g(&dest);
    g.DrawNineGridRegion(Rect(0, 0, 0, 5), Rect(0, 0, 20, 20), &src);
    g.DrawNineGridRegion(Rect(0, 0, 5, 0), Rect(0, 0, 20, 20), &src);
    // A source region of zero width or zero height draws nothing.
    EXPECT_EQ(Pixels(dest), std::vector<uint32_t>(400, Argb(255, 0, 0, 0)));
    // A box far larger than the clip only tiles where the clip is.
    g.DrawNineGridRegion(Rect(0, 0, 3, 3), Rect(-1000000000, -1000000000, 2000000000, 2000000000), &src);
    // A 3 x 3 region splits into 1-pixel corners around one middle texel (1, 1), which is what
    // tiles wherever the clip lies inside the box.
    EXPECT_EQ(At(dest, 7, 7), Argb(255, 1, 1, 1));
}

TEST(GraphicsNineGrid, BoxesAtTheEndsOfIntRange)
{
    // Positions, sizes and tile offsets of such boxes leave int; what is visible is still exact.
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    MemoryImage src = Coordinates(30, 30);
    const uint32_t black = Argb(255, 0, 0, 0);
    struct Case {
        Rect box;
        uint32_t at3, at12; // pixels (3, 3) and (12, 12)
    };
    // The source region is 30 x 30, so corners are 10 wide. Box at 0: pixel 3 is corner texel 3
    // and pixel 12 is 2 into the middle, texel 12. Box at -5 shifts each by 5, to 8 and 17. kMin +
    // kMax ends at -1, kMax - 5 starts past the image and a negative width draws nothing, so those
    // stay black. The last box ends at 6, so its far corner covers -4 to 5 and pixel 3 reads texel
    // 20 + 7 = 27.
    const Case cases[] = {
        {Rect(0, 0, kMax, kMax), Argb(255, 3, 3, 1), Argb(255, 12, 12, 1)},
        {Rect(-5, -5, kMax, kMax), Argb(255, 8, 8, 1), Argb(255, 17, 17, 1)},
        {Rect(kMin, kMin, kMax, kMax), black, black},
        {Rect(kMax - 5, kMax - 5, kMax, kMax), black, black},
        {Rect(kMin, 0, kMin, 20), black, black},
        {Rect(kMin + 7, kMin + 7, kMax, kMax), Argb(255, 27, 27, 1), black}, // ends at 6: the far corner shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.mX) + " " + std::to_string(c.box.mWidth));
        MemoryImage dest = Filled(20, 20, black);
        Graphics g(&dest);
        g.DrawNineGridRegion(Rect(0, 0, 30, 30), c.box, &src);
        EXPECT_EQ(At(dest, 3, 3), c.at3);
        EXPECT_EQ(At(dest, 12, 12), c.at12);
        // The second draw under a large translation has no checked result; it only has to
        // complete.
        g.Translate(-1000, 1000);
        g.DrawNineGridRegion(Rect(0, 0, 30, 30), c.box, &src);
    }
    // The drawing fuzz target starts from such boxes (its sources are smaller).
    using graphicstest::DrawingSeed;
    // Each case is recorded as one nine-grid command, and the whole set is saved under one name.
    DrawingSeed seed(20, 12, 0, Rect(0, 0, 20, 20));
    for (const Case& c : cases)
        seed.Command(DrawingSeed::NineGrid, 0, 0xFFFFFFFF, Rect(0, 0, 12, 12), {-5, -5, c.box.mWidth, c.box.mHeight});
    seed.Save("nine-grid-int-ends");
}

TEST(GraphicsText, ColourCodes)
{
    struct Case {
        std::string text;
        bool codes;
        std::string drawn;
        int width;
    } cases[] = {
        {"ab^FF00001cd", true, "ab|cd", 40},
        {"ab^FF00001cd", false, "ab^FF00001cd", 120},
        {"ab^^cdefgh", true, "ab^cdefgh", 90},
        // The room test comes first: a "^" with fewer than eight characters left ends the text, "^^" too.
        {"ab^^c", true, "ab", 20},
        {"x^^", true, "x", 10},
        {"ab^FF0000", true, "ab", 20},
        {"^FFFFFF1%i", true, "|%i", 20},
    };
    // In these cases each drawn character is 10 pixels wide and the font's Texts joins the drawn
    // pieces with '|'; a code is "^", six hex digits and one more character, eight in all.
    for (const Case& c : cases) {
        MockImage dest(100, 100);
        FixedFont font;
        Graphics g(&dest);
        g.SetFont(&font);
        g.SetWriteColoredString(c.codes);
        // The return value is the drawn width, e.g. 40 for the four characters of "ab|cd".
        EXPECT_EQ(g.DrawTextJustified(c.text, 0, 0, 0, Graphics::JUSTIFY_LEFT), c.width) << c.text;
        EXPECT_EQ(font.Texts(), c.drawn) << c.text;
    }
}

TEST(GraphicsText, CodeChangesColourKeepingAlpha)
{
    MockImage dest(100, 100);
    FixedFont font;
    Graphics g(&dest);
    g.SetFont(&font);
    g.SetColor(Color(1, 2, 3, 77));
    // The code is accepted in mixed case and with "zz" in its last pair, still giving red; it
    // replaces red, green and blue but keeps alpha 77, and the second piece starts after two
    // 10-pixel characters at 5 + 20 = 25.
    g.DrawTextJustified("ab^fF00zz1cd", 5, 9, 0, Graphics::JUSTIFY_LEFT);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[0].color, Color(1, 2, 3, 77));
    EXPECT_EQ(font.drawn[1].color, Color(255, 0, 0, 77));
    EXPECT_EQ(font.drawn[1].x, 25);
    EXPECT_EQ(font.drawn[1].y, 9);
    // The code's colour stays set on the context after the call.
    EXPECT_EQ(g.GetColor(), Color(255, 0, 0, 77));

    FixedFont white;
    g.SetFont(&white);
    g.SetColor(Color(0, 0, 0, 0));
    g.DrawString("w", 0, 0);
    ASSERT_EQ(white.drawn.size(), 1u);
    // With colour (0, 0, 0, 0) the font records the draw as white.
    EXPECT_TRUE(white.drawn[0].white);
}

TEST(GraphicsText, Justification)
{
    MockImage dest(100, 100);
    FixedFont font;
    Graphics g(&dest);
    g.SetFont(&font);
    g.DrawTextJustified("abc", 10, 0, 45, Graphics::JUSTIFY_CENTER);
    g.DrawTextJustified("abc", 10, 0, 45, Graphics::JUSTIFY_RIGHT);
    g.DrawTextJustified("abc", 10, 0, 25, Graphics::JUSTIFY_CENTER);
    g.DrawTextJustified("abcdef", 0, 0, 0, Graphics::JUSTIFY_LEFT, true, 2, 3);
    ASSERT_EQ(font.drawn.size(), 4u);
    // 45 less the text's 30 leaves 15; centring adds 15 / 2 = 7 to reach 17, right alignment adds
    // all 15 to reach 25.
    EXPECT_EQ(font.drawn[0].x, 17);
    EXPECT_EQ(font.drawn[1].x, 25);
    // In a 25-wide box the spare room is -5, and -5 / 2 = -2 gives 10 - 2 = 8.
    EXPECT_EQ(font.drawn[2].x, 8);
    // The trailing arguments select three characters from offset 2.
    EXPECT_EQ(font.drawn[3].text, "cde");
}

TEST(GraphicsText, Wrapping)
{
    struct Case {
        std::string text;
        int width;
        std::string lines;
    } cases[] = {
        {"aaa bbb", 50, "aaa|bbb"}, {"abcdefg", 25, "ab|cd|ef|g"}, {"abc", 5, "a|b|c"},
        {"a\n  b", 100, "a|  b"},   {"aa   bb", 30, "aa |bb"},     {"^FF00001aa bb", 30, "^FF00001aa|bb"},
    };
    // "aaa bbb" breaks at the space; "abcdefg" has no space and breaks inside the word two
    // characters at a time; a width under one character still puts one per line; a newline keeps
    // the next line's leading spaces; of three spaces one stays on the line; the colour code takes
    // no width.
    for (const Case& c : cases) {
        MockImage dest(100, 100);
        FixedFont font;
        Graphics g(&dest);
        g.SetFont(&font);
        int widest = -1;
        int lines = 1 + static_cast<int>(std::count(c.lines.begin(), c.lines.end(), '|'));
        int height = g.DrawTextWrapped(Rect(0, 0, c.width, 100), c.text, -1, Graphics::JUSTIFY_LEFT, &widest);
        // A colour code splits its line into the (empty) piece before it and the rest.
        EXPECT_EQ(font.Texts(), c.text[0] == '^' ? "|aa|bb" : c.lines) << c.text;
        EXPECT_EQ(height, 12 - 2 + (lines - 1) * 18 + 4) << c.text;
        EXPECT_GT(widest, 0);
    }
}

TEST(GraphicsText, WrappingRestoresColourAndPlacesBaselines)
{
    MockImage dest(100, 100);
    FixedFont font;
    Graphics g(&dest);
    g.SetFont(&font);
    g.SetColor(Color(1, 2, 3));
    // Line spacing is 5 here instead of the default taken with -1.
    g.DrawTextWrapped(Rect(7, 20, 30, 0), "^00FF001ab cd", 5, Graphics::JUSTIFY_RIGHT, nullptr);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3));
    ASSERT_EQ(font.drawn.size(), 3u);
    // The first baseline is 20 + 10 = 30, and right justification places the 20-pixel "ab" at 7 +
    // 30 - 20 = 17.
    EXPECT_EQ(font.drawn[1].y, 30);
    EXPECT_EQ(font.drawn[1].x, 7 + 10);
    // The second line is 5 lower and still green, though the context colour is restored once the
    // call returns.
    EXPECT_EQ(font.drawn[2].y, 35);
    EXPECT_EQ(font.drawn[2].color, Color(0, 255, 0));
}

TEST(GraphicsText, MeasuringNeedsNoImage)
{
    FixedFont font;
    Graphics g(nullptr);
    g.SetFont(&font);
    int widest = 0;
    // At width 35 the text wraps into "aaa", "bbb" and "cc": three lines give 10 + 2 * 18 + 4 =
    // 50, the widest being 30.
    EXPECT_EQ(g.MeasureWrappedHeight(35, "aaa bbb cc", -1, &widest), 10 + 2 * 18 + 4);
    EXPECT_EQ(widest, 30);
    // With no image the draws go to the empty image and simply return.
    g.DrawString("nothing", 0, 0);
    g.FillRect(0, 0, 10, 10);
    Graphics noFont(nullptr);
    // Without a font both text calls return 0.
    EXPECT_EQ(noFont.DrawTextWrapped(Rect(0, 0, 10, 10), "abc"), 0);
    EXPECT_EQ(noFont.DrawTextJustified("abc", 0, 0, 10, 0), 0);
}
