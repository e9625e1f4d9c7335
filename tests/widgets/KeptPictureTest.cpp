// The widget manager's kept picture on display images: every frame drawn over it equals a whole redraw
// without it, at either screen depth, across a change of the screen's format, and when no picture can
// be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WidgetTestSupport.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/display/DisplayFake.h"
#include "platform/display/Surface.h"
#include "widgets/Dialog.h"
#include "widgets/KeptPicture.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;

namespace
{

constexpr int kWidth = 96, kHeight = 64;

// A rectangle of colour with a spot whose place and colour follow its state, opaque or not.
class Panel : public Widget
{
public:
    Panel(int x, int y, int width, int height, int seed, bool opaque) : mSeed(seed), mOpaque(opaque)
    {
        Resize(x, y, width, height);
        mIsTranslucent = !opaque;
    }
    void Draw(Graphics& g) override
    {
        g.SetColor(Color(40 * mSeed % 256, 90 + mSeed * 13 % 100, 200 - mSeed * 7 % 90, mOpaque ? 255 : 130));
        g.FillRect(0, 0, mWidth, mHeight);
        g.SetColor(Color(250, 30 * mState % 256, 60, 180));
        g.FillRect(2 + 5 * mState % (mWidth - 6), 3, 5, 4);
    }
    void Step()
    {
        ++mState;
        Invalidate();
    }

private:
    int mSeed;
    bool mOpaque;
    int mState = 0;
};

// Translucent squares that move each update and may be drawn anywhere: over a kept picture it asks
// only to be drawn; without one the whole screen is drawn again, as the menu's snow has it.
class Flakes : public Widget
{
public:
    explicit Flakes(int seed = 0) : mSeed(seed)
    {
        Resize(0, 0, 1, 1);
        mClipToBounds = false;
        mAcceptsMouse = false;
    }
    void Update() override
    {
        ++mStep;
        if (mManager->KeepsPictureBelow(this) || mManager->DrawsOverKeptPicture(this))
            Invalidate();
        else
            mManager->InvalidateTree();
    }
    void Draw(Graphics& g) override
    {
        for (int i = 0; i < 6; ++i) {
            g.SetColor(Color(255, 255 - 40 * mSeed, 255 - 30 * i, 160));
            g.FillRect(Square(i));
        }
        if (mPicture) {
            // Smoothly: its filter is laid out over the part of the picture a clip leaves.
            const bool fast = g.GetFastScaling();
            g.SetFastScaling(false);
            g.DrawImageRegionScaled(mPicture, Stretched(), Rect(0, 0, mPicture->mWidth, mPicture->mHeight));
            g.SetFastScaling(fast);
        }
    }
    bool AddPaintReach(std::vector<Rect>& areas) const override
    {
        for (int i = 0; i < 6; ++i)
            areas.push_back(Square(i));
        if (mPicture)
            areas.push_back(Stretched());
        return mSeed != 0;
    }
    // A small picture stretched by an odd factor: cut by a clip, a stretch may show other pixels.
    void SetPicture(MemoryImage* picture) { mPicture = picture; }

private:
    Rect Square(int i) const
    {
        return Rect((i * 17 + mSeed * 29 + mStep * 3) % kWidth - 2, (i * 11 + mStep * (2 + mSeed)) % kHeight - 2, 5, 4);
    }
    Rect Stretched() const { return Rect(4 + 3 * mStep % 20, 12 + mStep % 5, 37, 23); }
    int mSeed;
    int mStep = 0;
    MemoryImage* mPicture = nullptr;
};

// A box framed by a nine-grid picture whose rim and corners are clear and whose middle is opaque, as a
// game's dialog: what changes under its middle cannot show.
std::unique_ptr<DDImage> FramePicture(DDInterface& device)
{
    auto picture = std::make_unique<DDImage>(&device);
    picture->SetBits(widgettest::FrameTexels().data(), widgettest::kFrameSide, widgettest::kFrameSide);
    return picture;
}

class FramedBox : public Dialog
{
public:
    FramedBox(Image* frame) : Dialog(frame, nullptr, 5, false, "", "", "", BUTTONS_NONE)
    {
        SetTitleFont(&mFont);
        SetBodyFont(&mFont);
        Resize(30, 12, 44, 34);
    }
    void Draw(Graphics& g) override
    {
        Dialog::Draw(g);
        g.SetColor(Color(250, 40 * mState % 256, 60, 150));
        g.FillRect(6 + 3 * mState % 30, 8, 6, 5);
    }
    void Step()
    {
        ++mState;
        Invalidate();
    }

private:
    widgettest::FixedFont mFont;
    int mState = 0;
};

struct Device {
    explicit Device(const SurfaceFormat& format)
    {
        auto display = std::make_unique<DisplayFake>(format);
        fake = display.get();
        dd = std::make_unique<DDInterface>(nullptr, DisplayOptions(), std::move(display));
        dd->mOptions.mWidth = kWidth;
        dd->mOptions.mHeight = kHeight;
        started = dd->Init(nullptr, true) == DDInterface::RESULT_OK;
    }
    DisplayFake* fake = nullptr;
    std::unique_ptr<DDInterface> dd;
    bool started = false;
};

std::vector<uint32_t> ScreenPixels(DDImage& screen)
{
    std::vector<uint32_t> out;
    SurfaceLock lock;
    Surface* surface = screen.GetSurface();
    if (!surface || DisplayFailed(surface->Lock(lock)))
        return out;
    for (int y = 0; y < lock.mHeight; ++y) {
        const uint8_t* row = lock.mBits + y * lock.mPitch;
        for (int x = 0; x < lock.mWidth; ++x)
            out.push_back(lock.mFormat.mBitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                           : reinterpret_cast<const uint32_t*>(row)[x]);
    }
    surface->Unlock();
    return out;
}

enum class Mode { Whole, Kept, KeptRefused };

struct Shown {
    std::vector<std::vector<uint32_t>> frames;
    int keptFrames = 0;
};

// Thirty frames of a back, a translucent panel and an opaque one below the flakes, and a translucent
// box above them for a while; the screen moves from the first device to the second at frame 20, and
// the translucent panel goes over the flakes and back.
Shown Frames(Mode mode, const SurfaceFormat& first, const SurfaceFormat& second)
{
    Device devices[2] = {Device(first), Device(second)};
    EXPECT_TRUE(devices[0].started && devices[1].started);
    if (mode == Mode::KeptRefused)
        for (Device& device : devices)
            device.fake->mCreateHook = [](const SurfaceDesc& desc) {
                return (desc.mCaps & SurfaceCaps::OffscreenPlain) ? DisplayError::OutOfVideoMemory : DisplayError::Ok;
            };
    Panel back(0, 0, kWidth, kHeight, 1, true), glass(20, 10, 40, 30, 2, false), tile(50, 30, 30, 20, 3, true);
    Panel box(10, 20, 50, 30, 4, false);
    Flakes flakes, sparks(1);
    MemoryImage picture;
    picture.Create(5, 4);
    for (int i = 0; i < 20; ++i)
        picture.GetBits()[i] = (uint32_t(40 + 10 * i) << 24) | uint32_t(0x10305 * (i * 37 % 50));
    picture.mHasAlpha = true;
    picture.BitsChanged();
    sparks.SetPicture(&picture);
    std::unique_ptr<DDImage> frames[2] = {FramePicture(*devices[0].dd), FramePicture(*devices[1].dd)};
    FramedBox framed(frames[0].get());
    WidgetManager manager(nullptr);
    manager.mScreenImage = devices[0].dd->GetScreenImage();
    manager.SetScreenSize(kWidth, kHeight);
    for (Widget* widget : {static_cast<Widget*>(&back), static_cast<Widget*>(&glass), static_cast<Widget*>(&tile),
                           static_cast<Widget*>(&flakes)})
        manager.AddWidget(widget);
    if (mode != Mode::Whole)
        manager.KeepPictureBelow(&flakes);
    // The framed box over the flakes hides their moves and the tile's steps under its middle, but not
    // the sparks above it (nor, once below it, their stretched picture across its edges), its own
    // changes, or what shows when it moves, goes or sinks below a modal box.
    const std::vector<std::pair<int, std::function<void()>>> script = {
        {2, [&] { manager.AddWidget(&framed); }},
        {3, [&] { manager.AddWidget(&sparks); }},
        {4, [&] { glass.Step(); }},
        {6, [&] { tile.Step(); }},
        {7, [&] { framed.Step(); }},
        {8,
         [&] {
             manager.AddWidget(&box);
             manager.AddBaseModal(&box);
         }},
        {11, [&] { box.Step(); }},
        {12, [&] { box.Resize(30, 25, 50, 30); }},
        {14,
         [&] {
             manager.RemoveBaseModal(&box);
             manager.RemoveWidget(&box);
         }},
        {16, [&] { tile.Step(); }},
        {17, [&] { back.InvalidateRect(Rect(60, 5, 20, 10)); }},
        {18, [&] { tile.SetVisible(false); }},
        {19, [&] { framed.Resize(20, 20, 50, 36); }},
        {20,
         [&] {
             manager.mScreenImage = devices[1].dd->GetScreenImage();
             framed.mFrameImage = frames[1].get();
             manager.InvalidateTree();
         }},
        {22, [&] { framed.Step(); }},
        {23, [&] { tile.SetVisible(true); }},
        {24, [&] { manager.MoveBehind(&sparks, &framed); }},
        {25, [&] { glass.Step(); }},
        {26, [&] { manager.BringToFront(&glass); }},
        {27, [&] { manager.RemoveWidget(&framed); }},
        {28, [&] { manager.MoveBehind(&glass, &flakes); }},
    };
    Shown shown;
    for (int frame = 1; frame <= 30; ++frame) {
        manager.UpdateWidgets();
        for (const auto& step : script)
            if (step.first == frame)
                step.second();
        shown.keptFrames += manager.KeepsPictureBelow(&flakes) ? 1 : 0;
        manager.DrawWidgets();
        shown.frames.push_back(ScreenPixels(*static_cast<DDImage*>(manager.mScreenImage)));
    }
    manager.RemoveAllChildren();
    return shown;
}

} // namespace

TEST(KeptPicture, EveryFrameOverItEqualsAWholeRedrawAtEitherDepthAndAcrossAFormatChange)
{
    struct Case {
        const char* what;
        SurfaceFormat first, second;
    } cases[] = {
        {"32 bits, then 16", SurfaceFormat::Xrgb8888(), SurfaceFormat::Rgb565()},
        {"16 bits, then 32", SurfaceFormat::Rgb565(), SurfaceFormat::Xrgb8888()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shown whole = Frames(Mode::Whole, c.first, c.second);
        const Shown kept = Frames(Mode::Kept, c.first, c.second);
        EXPECT_EQ(kept.keptFrames, 30);
        ASSERT_EQ(whole.frames.size(), kept.frames.size());
        for (size_t i = 0; i < whole.frames.size(); ++i)
            EXPECT_EQ(whole.frames[i], kept.frames[i]) << "frame " << i + 1;
    }
}

TEST(KeptPicture, WhenNoPictureCanBeMadeTheFramesAreDrawnWithoutOne)
{
    const Shown whole = Frames(Mode::Whole, SurfaceFormat::Xrgb8888(), SurfaceFormat::Rgb565());
    const Shown refused = Frames(Mode::KeptRefused, SurfaceFormat::Xrgb8888(), SurfaceFormat::Rgb565());
    // The first frame's widgets counted on a picture; the refusal is told before the second.
    EXPECT_EQ(refused.keptFrames, 1);
    ASSERT_EQ(whole.frames.size(), refused.frames.size());
    for (size_t i = 0; i < whole.frames.size(); ++i)
        EXPECT_EQ(whole.frames[i], refused.frames[i]) << "frame " << i + 1;
}

// Pixels put aside are put back inside an area only, as often as asked, on a screen of the same
// layout and within its edges; on a screen of another layout nothing is written.
TEST(SavedPixels, PutBackWritesWhatLiesInsideTheAreaOnAScreenOfTheSameLayoutOnly)
{
    std::unique_ptr<MemoryImage> from(widgettest::NewCanvas(8, 6, 0));
    for (int i = 0; i < 48; ++i)
        from->GetBits()[i] = 0xFF000000u | uint32_t(i * 0x010203);
    SavedPixels saved;
    ASSERT_TRUE(saved.Save(from.get(), {Rect(1, 1, 4, 3), Rect(5, 2, 2, 2), Rect(6, 4, 9, 9)}));
    auto inSaved = [](int x, int y) {
        return Rect(1, 1, 4, 3).Contains(x, y) || Rect(5, 2, 2, 2).Contains(x, y) || Rect(6, 4, 2, 2).Contains(x, y);
    };
    struct Case {
        const char* what;
        int width, height;
        Rect area;
    } cases[] = {
        {"the same size, an area across two of the saved ones", 8, 6, Rect(2, 1, 4, 2)},
        {"the same size, everything", 8, 6, Rect(-5, -5, 50, 50)},
        {"a smaller screen, everything", 7, 5, Rect(0, 0, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MemoryImage> to(widgettest::NewCanvas(c.width, c.height, 0xFF000000u));
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_TRUE(saved.PutBack(to.get(), c.area));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool put = inSaved(x, y) && c.area.Contains(x, y);
                EXPECT_EQ(to->GetBits()[y * c.width + x], put ? from->GetBits()[y * 8 + x] : 0xFF000000u)
                    << x << "," << y;
            }
    }
    Device sixteen(SurfaceFormat::Rgb565());
    ASSERT_TRUE(sixteen.started);
    DDImage* screen = sixteen.dd->GetScreenImage();
    const std::vector<uint32_t> before = ScreenPixels(*screen);
    EXPECT_FALSE(saved.PutBack(screen, Rect(0, 0, 8, 6)));
    EXPECT_EQ(ScreenPixels(*screen), before);
}

namespace
{

// A widget that fills its bounds in one colour and draws a spot where its state puts it, asking to be
// drawn whole at every step, as a turning picture does though most of it stays the same.
class SpotPicture : public Widget
{
public:
    SpotPicture() { Resize(0, 0, kWidth, kHeight); }
    void Draw(Graphics& g) override
    {
        g.SetColor(mFill);
        g.FillRect(0, 0, mWidth, mHeight);
        g.SetColor(mSpotColor);
        g.FillRect(mSpot);
    }
    void Set(const Rect& spot, const Color& color = Color(250, 200, 20, 255))
    {
        mSpot = spot;
        mSpotColor = color;
        Invalidate();
    }

private:
    Color mFill = Color(30, 60, 90, 255);
    Rect mSpot = Rect(10, 10, 6, 5);
    Color mSpotColor = Color(250, 200, 20, 255);
};

// Paints nothing anywhere: the widget the picture is kept below.
class PaintsNothing : public Widget
{
public:
    PaintsNothing()
    {
        Resize(0, 0, 1, 1);
        mClipToBounds = false;
    }
    void Draw(Graphics&) override {}
    bool AddPaintReach(std::vector<Rect>&) const override { return true; }
};

// The manager drawing onto the device's screen with the widgets added bottom to top, the picture kept
// below the one named (none: not kept).
void SetUpScreen(WidgetManager& manager, Device& device, std::initializer_list<Widget*> widgets, Widget* keepBelow)
{
    manager.mScreenImage = device.dd->GetScreenImage();
    manager.SetScreenSize(kWidth, kHeight);
    for (Widget* widget : widgets)
        manager.AddWidget(widget);
    if (keepBelow)
        manager.KeepPictureBelow(keepBelow);
}

// A frame drawn, and the screen's pixels after it.
std::vector<uint32_t> DrawFrame(WidgetManager& manager)
{
    manager.UpdateWidgets();
    manager.DrawWidgets();
    return ScreenPixels(*static_cast<DDImage*>(manager.mScreenImage));
}

// The board, a widget that draws in the middle, and a glass panel over both; with the picture kept
// below the middle one when kept.
template <class Middle> struct GlassScreen {
    explicit GlassScreen(bool kept) : device(SurfaceFormat::Xrgb8888()), glass(40, 20, 30, 30, 2, false)
    {
        SetUpScreen(manager, device, {&board, &middle, &glass}, kept ? &middle : nullptr);
    }
    ~GlassScreen() { manager.RemoveAllChildren(); }
    std::vector<uint32_t> Draw() { return DrawFrame(manager); }
    Device device;
    SpotPicture board;
    Middle middle;
    Panel glass;
    WidgetManager manager{nullptr};
};

using SpotScreen = GlassScreen<PaintsNothing>;

int PiecesArea(const std::vector<Rect>& pieces)
{
    int area = 0;
    for (const Rect& r : pieces)
        area += r.mWidth * r.mHeight;
    return area;
}

} // namespace

// A widget below the picture drawn whole again is shown only where its pixels changed, and under the
// glass above, where the screen shows a blend; every frame equals a whole redraw.
TEST(KeptPicture, AWidgetDrawnWholeAgainIsShownOnlyWhereItChanged)
{
    SpotScreen whole(false), kept(true);
    ASSERT_TRUE(whole.device.started && kept.device.started);
    const struct {
        const char* what;
        Rect spot;
        int mostShown;
    } steps[] = {
        {"the spot moves right by two", Rect(12, 10, 6, 5), 8 * 5},
        {"nothing changes", Rect(12, 10, 6, 5), 0},
        {"the spot jumps down the left edge", Rect(0, 50, 6, 5), 6 * 5 + 6 * 5},
    };
    EXPECT_EQ(whole.Draw(), kept.Draw());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (SpotScreen* b : {&whole, &kept})
            b->board.Set(step.spot);
        EXPECT_EQ(whole.Draw(), kept.Draw());
        EXPECT_LE(PiecesArea(kept.manager.DrawnPieces()), step.mostShown + 30 * 30);
    }
}

namespace
{

// A dot that paints anywhere and says it may paint in a box much larger than itself, as a turning
// sprite gives its bounds; moved, it asks to be drawn again as the flakes do.
class Dot : public Widget
{
public:
    Dot()
    {
        Resize(0, 0, 1, 1);
        mClipToBounds = false;
        mAcceptsMouse = false;
    }
    void MoveTo(int x, int y)
    {
        mAt = Rect(x, y, 2, 2);
        if (mManager->KeepsPictureBelow(this))
            Invalidate();
        else
            mManager->InvalidateTree();
    }
    void Draw(Graphics& g) override
    {
        g.SetColor(Color(255, 240, 200, 200));
        g.FillRect(mAt);
    }
    bool AddPaintReach(std::vector<Rect>& areas) const override
    {
        areas.push_back(Box());
        return true;
    }
    Rect Box() const { return Rect(mAt.mX - 5, mAt.mY - 5, 12, 12); }

private:
    Rect mAt = Rect(10, 40, 2, 2);
};

using DotScreen = GlassScreen<Dot>;

} // namespace

// A widget that paints anywhere, in a box larger than what it paints, moves over the picture while
// the picture changes where it was and a widget above stands in its way: every frame equals a whole
// redraw, and what is shown stays within the boxes it left and took, what changed below, and what
// lies under the widget above.
TEST(KeptPicture, ADotThatPaintsAnywhereMovesAsAWholeRedrawShowsIt)
{
    DotScreen whole(false), kept(true);
    ASSERT_TRUE(whole.device.started && kept.device.started);
    const struct {
        const char* what;
        int x, y;
        Rect spot;
        int mostShown;
    } steps[] = {
        {"the dot moves in the open", 20, 40, Rect(10, 10, 6, 5), 2 * 12 * 12},
        // The board is drawn whole again: under the glass it is shown whole.
        {"the dot moves and the spot below moves where it was", 30, 40, Rect(18, 38, 6, 5),
         2 * 6 * 5 + 2 * 12 * 12 + 30 * 30},
        {"the dot moves under the glass", 50, 30, Rect(18, 38, 6, 5), 3 * 12 * 12},
        {"the dot leaves the glass", 20, 10, Rect(18, 38, 6, 5), 3 * 12 * 12},
    };
    EXPECT_EQ(whole.Draw(), kept.Draw());
    Rect spot(10, 10, 6, 5);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (DotScreen* s : {&whole, &kept}) {
            s->middle.MoveTo(step.x, step.y);
            if (!(step.spot == spot))
                s->board.Set(step.spot);
        }
        spot = step.spot;
        EXPECT_EQ(whole.Draw(), kept.Draw());
        EXPECT_LE(PiecesArea(kept.manager.DrawnPieces()), step.mostShown);
    }
}

namespace
{

// The board with an opaque tile on it, both below the picture, and a glass panel over everything.
struct TileScreen {
    explicit TileScreen(bool kept)
        : device(SurfaceFormat::Xrgb8888()), tile(50, 30, 30, 20, 3, true), glass(40, 20, 30, 30, 2, false)
    {
        SetUpScreen(manager, device, {&board, &tile, &nothing, &glass}, kept ? &nothing : nullptr);
    }
    ~TileScreen() { manager.RemoveAllChildren(); }
    std::vector<uint32_t> Draw() { return DrawFrame(manager); }
    Device device;
    SpotPicture board;
    Panel tile;
    PaintsNothing nothing;
    Panel glass;
    WidgetManager manager{nullptr};
};

struct Flake {
    Rect at;
    Color color;
};

// Translucent flakes that paint anywhere and tell each one, with its colour as its look; a draw paints
// only those chosen, and counts them.
class TellingFlakes : public Widget
{
public:
    TellingFlakes()
    {
        Resize(0, 0, 1, 1);
        mClipToBounds = false;
        mAcceptsMouse = false;
    }
    void Set(std::vector<Flake> flakes)
    {
        mFlakes = std::move(flakes);
        if (mManager->KeepsPictureBelow(this) || mManager->DrawsOverKeptPicture(this))
            Invalidate();
        else
            mManager->InvalidateTree();
    }
    void Draw(Graphics& g) override
    {
        for (size_t i = 0; i < mFlakes.size(); ++i) {
            if (mChosen && i < mChosen->size() && !(*mChosen)[i])
                continue;
            g.SetColor(mFlakes[i].color);
            g.FillRect(mFlakes[i].at);
            ++mDrawn;
        }
    }
    bool AddPaintReach(std::vector<Rect>& areas) const override
    {
        for (const Flake& f : mFlakes)
            areas.push_back(f.at);
        return true;
    }
    bool AddPaintParts(std::vector<PaintPart>& parts) const override
    {
        for (const Flake& f : mFlakes)
            parts.push_back({f.at, f.color.ToInt()});
        return true;
    }
    void ChoosePaintParts(const std::vector<uint8_t>* chosen) override { mChosen = chosen; }
    int TakeDrawn() { return std::exchange(mDrawn, 0); }

private:
    std::vector<Flake> mFlakes;
    const std::vector<uint8_t>* mChosen = nullptr;
    int mDrawn = 0;
};

// The board, the flakes and a framed box over them whose middle hides what lies under it.
struct FlakeScreen {
    explicit FlakeScreen(bool kept)
        : device(SurfaceFormat::Xrgb8888()), frame(FramePicture(*device.dd)), box(frame.get())
    {
        SetUpScreen(manager, device, {&board, &flakes, &box}, kept ? &flakes : nullptr);
    }
    ~FlakeScreen() { manager.RemoveAllChildren(); }
    std::vector<uint32_t> Draw() { return DrawFrame(manager); }
    Device device;
    std::unique_ptr<DDImage> frame;
    SpotPicture board;
    TellingFlakes flakes;
    FramedBox box;
    WidgetManager manager{nullptr};
};

} // namespace

// Widgets below the picture drawn whole over each other in one frame are compared with the screen
// once where they overlap, and every frame still equals a whole redraw: under the tile, beside it and
// where the board's spot leaves from under it.
TEST(KeptPicture, WidgetsDrawnWholeOverEachOtherAreComparedOnceWhereTheyOverlap)
{
    TileScreen whole(false), kept(true);
    ASSERT_TRUE(whole.device.started && kept.device.started);
    const struct {
        const char* what;
        bool boardMoves;
        Rect spot;
        bool tileSteps;
    } steps[] = {
        {"the tile alone changes", false, Rect(), true},
        {"the board's spot moves under the tile", true, Rect(55, 35, 6, 5), false},
        {"the spot moves under the tile as the tile changes", true, Rect(60, 40, 6, 5), true},
        {"the spot leaves from under the tile for the open", true, Rect(8, 8, 6, 5), true},
        {"the spot moves half under the tile", true, Rect(47, 28, 6, 5), false},
    };
    EXPECT_EQ(whole.Draw(), kept.Draw());
    WidgetManager::KeptTraffic traffic;
    kept.manager.CountKeptTraffic(&traffic);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        traffic = WidgetManager::KeptTraffic();
        for (TileScreen* s : {&whole, &kept}) {
            if (step.boardMoves)
                s->board.Set(step.spot);
            if (step.tileSteps)
                s->tile.Step();
        }
        EXPECT_EQ(whole.Draw(), kept.Draw());
        EXPECT_FALSE(traffic.mDrawn.empty());
        // Under the glass the screen is shown whole, not compared.
        EXPECT_LE(traffic.mCompared, int64_t(kWidth) * kHeight - 30 * 30);
    }
    kept.manager.CountKeptTraffic(nullptr);
}

// Flakes that stand as drawn are left on the screen; what moves, changes, comes or goes over or under
// them has them drawn again whole, in their order, and every frame equals a whole redraw: no trace of
// a flake is left and none is missed, in the open and under the framed box (at 30,12 44x34).
TEST(KeptPicture, FlakesThatStandStillAreLeftAndAllElseShowsAsAWholeRedrawShowsIt)
{
    FlakeScreen whole(false), kept(true);
    ASSERT_TRUE(whole.device.started && kept.device.started);
    const Color white(255, 255, 255, 170), blue(120, 160, 255, 140), pink(255, 150, 200, 120);
    const Flake a{Rect(4, 40, 6, 6), white}, b{Rect(7, 43, 6, 6), blue}, c{Rect(80, 50, 5, 5), white},
        d{Rect(40, 24, 5, 5), pink}, e{Rect(20, 4, 5, 5), blue}, bar{Rect(12, 58, 16, 3), pink},
        post{Rect(12, 46, 3, 16), blue}, nook{Rect(20, 49, 4, 4), white};
    auto moved = [](Flake f, int dx, int dy) {
        f.at = Rect(f.at.mX + dx, f.at.mY + dy, f.at.mWidth, f.at.mHeight);
        return f;
    };
    const struct {
        const char* what;
        std::vector<Flake> flakes;
        Rect spot;
        int mostDrawn;
    } steps[] = {
        {"all stand still", {a, b, c, d, e}, Rect(10, 10, 6, 5), 0},
        {"the flake over another moves off it", {a, moved(b, 2, 1), c, d, e}, Rect(10, 10, 6, 5), 2},
        {"the one below starts to move, under the one above",
         {moved(a, 2, 2), moved(b, 2, 1), c, d, e},
         Rect(10, 10, 6, 5),
         2},
        {"one changes its look in place",
         {moved(a, 2, 2), moved(b, 2, 1), Flake{c.at, pink}, d, e},
         Rect(10, 10, 6, 5),
         1},
        // How much of a change below is shown is the compare's to say: only the pixels are checked here.
        {"the board changes under a still flake",
         {moved(a, 2, 2), moved(b, 2, 1), Flake{c.at, pink}, d, e},
         Rect(78, 48, 4, 4),
         5},
        {"one moves under the box's edge, one within its middle",
         {moved(a, 2, 2), moved(b, 2, 1), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8)},
         Rect(78, 48, 4, 4),
         2},
        {"a like one joins a still flake",
         {moved(a, 2, 2), moved(b, 2, 1), Flake{c.at, pink}, Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8)},
         Rect(78, 48, 4, 4),
         2},
        {"and goes again",
         {moved(a, 2, 2), moved(b, 2, 1), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8)},
         Rect(78, 48, 4, 4),
         1},
        {"the two that overlap swap their order",
         {moved(b, 2, 1), moved(a, 2, 2), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8)},
         Rect(78, 48, 4, 4),
         2},
        {"the first goes", {moved(a, 2, 2), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8)}, Rect(78, 48, 4, 4), 1},
        // Two that cross make an L whose joined box takes in a still one neither of them meets.
        {"a bar, a post and a flake between their arms come",
         {moved(a, 2, 2), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8), bar, post, nook},
         Rect(78, 48, 4, 4),
         3},
        {"the bar and the post move, the flake in their box stands still",
         {moved(a, 2, 2), Flake{c.at, pink}, moved(d, 3, 2), moved(e, 8, 8), moved(bar, 1, 0), moved(post, 0, 1), nook},
         Rect(78, 48, 4, 4),
         3},
    };
    for (FlakeScreen* s : {&whole, &kept})
        s->flakes.Set({a, b, c, d, e});
    EXPECT_EQ(whole.Draw(), kept.Draw());
    kept.flakes.TakeDrawn();
    Rect spot(10, 10, 6, 5);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        for (FlakeScreen* s : {&whole, &kept}) {
            s->flakes.Set(step.flakes);
            if (!(step.spot == spot))
                s->board.Set(step.spot);
        }
        spot = step.spot;
        EXPECT_EQ(whole.Draw(), kept.Draw());
        EXPECT_LE(kept.flakes.TakeDrawn(), step.mostDrawn);
    }
}
