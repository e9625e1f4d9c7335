// The draw-layer registry and the image sector's fan.
#include <gtest/gtest.h>

#include <cmath>

#include "ShellTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "shell/CImageSector.h"
#include "shell/CLayerObject.h"

namespace
{

// Named::Draw appends through this pointer, so Named objects may be drawn only after the
// LayerRegistry fixture's SetUp has pointed it at mDrawn.
std::vector<std::string>* gDrawn = nullptr;

// A layer object whose Draw records its name. The defaulted copy constructor registers the copy as
// an entry of its own.
class Named : public tilvan::CLayerObject
{
public:
    Named(std::string name, int layer, bool visible = true) : CLayerObject(visible, layer), mName(std::move(name)) {}
    Named(const Named& other) = default;
    void Draw(Olvarn::Graphics&) override { gDrawn->push_back(mName); }
    std::string mName;
};

class LayerRegistry : public testing::Test
{
protected:
    // The registry is a process-wide singleton. Clearing it drops entries left over from earlier
    // tests before each test registers its own.
    void SetUp() override
    {
        tilvan::CLayerRegistry::Instance().Clear();
        gDrawn = &mDrawn;
    }
    // Returns the names in the order the registry drew them.
    std::vector<std::string> DrawAll()
    {
        mDrawn.clear();
        Olvarn::Graphics g(&mCanvas);
        tilvan::CLayerRegistry::Instance().DrawAll(g);
        return mDrawn;
    }
    shelltest::RecordingImage mCanvas;
    std::vector<std::string> mDrawn;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(LayerRegistry, LowerLayersFirstAndRegistrationOrderWithinALayer)
{
    // Layers draw in ascending order (1, 3, 5), and the two layer-5 objects draw in the order they
    // were constructed.
    Named a("5a", 5), b("1", 1), c("5b", 5), d("3", 3);
    EXPECT_EQ(DrawAll(), (Names{"1", "3", "5a", "5b"}));
}

TEST_F(LayerRegistry, InvisibleObjectsKeepTheirPlaceAndAreSkipped)
{
    Named a("a", 1), b("b", 2, false), c("c", 3);
    EXPECT_EQ(DrawAll(), (Names{"a", "c"}));
    // Making b visible again puts it back between a and c, in the place it held while hidden.
    b.visible = true;
    EXPECT_EQ(DrawAll(), (Names{"a", "b", "c"}));
}

TEST_F(LayerRegistry, ChangingTheLayerMovesTheObjectBehindItsEquals)
{
    Named a("a", 2), b("b", 2), c("c", 2);
    // SetLayer moves an object behind the others of its layer even when the layer does not change,
    // so a goes from first to last. c then moves to layer 0 and draws first.
    a.SetLayer(2);
    EXPECT_EQ(DrawAll(), (Names{"b", "c", "a"}));
    c.SetLayer(0);
    EXPECT_EQ(DrawAll(), (Names{"c", "b", "a"}));
}

TEST_F(LayerRegistry, CopiesDrawAsTheirOwnEntriesAndDestroyedObjectsLeave)
{
    Named a("a", 1);
    {
        // The copy adds its own entry while it lives; its destructor removes only that entry.
        Named copy(a);
        EXPECT_EQ(DrawAll(), (Names{"a", "a"}));
    }
    EXPECT_EQ(DrawAll(), (Names{"a"}));
}

TEST_F(LayerRegistry, AfterClearNothingDrawsAndDestroyingAClearedObjectIsHarmless)
{
    // The object registered before Clear is destroyed after it; this must not disturb the
    // registry, and later objects still register normally.
    auto early = std::make_unique<Named>("early", 1);
    tilvan::CLayerRegistry::Instance().Clear();
    EXPECT_TRUE(DrawAll().empty());
    early.reset();
    Named late("late", 1);
    EXPECT_EQ(DrawAll(), (Names{"late"}));
}

TEST(LayerImage, DrawsItsImageAtItsTruncatedPosition)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    resources.AddImage("IMAGE_ROCK", 40, 30);
    // The position is truncated toward zero: 10.9 gives 10 and -3.7 gives -3. Clipping then moves
    // the destination to y 0 and starts the source at row 3.
    tilvan::CLayerImage rock("IMAGE_ROCK", Olvarn::OlvarnVector2(10.9f, -3.7f), 4);
    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    rock.Draw(g);
    ASSERT_EQ(canvas.mBlits.size(), 1u);
    EXPECT_EQ(canvas.mBlits[0].dest.mX, 10);
    // At y -3 the top three rows fall off the canvas.
    EXPECT_EQ(canvas.mBlits[0].dest.mY, 0);
    EXPECT_EQ(canvas.mBlits[0].source.mY, 3);
}

// A scene drawn over black and over another colour: where the first object hides the whole screen
// the fill under it cannot be seen, and the registry must say so only then.
TEST(LayerImage, CoversTheScreenOnlyWhereWhatLayUnderneathCannotShow)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    constexpr int kWidth = 16, kHeight = 12;
    Olvarn::DDImage* backdrop = resources.AddImage("IMAGE_BACKDROP", kWidth, kHeight);
    // Every pixel is fully opaque, with a colour that differs by index so that any change in the
    // drawn result shows.
    std::vector<uint32_t> pixels(size_t(kWidth * kHeight));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 0x010305u);
    struct Case {
        const char* what;
        std::function<void(tilvan::CLayerImage&, std::vector<uint32_t>&, Olvarn::Graphics&)> change;
        bool covers;
    } cases[] = {
        {"opaque and the size of the screen", nullptr, true},
        {"smooth animation asked of a still picture",
         [](auto& l, auto&, auto&) { l.image.AddFlags(tilvan::CImage::SMOOTH_ANIMATION); }, true},
        {"one column short", [](auto& l, auto&, auto&) { l.SetPosition(1, 0); }, false},
        {"one row short", [](auto& l, auto&, auto&) { l.SetPosition(0, -1); }, false},
        {"a clear pixel", [](auto&, auto& p, auto&) { p[17] = 0; }, false},
        {"a half-seen pixel", [](auto&, auto& p, auto&) { p[40] = 0x80FFFFFFu; }, false},
        {"faded", [](auto& l, auto&, auto&) { l.image.SetAlpha(200); }, false},
        {"drawn tinted",
         [](auto&, auto&, auto& g) {
             g.SetModulateImages(true);
             g.SetColor(Olvarn::Color(255, 255, 255, 128));
         },
         false},
        {"onto a see-through canvas",
         [](auto&, auto&, auto& g) { static_cast<Olvarn::MemoryImage*>(g.GetDestImage())->SetAlphaFlags(false, true); },
         false},
        {"drawn additively", [](auto&, auto&, auto& g) { g.SetDrawMode(Olvarn::Graphics::DRAWMODE_ADDITIVE); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the registry so that only this case's scenery is registered.
        tilvan::CLayerRegistry::Instance().Clear();
        tilvan::CLayerImage scenery("IMAGE_BACKDROP", Olvarn::OlvarnVector2(0, 0), 0);
        // A screen keeps no alpha of its own.
        Olvarn::MemoryImage canvas;
        canvas.Create(kWidth, kHeight);
        canvas.SetAlphaFlags(false, false);
        Olvarn::Graphics g(&canvas);
        std::vector<uint32_t> picture = pixels;
        // The change runs before the bits are committed, so edits to the pixel copy reach the
        // backdrop. Changes to g are in place before the coverage question is asked.
        if (c.change)
            c.change(scenery, picture, g);
        backdrop->SetBits(picture.data(), kWidth, kHeight);
        backdrop->CommitBits();
        // The answer depends on the graphics state as well as the picture: tint, draw mode and
        // destination alpha all count.
        EXPECT_EQ(tilvan::CLayerRegistry::Instance().FirstCoversOpaquely(g, 0, 0, kWidth, kHeight), c.covers);
        auto drawnOver = [&](Olvarn::Color under) {
            // The saver restores g after each draw, so both fills are drawn under the same state.
            // The fill goes to the canvas directly, bypassing g's mode and colour.
            Olvarn::GraphicsStateSaver saver(g);
            canvas.FillRect(Olvarn::Rect(0, 0, kWidth, kHeight), under, Olvarn::Graphics::DRAWMODE_NORMAL);
            tilvan::CLayerRegistry::Instance().DrawAll(g);
            const uint32_t* bits = canvas.GetBits();
            return std::vector<uint32_t>(bits, bits + kWidth * kHeight);
        };
        // Drawing over two different fills gives identical pixels exactly when nothing of the fill
        // shows. This checks the registry's answer against what was really drawn.
        EXPECT_EQ(drawnOver(Olvarn::Color(0, 0, 0)) == drawnOver(Olvarn::Color(200, 40, 90)), c.covers);
    }
    // Leaves the singleton empty for later tests.
    tilvan::CLayerRegistry::Instance().Clear();
}

TEST(LayerImage, OnlyTheFirstVisibleObjectCanCoverTheScreen)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    Olvarn::DDImage* backdrop = resources.AddImage("IMAGE_BACKDROP", 8, 6);
    std::vector<uint32_t> opaque(48, 0xFF336699u);
    backdrop->SetBits(opaque.data(), 8, 6);
    backdrop->CommitBits();
    Olvarn::MemoryImage canvas;
    canvas.Create(8, 6);
    canvas.SetAlphaFlags(false, false);
    Olvarn::Graphics g(&canvas);
    tilvan::CLayerRegistry& registry = tilvan::CLayerRegistry::Instance();
    registry.Clear();
    // With nothing registered, nothing covers.
    EXPECT_FALSE(registry.FirstCoversOpaquely(g, 0, 0, 8, 6)) << "an empty scene";
    {
        Named front("front", 5);
        tilvan::CLayerImage scenery("IMAGE_BACKDROP", Olvarn::OlvarnVector2(0, 0), 1);
        // behind is on layer 0 and so draws before the picture on layer 1. Once it is hidden, the
        // picture is the first visible object. front draws later, on layer 5, and has no effect.
        Named behind("behind", 0);
        EXPECT_FALSE(registry.FirstCoversOpaquely(g, 0, 0, 8, 6)) << "something is drawn before the picture";
        behind.visible = false;
        EXPECT_TRUE(registry.FirstCoversOpaquely(g, 0, 0, 8, 6));
        EXPECT_FALSE(registry.FirstCoversOpaquely(g, 0, 0, 9, 6)) << "a screen wider than the picture";
    }
    registry.Clear();
}

// The centre is (100, 50) and the 40 x 20 picture gives radii 20 and 10. angleOf maps a point back
// to the unit circle with 0 degrees up and angles running clockwise. The -0.01 cutoff wraps only
// clearly negative angles to 0..360.
TEST(ImageSector, OneTriangleForEveryStarted45Degrees)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    Olvarn::DDImage* image = resources.AddImage("IMAGE_DIAL", 40, 20);
    tilvan::CImageSector sector(image, Olvarn::OlvarnVector2(100, 50));
    // Angle of each triangle's outer edges, in degrees.
    auto angleOf = [](const Olvarn::TriVertex& v) {
        double a = std::atan2((v.x - 100) / 20.0, -(v.y - 50) / 10.0) * 180.0 / 3.1415;
        return std::lround(a < -0.01 ? a + 360 : a);
    };
    struct Case {
        int from, to;
        std::vector<std::pair<long, long>> edges;
    };
    // Each started 45 degrees adds a triangle, so 0..100 ends with a 90..100 triangle. Reversed
    // angles are treated as ascending. Equal angles give one empty triangle, and spans over 360
    // stop at a full circle.
    const std::vector<Case> cases = {
        {0, 360, {{0, 45}, {45, 90}, {90, 135}, {135, 180}, {180, 225}, {225, 270}, {270, 315}, {315, 360}}},
        {0, 90, {{0, 45}, {45, 90}}},
        {90, 0, {{0, 45}, {45, 90}}},
        {0, 100, {{0, 45}, {45, 90}, {90, 100}}},
        {30, 30, {{30, 30}}},
        {0, 500, {{0, 45}, {45, 90}, {90, 135}, {135, 180}, {180, 225}, {225, 270}, {270, 315}, {315, 360}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        sector.SetAngles(c.from, c.to);
        ASSERT_EQ(sector.TriangleCount(), int(c.edges.size()));
        for (int i = 0; i < sector.TriangleCount(); ++i) {
            const Olvarn::TriVertex* t = sector.Triangle(i);
            // Vertex 0 of every triangle is the centre, sampled at the middle of the texture.
            EXPECT_FLOAT_EQ(t[0].x, 100);
            EXPECT_FLOAT_EQ(t[0].u, 0.5f);
            long a1 = angleOf(t[1]), a2 = angleOf(t[2]);
            // A 360-degree edge comes back from atan2 as 0, so it is mapped back before comparing.
            if (c.edges[size_t(i)].second == 360 && a2 == 0)
                a2 = 360;
            EXPECT_EQ(a1, c.edges[size_t(i)].first);
            EXPECT_EQ(a2, c.edges[size_t(i)].second);
        }
    }
}

TEST(ImageSector, PointsLieOnTheEllipseOfTheCellWithMatchingTextureCoordinates)
{
    shelltest::TestApp app;
    shelltest::TestResources resources;
    Olvarn::DDImage* image = resources.AddImage("IMAGE_DIAL", 40, 20);
    // With the centre at the origin, 90 degrees lies at (20, 0) on the right texture edge and 180
    // degrees at (0, 10) on the bottom edge. 90..180 spans two triangles.
    tilvan::CImageSector sector(image, Olvarn::OlvarnVector2(0, 0));
    sector.SetAngles(90, 180);
    const Olvarn::TriVertex* first = sector.Triangle(0);
    const Olvarn::TriVertex* last = sector.Triangle(1);
    EXPECT_NEAR(first[1].x, 20, 1e-3); // 90 degrees: right
    EXPECT_NEAR(first[1].y, 0, 1e-3);
    EXPECT_NEAR(first[1].u, 1.0, 1e-4);
    EXPECT_NEAR(last[2].x, 0, 1e-2); // 180 degrees: down
    EXPECT_NEAR(last[2].y, 10, 1e-3);
    EXPECT_NEAR(last[2].v, 1.0, 1e-4);

    shelltest::RecordingImage canvas;
    Olvarn::Graphics g(&canvas);
    // The whole fan reaches the canvas as a single recorded draw.
    sector.Draw(g);
    ASSERT_EQ(canvas.mBlits.size(), 1u);
    EXPECT_EQ(canvas.mBlits[0].dest.mWidth, 2); // triangles drawn
}
