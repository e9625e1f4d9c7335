// The widget tree: walks that survive changes to the tree, flag masks, drawing with clip and
// translation, invalidation among top-level siblings, z-order, hit testing and small helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "app/OlvarnAppBase.h"

using namespace Olvarn;
using namespace widgettest;

namespace
{

// Holds one test's widgets: the manager, built over an optional host, and every LogWidget made
// through Add, each logging into the shared log. The destructor body detaches the top-level list
// first. Then the members go in reverse order: the owned widgets, then the manager, then the log.
struct Tree {
    explicit Tree(WidgetHost* host = nullptr) : manager(host) {}

    // Declared first so that it is destroyed last, after every widget that holds a pointer to it.
    Log log;
    WidgetManager manager;
    // The widgets are owned here rather than by their parents, so they are freed after the
    // destructor has taken them out of the manager.
    std::vector<std::unique_ptr<LogWidget>> owned;

    // Creates a widget that logs into this tree's log and puts it under parent. The returned
    // pointer stays valid while the Tree lives. A size of zero is the default for tests that never
    // draw or hit-test.
    LogWidget* Add(WidgetContainer* parent, const std::string& name, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        owned.push_back(std::make_unique<LogWidget>(name, &log, x, y, w, h));
        parent->AddWidget(owned.back().get());
        return owned.back().get();
    }
    // Puts the widget directly under the manager, so it becomes the last and topmost of the
    // top-level siblings.
    LogWidget* Top(const std::string& name, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        return Add(&manager, name, x, y, w, h);
    }
    // Clears only mDirty on the manager and each owned widget. New widgets start dirty, so a later
    // step's invalidation can only be seen after this.
    void ClearDirty()
    {
        manager.mDirty = false;
        for (auto& w : owned)
            w->mDirty = false;
    }
    // Only before the tree goes: children are not deleted by their parents.
    ~Tree() { manager.RemoveAllChildren(false, true); }
};

// Lists the children's names in list order, bottom first. Every child must be a LogWidget because
// of the static_cast.
std::vector<std::string> Order(WidgetContainer& c)
{
    std::vector<std::string> names;
    for (Widget* w : c.mChildren)
        names.push_back(static_cast<LogWidget*>(w)->mName);
    return names;
}

} // namespace

// B's update handler changes the top-level list while the manager walks it. Removing an unvisited
// sibling such as C skips it. Removing B itself or the already visited A does not skip D. Bringing
// C to the front moves it behind D in the walk, and it is still updated once.
TEST(WidgetTreeTest, UpdateWalkSurvivesChangesMadeDuringUpdate)
{
    struct Case {
        const char* name;
        // Runs from inside B's update, with the tree and three of the four widgets.
        std::function<void(Tree&, LogWidget* a, LogWidget* b, LogWidget* c)> action;
        std::vector<std::string> updates;
    } cases[] = {
        {"remove self",
         [](Tree& t, LogWidget*, LogWidget* b, LogWidget*) { t.manager.RemoveWidget(b); },
         {"A update", "B update", "C update", "D update"}},
        {"remove later sibling",
         [](Tree& t, LogWidget*, LogWidget*, LogWidget* c) { t.manager.RemoveWidget(c); },
         {"A update", "B update", "D update"}},
        {"remove earlier sibling",
         [](Tree& t, LogWidget* a, LogWidget*, LogWidget*) { t.manager.RemoveWidget(a); },
         {"A update", "B update", "C update", "D update"}},
        {"bring self to front",
         [](Tree& t, LogWidget*, LogWidget* b, LogWidget*) { t.manager.BringToFront(b); },
         {"A update", "B update", "C update", "D update"}},
        {"bring later sibling to front",
         [](Tree& t, LogWidget*, LogWidget*, LogWidget* c) { t.manager.BringToFront(c); },
         {"A update", "B update", "D update", "C update"}},
        {"remove self and the next one",
         [](Tree& t, LogWidget*, LogWidget* b, LogWidget* c) {
             t.manager.RemoveWidget(b);
             t.manager.RemoveWidget(c);
         },
         {"A update", "B update", "D update"}},
    };
    // Each case builds a fresh A, B, C, D at the top level, so no case sees another's changes.
    for (const Case& c : cases) {
        Tree t;
        LogWidget* a = t.Top("A");
        LogWidget* b = t.Top("B");
        LogWidget* cw = t.Top("C");
        t.Top("D");
        // Captures t and c by reference; both outlive the UpdateWidgets call that runs the
        // handler.
        b->mOnUpdate = [&] { c.action(t, a, b, cw); };
        t.manager.UpdateWidgets();
        std::vector<std::string> updates;
        // Keeps only the update entries, so that any other entries the actions log do not enter
        // the comparison.
        for (const std::string& e : t.log)
            if (e.find("update") != std::string::npos)
                updates.push_back(e);
        EXPECT_EQ(updates, c.updates) << c.name;
        // The next update walks the changed list normally.
        b->mOnUpdate = nullptr;
        t.log.clear();
        t.manager.UpdateWidgets();
        // A plain walk logs exactly one update per remaining top-level widget. For example, after
        // "remove later sibling" that is three entries for A, B and D.
        EXPECT_EQ(t.log.size(), t.manager.mChildren.size()) << c.name;
    }
}

// Removing X from within its own update still lets Y update after it. The panel's update count and
// the manager's each go to 1 for one UpdateWidgets call.
TEST(WidgetTreeTest, NestedChildrenUpdateOncePerManagerUpdate)
{
    Tree t;
    LogWidget* panel = t.Top("P");
    LogWidget* x = t.Add(panel, "X");
    t.Add(panel, "Y");
    // The panel is walking its own children when this removal happens.
    x->mOnUpdate = [&] { panel->RemoveWidget(x); };
    t.manager.UpdateWidgets();
    EXPECT_EQ(t.log, (Log{"P update", "X update", "Y update"}));
    EXPECT_EQ(panel->mUpdateCount, 1);
    EXPECT_EQ(t.manager.mUpdateCount, 1);
    // The removed widget no longer points back at the panel.
    EXPECT_EQ(x->mParent, nullptr);
}

// F removes FlagUpdate from what its subtree sees, so neither F nor its child FC updates. R adds
// FlagRedraw, so its update leaves it dirty.
TEST(WidgetTreeTest, FlagMasksSteerTheSubtreeAndAreRestored)
{
    Tree t;
    LogWidget* frozen = t.Top("F");
    t.Add(frozen, "FC");
    frozen->mFlagsRemove = FlagUpdate;
    LogWidget* redraw = t.Top("R");
    redraw->mFlagsAdd = FlagRedraw;
    // Cleared so that only what the update marks dirty is seen.
    t.ClearDirty();
    t.manager.UpdateWidgets();
    EXPECT_EQ(t.log, (Log{"R update"}));
    EXPECT_TRUE(redraw->mDirty);
    EXPECT_FALSE(frozen->mDirty);

    // A handler that throws leaves the caller's flag words as they were.
    redraw->mOnUpdate = [] { throw std::runtime_error("boom"); };
    // R's own mask now also removes FlagDraw from the words passed down. The expectations below
    // check that the caller's FlagsMod is back as it was, even though the handler threw.
    redraw->mFlagsRemove = FlagDraw;
    FlagsMod mod;
    mod.mFlags = FlagUpdate | FlagDraw;
    mod.mBelowModalFlags = FlagUpdate;
    // Advances the manager's count as a new UpdateWidgets pass does, so that R's update runs again
    // and reaches the throwing handler.
    ++t.manager.mUpdateCount;
    EXPECT_THROW(redraw->UpdateTree(mod), std::runtime_error);
    EXPECT_EQ(mod.mFlags, FlagUpdate | FlagDraw);
    EXPECT_EQ(mod.mBelowModalFlags, FlagUpdate);
}

// On a black 30 x 30 canvas: P covers screen 5..14; C starts at 5+8 = 13 and is clipped to P's
// edge at 14; U covers screen 7..9.
TEST(WidgetTreeTest, DrawWalkTranslatesAndClipsToEachWidget)
{
    Tree t;
    // The test owns the canvas; the manager only points at it through mScreenImage, so the canvas
    // must outlive the drawing.
    std::unique_ptr<MemoryImage> screen(NewCanvas(30, 30, 0x000000));
    t.manager.mScreenImage = screen.get();
    t.manager.SetScreenSize(30, 30);
    LogWidget* panel = t.Top("P", 5, 5, 10, 10);
    LogWidget* child = t.Add(panel, "C", 8, 8, 10, 10);
    child->mFill = Color(255, 0, 0);
    LogWidget* free = t.Add(panel, "U", 2, 2, 3, 3);
    free->mFill = Color(0, 255, 0);

    EXPECT_TRUE(t.manager.DrawWidgets());
    // Pixels 13 and 14 lie inside both C and P. At 15, C still reaches but P's clip does not; at
    // 12 the pixel is left of C's origin.
    EXPECT_EQ(At(*screen, 13, 13), 0xFF0000u);
    EXPECT_EQ(At(*screen, 14, 14), 0xFF0000u);
    EXPECT_EQ(At(*screen, 15, 14), 0x000000u) << "outside the panel";
    EXPECT_EQ(At(*screen, 12, 13), 0x000000u) << "outside the child";
    EXPECT_EQ(At(*screen, 7, 7), 0x00FF00u);
    // P has no fill, so where no child lies the canvas stays black.
    EXPECT_EQ(At(*screen, 10, 10), 0x000000u);
    EXPECT_EQ(Count(t.log, "P draw"), 1);
    // Drawing clears the dirty flags, which is why the next call finds nothing to draw.
    EXPECT_FALSE(child->mDirty);

    // Nothing dirty at the top level: nothing is drawn.
    t.log.clear();
    EXPECT_FALSE(t.manager.DrawWidgets());
    EXPECT_TRUE(t.log.empty());

    // A hidden child is skipped; the panel's own mask can switch drawing off for the subtree.
    free->SetVisible(false);
    t.log.clear();
    EXPECT_TRUE(t.manager.DrawWidgets());
    EXPECT_EQ(t.log, (Log{"P draw", "C draw"}));
    // Removing FlagDraw on P switches drawing off for P itself too, not only for its children.
    // Invalidate is called so that there is something to skip.
    panel->mFlagsRemove = FlagDraw;
    panel->Invalidate();
    t.log.clear();
    t.manager.DrawWidgets();
    EXPECT_TRUE(t.log.empty());
}

// Each setter is given the value the widget already has. None of them may dirty the widget or the
// manager, or log anything.
TEST(WidgetTreeTest, SameValueChangesSetNothingDirty)
{
    Tree t;
    LogWidget* w = t.Top("W", 1, 2, 3, 4);
    t.ClearDirty();
    t.log.clear();
    w->Resize(1, 2, 3, 4);
    w->Move(1, 2);
    w->SetVisible(true);
    w->SetDisabled(false);
    EXPECT_FALSE(w->mDirty);
    EXPECT_FALSE(t.manager.mDirty);
    EXPECT_TRUE(t.log.empty());
    // Only the height changes, from 4 to 5, which dirties both the widget and the manager above
    // it.
    w->Resize(1, 2, 3, 5);
    EXPECT_TRUE(w->mDirty);
    EXPECT_TRUE(t.manager.mDirty);
}

// L spans 0..9; T starts at x = 10, just past L's last column; O spans 5..14 and was added after
// L, so it lies above.
TEST(WidgetTreeTest, InvalidationReachesOverlappingSiblingsOnly)
{
    Tree t;
    t.manager.SetScreenSize(200, 200);
    LogWidget* left = t.Top("L", 0, 0, 10, 10);
    LogWidget* touching = t.Top("T", 10, 0, 10, 10);
    LogWidget* over = t.Top("O", 5, 5, 10, 10);
    t.ClearDirty();
    left->Invalidate();
    EXPECT_TRUE(left->mDirty);
    EXPECT_FALSE(touching->mDirty) << "touching edges do not overlap";
    EXPECT_TRUE(over->mDirty) << "what lies above is redrawn over it";
    EXPECT_TRUE(t.manager.mDirty);

    // Below the top level no sibling bookkeeping happens.
    LogWidget* a = t.Add(left, "a", 0, 0, 5, 5);
    LogWidget* b = t.Add(left, "b", 0, 0, 5, 5);
    t.ClearDirty();
    a->Invalidate();
    EXPECT_TRUE(a->mDirty);
    EXPECT_FALSE(b->mDirty);
    EXPECT_TRUE(left->mDirty);
}

// B fills the 200 x 200 screen, C is an opaque widget above it, and T is a translucent widget
// above C. B needs redrawing only where T is not over C. In "partly covered", T's columns 5..9 lie
// left of C's start at 10. In "covered on screen", T's 190..219 is cut to 190..199, which lies
// inside C's 150..199.
TEST(WidgetTreeTest, ATranslucentWidgetRedrawsTheOpaqueWidgetCoveringItAndNothingBelow)
{
    struct Case {
        const char* name;
        Rect top, cover;
        bool bottomDirty;
    } cases[] = {
        {"covered", {20, 20, 10, 10}, {10, 10, 50, 50}, false},
        {"partly covered", {5, 5, 10, 10}, {10, 10, 50, 50}, true},
        // Only the part on the screen needs to be covered.
        {"covered on screen", {190, 190, 30, 30}, {150, 150, 50, 50}, false},
    };
    for (const Case& c : cases) {
        Tree t;
        t.manager.SetScreenSize(200, 200);
        LogWidget* bottom = t.Top("B", 0, 0, 200, 200);
        // The order of adding sets the z-order: bottom, then cover, then top.
        LogWidget* cover = t.Top("C", c.cover.mX, c.cover.mY, c.cover.mWidth, c.cover.mHeight);
        LogWidget* top = t.Top("T", c.top.mX, c.top.mY, c.top.mWidth, c.top.mHeight);
        top->mIsTranslucent = true;
        t.ClearDirty();
        top->Invalidate();
        EXPECT_TRUE(top->mDirty) << c.name;
        // C is dirtied in every case, because it lies under T, which shows it through.
        EXPECT_TRUE(cover->mDirty) << c.name;
        EXPECT_EQ(bottom->mDirty, c.bottomDirty) << c.name;
    }
}

namespace
{

struct AreaCase {
    const char* name;
    // Called with the scene's three widgets; each case invalidates one of them.
    std::function<void(LogWidget& screen, LogWidget& inner, LogWidget& over)> invalidate;
    Rect drawn;                    // on the screen
    bool overDrawn;                // the widget above the screen's area drew again
    std::vector<Rect> pieces = {}; // what was drawn again when that is less than all of drawn
};

std::vector<AreaCase> AreaCases()
{
    return {
        {"one area",
         [](LogWidget& s, LogWidget&, LogWidget&) { s.InvalidateRect(Rect(2, 3, 4, 5)); },
         {2, 3, 4, 5},
         false},
        {"two apart: each drawn alone, their union reported",
         [](LogWidget& s, LogWidget&, LogWidget&) {
             // The two areas do not meet, so each is drawn on its own. The reported union runs
             // from x 2 to 12 and from y 1 to 8, which is {2,1,10,7}.
             s.InvalidateRect(Rect(2, 3, 4, 5));
             s.InvalidateRect(Rect(10, 1, 2, 2));
         },
         {2, 1, 10, 7},
         false,
         {{2, 3, 4, 5}, {10, 1, 2, 2}}},
        {"two overlapping: drawn once as their union",
         [](LogWidget& s, LogWidget&, LogWidget&) {
             // The areas span 2..7 and 4..9 and overlap, so they are drawn once as 2..9 in both
             // directions, which is {2,2,8,8}.
             s.InvalidateRect(Rect(2, 2, 6, 6));
             s.InvalidateRect(Rect(4, 4, 6, 6));
         },
         {2, 2, 8, 8},
         false},
        {"cut to the widget",
         [](LogWidget& s, LogWidget&, LogWidget&) { s.InvalidateRect(Rect(-5, 30, 10, 50)); },
         {0, 30, 5, 10},
         false},
        {"outside the widget: nothing",
         [](LogWidget& s, LogWidget&, LogWidget&) { s.InvalidateRect(Rect(50, 0, 5, 5)); },
         {},
         false},
        {"a child's area in its parent's place",
         [](LogWidget&, LogWidget& in, LogWidget&) { in.InvalidateRect(Rect(1, 1, 2, 2)); },
         {21, 11, 2, 2},
         false},
        {"a whole invalidation after an area",
         [](LogWidget& s, LogWidget&, LogWidget&) {
             // The whole invalidation replaces the earlier area. The whole screen reaches under O,
             // so O draws again.
             s.InvalidateRect(Rect(2, 3, 4, 5));
             s.Invalidate();
         },
         {0, 0, 40, 40},
         true},
        {"an area under a widget above: it draws that part too",
         [](LogWidget& s, LogWidget&, LogWidget&) { s.InvalidateRect(Rect(28, 28, 6, 6)); },
         {28, 28, 6, 6},
         true},
    };
}

// The screen is blue, the widget above it green, and what was drawn again red.
void ExpectRedWhereDrawn(MemoryImage& canvas, const AreaCase& c)
{
    // Checks every pixel of the 40 x 40 canvas. ASSERT_EQ leaves at the first wrong one instead of
    // reporting up to 1600 failures.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Blue is S's fill from the first full draw. It is kept wherever nothing was drawn
            // again.
            uint32_t want = 0x0000FF;
            // O's corner is 30..39 in both directions.
            if (x >= 30 && y >= 30)
                want = 0x00FF00; // the widget above always stays on top
            else if (c.pieces.empty() ? c.drawn.Contains(x, y)
                                      : std::any_of(c.pieces.begin(), c.pieces.end(),
                                                    [x, y](const Rect& r) { return r.Contains(x, y); }))
                want = 0xFF0000;
            ASSERT_EQ(At(canvas, x, y), want) << x << "," << y;
        }
}

// A blue screen-sized widget with a child, and a green widget above it in the corner, on a black
// 40 x 40 canvas the manager draws on.
struct Scene {
    // The manager keeps a raw pointer to this canvas, so the Scene must live as long as the
    // drawing.
    std::unique_ptr<MemoryImage> canvas;
    LogWidget* screen = nullptr;
    LogWidget* inner = nullptr;
    LogWidget* over = nullptr;
};

Scene MakeScene(Tree& t)
{
    Scene s;
    s.canvas.reset(NewCanvas(40, 40, 0x000000));
    t.manager.mScreenImage = s.canvas.get();
    t.manager.SetScreenSize(40, 40);
    s.screen = t.Top("S", 0, 0, 40, 40);
    s.screen->mFill = Color(0, 0, 255);
    s.inner = t.Add(s.screen, "I", 20, 10, 5, 5);
    s.over = t.Top("O", 30, 30, 10, 10);
    s.over->mFill = Color(0, 255, 0);
    return s;
}

} // namespace

// A widget that asks for a part of itself to be drawn again draws, clipped to that part, and the
// manager reports only that part as drawn; what asks for more, or may show what lies below, is
// drawn whole.
TEST(WidgetTreeTest, AnInvalidatedAreaIsDrawnAloneAndReportedAsDrawn)
{
    // Each case gets a fresh tree and scene, so the dirty state and pixels of earlier cases do not
    // carry over.
    for (const AreaCase& c : AreaCases()) {
        SCOPED_TRACE(c.name);
        Tree t;
        Scene scene = MakeScene(t);
        const std::unique_ptr<MemoryImage>& canvas = scene.canvas;
        LogWidget *screen = scene.screen, *inner = scene.inner, *over = scene.over;
        // The first draw paints everything. Every widget is new and dirty, so the whole screen is
        // reported.
        ASSERT_TRUE(t.manager.DrawWidgets());
        EXPECT_EQ(t.manager.DrawnArea(), Rect(0, 0, 40, 40));

        screen->mFill = Color(255, 0, 0);
        inner->mFill = Color(255, 0, 0);
        t.log.clear();
        c.invalidate(*screen, *inner, *over);
        // An empty expected rectangle means nothing visible was asked for, so DrawWidgets must
        // return false.
        const bool any = c.drawn.mWidth > 0;
        EXPECT_EQ(t.manager.DrawWidgets(), any);
        EXPECT_EQ(t.manager.DrawnArea(), c.drawn);
        // O is drawn again only when the asked area reaches under its corner.
        EXPECT_EQ(Count(t.log, "O draw"), c.overDrawn ? 1 : 0);
        ExpectRedWhereDrawn(*canvas, c);
        // A finished draw clears both the whole and the partial dirty flag.
        EXPECT_FALSE(screen->mDirty);
        EXPECT_FALSE(screen->mDirtyPartly);
    }
}

// Adds 100 small areas scattered over 300 x 200, with widths 3..7 and height 4. The piece list
// must stay at 24 or fewer while still holding each area whole.
TEST(WidgetTreeTest, ManyAreasStayAFewPiecesThatHoldThemAll)
{
    std::vector<Rect> pieces;
    std::vector<Rect> asked;
    for (int i = 0; i < 100; ++i) {
        asked.push_back(Rect((i * 37) % 300, (i * 53) % 200, 3 + i % 5, 4));
        AddDirtyPiece(pieces, asked.back());
    }
    EXPECT_LE(pieces.size(), 24u);
    for (const Rect& a : asked) {
        SCOPED_TRACE(testing::Message() << a.mX << "," << a.mY);
        // An area is held by a piece when cutting it by the piece gives back the area unchanged.
        EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [&a](const Rect& p) { return p.Intersection(a) == a; }));
    }
    const size_t before = pieces.size();
    // A 1 x 1 area at the first piece's own corner lies inside that piece.
    AddDirtyPiece(pieces, Rect(pieces[0].mX, pieces[0].mY, 1, 1));
    EXPECT_EQ(pieces.size(), before) << "an area inside a piece adds nothing";
}

// Over a widget drawn by parts, what does not clip to its rectangle is drawn again over each part,
// and what is translucent makes the opaque widget under it draw only the part it covers.
TEST(WidgetTreeTest, PartsReachWidgetsThatPaintAnywhereAndWhatShowsThroughGlass)
{
    // S is a blue screen. G is a translucent 4 x 4 at 5,5. A is a 1 x 1 at the origin with
    // clipping off, so its painting may reach any part of the screen.
    Tree t;
    std::unique_ptr<MemoryImage> canvas(NewCanvas(40, 40, 0x000000));
    t.manager.mScreenImage = canvas.get();
    t.manager.SetScreenSize(40, 40);
    LogWidget* screen = t.Top("S", 0, 0, 40, 40);
    screen->mFill = Color(0, 0, 255);
    LogWidget* glass = t.Top("G", 5, 5, 4, 4);
    glass->mIsTranslucent = true;
    LogWidget* anywhere = t.Top("A", 0, 0, 1, 1);
    anywhere->mClipToBounds = false;
    // The first draw clears the initial dirty state before the invalidations under test.
    ASSERT_TRUE(t.manager.DrawWidgets());

    // The area 20..24 is far from A's 1 x 1 rectangle. A is still marked partly dirty with the
    // same area, because it does not clip. The area does not reach G at 5..8, so G stays clean.
    screen->InvalidateRect(Rect(20, 20, 5, 5));
    EXPECT_TRUE(anywhere->mDirty && anywhere->mDirtyPartly);
    EXPECT_EQ(anywhere->mDirtyArea, Rect(20, 20, 5, 5));
    EXPECT_FALSE(glass->mDirty);
    ASSERT_TRUE(t.manager.DrawWidgets());

    t.log.clear();
    // Invalidating G whole makes S redraw only the part under G. A does not clip, so it redraws
    // that same part.
    glass->Invalidate();
    EXPECT_TRUE(screen->mDirtyPartly) << "only the part under the glass is drawn again";
    EXPECT_EQ(screen->mDirtyArea, Rect(5, 5, 4, 4));
    EXPECT_EQ(anywhere->mDirtyArea, Rect(5, 5, 4, 4));
    ASSERT_TRUE(t.manager.DrawWidgets());
    // Only G's rectangle is reported as drawn.
    EXPECT_EQ(t.manager.DrawnArea(), Rect(5, 5, 4, 4));
    EXPECT_EQ(Count(t.log, "S draw"), 1);
    // Once on the screen, and once into the recorder that compares what it paints with the last frame.
    EXPECT_EQ(Count(t.log, "A draw"), 2);
}

// A translucent widget asking for a 2 x 2 part is marked wholly dirty, not partly, and the widget
// under it is dirtied as well.
TEST(WidgetTreeTest, ATranslucentWidgetAskingForAnAreaIsDrawnWhole)
{
    Tree t;
    t.manager.SetScreenSize(100, 100);
    LogWidget* bottom = t.Top("B", 0, 0, 100, 100);
    LogWidget* glass = t.Top("G", 10, 10, 20, 20);
    glass->mIsTranslucent = true;
    t.ClearDirty();
    glass->InvalidateRect(Rect(1, 1, 2, 2));
    EXPECT_TRUE(glass->mDirty);
    EXPECT_FALSE(glass->mDirtyPartly);
    EXPECT_TRUE(bottom->mDirty) << "what shows through is drawn again";
}

namespace
{

// An application that draws with the hardware renderer; the widgets' canvas is still drawn in memory.
class Hardware3DApp : public OlvarnAppBase
{
public:
    // Only this query differs from the base application; the tests pass the app to Tree as the
    // manager's host.
    bool Is3DEnabled() override { return true; }
};

} // namespace

// With hardware drawing a widget that asked for a part of itself is drawn whole, over siblings above
// it that asked for nothing: they are drawn again too, once each, and a hidden one stays hidden.
TEST(WidgetTreeTest, AHardwareFrameLosesNoWidgetOverAScreenDrawnWhole)
{
    const struct {
        const char* name;
        std::function<void(LogWidget& screen, LogWidget& inner)> invalidate;
    } cases[] = {
        {"an area of the screen away from the widget above",
         [](LogWidget& s, LogWidget&) { s.InvalidateRect(Rect(2, 3, 4, 5)); }},
        {"an area of the screen under the widget above",
         [](LogWidget& s, LogWidget&) { s.InvalidateRect(Rect(28, 28, 6, 6)); }},
        {"a child's area", [](LogWidget&, LogWidget& in) { in.InvalidateRect(Rect(1, 1, 2, 2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the Tree, so it is destroyed after the manager that uses it as host.
        Hardware3DApp app;
        Tree t(&app);
        Scene scene = MakeScene(t);
        const std::unique_ptr<MemoryImage>& canvas = scene.canvas;
        LogWidget *screen = scene.screen, *inner = scene.inner, *over = scene.over;
        // H is added last, so it is the topmost widget over 0..9. Its yellow would show if it were
        // drawn while hidden.
        LogWidget* hidden = t.Top("H", 0, 0, 10, 10);
        hidden->mFill = Color(255, 255, 0);
        hidden->SetVisible(false);
        ASSERT_TRUE(t.manager.DrawWidgets());

        screen->mFill = Color(255, 0, 0);
        t.log.clear();
        c.invalidate(*screen, *inner);
        ASSERT_TRUE(t.manager.DrawWidgets());
        // Whatever was asked for, S is drawn whole once, and O, which lies above it, once as well.
        EXPECT_EQ(Count(t.log, "S draw"), 1);
        EXPECT_EQ(Count(t.log, "O draw"), 1);
        EXPECT_EQ(Count(t.log, "H draw"), 0);
        // Counts the wrong pixels, so that a failing case reports one number instead of a failure
        // per pixel.
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                wrong += At(*canvas, x, y) != (x >= 30 && y >= 30 ? 0x00FF00u : 0xFF0000u);
        EXPECT_EQ(wrong, 0) << "pixels that are not the screen's red or, over it, the green of the widget above";
        EXPECT_FALSE(screen->mDirty || over->mDirty);
        // The frame has left nothing dirty, so the next call draws nothing.
        EXPECT_FALSE(t.manager.DrawWidgets()) << "nothing asked: no frame";
    }
}

// A, B and C start as the list bottom to top. Moving relative to a widget that is not in the list,
// the stranger, puts the moved widget on top. The stranger itself is never moved, and then nothing
// is notified.
TEST(WidgetTreeTest, ZOrderOperationsMoveWithinTheListOnly)
{
    struct Case {
        const char* name;
        std::function<void(WidgetManager&, Widget* a, Widget* b, Widget* c, Widget* stranger)> op;
        std::vector<std::string> order;
        bool notified;
    } cases[] = {
        {"front",
         [](WidgetManager& m, Widget* a, Widget*, Widget*, Widget*) { m.BringToFront(a); },
         {"B", "C", "A"},
         true},
        {"back",
         [](WidgetManager& m, Widget*, Widget*, Widget* c, Widget*) { m.SendToBack(c); },
         {"C", "A", "B"},
         true},
        {"behind",
         [](WidgetManager& m, Widget* a, Widget*, Widget* c, Widget*) { m.MoveBehind(c, a); },
         {"C", "A", "B"},
         true},
        {"in front",
         [](WidgetManager& m, Widget* a, Widget* b, Widget*, Widget*) { m.MoveInFront(a, b); },
         {"B", "A", "C"},
         true},
        {"behind a stranger goes to the top",
         [](WidgetManager& m, Widget* a, Widget*, Widget*, Widget* s) { m.MoveBehind(a, s); },
         {"B", "C", "A"},
         true},
        {"in front of a stranger goes to the top",
         [](WidgetManager& m, Widget* a, Widget*, Widget*, Widget* s) { m.MoveInFront(a, s); },
         {"B", "C", "A"},
         true},
        {"a stranger is not moved",
         [](WidgetManager& m, Widget*, Widget*, Widget*, Widget* s) { m.BringToFront(s); },
         {"A", "B", "C"},
         false},
    };
    for (const Case& c : cases) {
        Tree t;
        LogWidget* a = t.Top("A", 0, 0, 10, 10);
        LogWidget* b = t.Top("B", 0, 0, 10, 10);
        LogWidget* cw = t.Top("C", 0, 0, 10, 10);
        // Made on the stack and never added; it logs into the same log, so a notification sent to
        // it would still be counted.
        LogWidget stranger("S", &t.log);
        t.ClearDirty();
        t.log.clear();
        c.op(t.manager, a, b, cw, &stranger);
        EXPECT_EQ(Order(t.manager), c.order) << c.name;
        // Notified means that exactly one log entry was written, and that it mentions zorder.
        EXPECT_EQ(t.log.size() == 1 && t.log[0].find("zorder") != std::string::npos, c.notified) << c.name;
        // Changing the z-order alone marks no widget dirty.
        EXPECT_FALSE(a->mDirty || b->mDirty || cw->mDirty) << c.name;
    }
}

TEST(WidgetTreeTest, HitTestFollowsVisibilityInsetsDisablingOpacityAndModality)
{
    Tree t;
    LogWidget* base = t.Top("W", 0, 0, 100, 100);
    LogWidget* panel = t.Top("P", 50, 50, 50, 50);
    panel->SetDisabled(true);
    t.Add(panel, "K", 10, 10, 10, 10);
    LogWidget* holed = t.Top("H", 0, 0, 40, 40);
    holed->mHoleAtLeft = true;
    LogWidget* inset = t.Top("I", 100, 0, 20, 20);
    inset->mInsets.mLeft = 5;
    LogWidget* through = t.Top("N", 0, 100, 20, 20);
    through->mAcceptsMouse = false;
    t.Add(through, "Q", 5, 5, 5, 5);

    struct Case {
        int x, y;
        const char* expected; // null: nothing
        // The expected point relative to the found widget's origin. For example, K sits at 60,60,
        // so 62,62 gives 2,2.
        int localX, localY;
    } cases[] = {
        {30, 10, "H", 30, 10},   {10, 10, "W", 10, 10},
        {55, 55, nullptr, 0, 0}, {62, 62, "K", 2, 2},
        {102, 5, nullptr, 0, 0}, {110, 5, "I", 10, 5},
        {2, 102, nullptr, 0, 0}, {6, 106, "Q", 1, 1},
        {-5, -5, nullptr, 0, 0}, {100000, -100000, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        bool hit = false;
        // Starts at -1, so that a call that leaves them unwritten fails the comparison.
        int lx = -1, ly = -1;
        Widget* w = t.manager.FindWidgetAt(c.x, c.y, t.manager.mDefaultFlags, &hit, &lx, &ly);
        if (!c.expected) {
            EXPECT_EQ(w, nullptr) << c.x << "," << c.y;
            continue;
        }
        ASSERT_NE(w, nullptr) << c.x << "," << c.y;
        EXPECT_EQ(static_cast<LogWidget*>(w)->mName, c.expected) << c.x << "," << c.y;
        EXPECT_EQ(lx, c.localX);
        EXPECT_EQ(ly, c.localY);
        EXPECT_TRUE(hit);
    }

    // Below a modal widget nothing takes the mouse; the modal widget and what is above it still do.
    t.manager.AddBaseModal(holed);
    EXPECT_EQ(t.manager.FindWidgetAt(45, 45, t.manager.mDefaultFlags), nullptr);
    EXPECT_EQ(t.manager.FindWidgetAt(30, 10, t.manager.mDefaultFlags), holed);
    EXPECT_EQ(t.manager.FindWidgetAt(110, 5, t.manager.mDefaultFlags), inset);
    t.manager.RemoveBaseModal(holed);
    // Once H is no longer modal, W answers at 45,45 again.
    EXPECT_EQ(t.manager.FindWidgetAt(45, 45, t.manager.mDefaultFlags), base);

    // With W hidden, 10,10 falls through H's hole onto nothing.
    base->SetVisible(false);
    EXPECT_EQ(t.manager.FindWidgetAt(10, 10, t.manager.mDefaultFlags), nullptr);
}

// The offsets add up along the chain C, B, A: x is 1 + 100 + 3 + 10 = 114 and y is 2 + 200 + 4 +
// 20 = 226. FromRootCoords undoes this.
TEST(WidgetTreeTest, CoordinatesConvertThroughEveryAncestor)
{
    Tree t;
    LogWidget* a = t.Top("A", 10, 20);
    LogWidget* b = t.Add(a, "B", 3, 4);
    LogWidget* c = t.Add(b, "C", 100, 200);
    int x = 0, y = 0;
    c->ToRootCoords(1, 2, x, y);
    EXPECT_EQ(LogWidget::Pt(x, y), "114,226");
    c->FromRootCoords(114, 226, x, y);
    EXPECT_EQ(LogWidget::Pt(x, y), "1,2");
    // A is an ancestor of C; IsBelow does not hold in the other direction or for a widget with
    // itself.
    EXPECT_TRUE(t.manager.IsBelow(a, c));
    EXPECT_FALSE(t.manager.IsBelow(c, a));
    EXPECT_FALSE(t.manager.IsBelow(a, a));
}

// F has focus when its parent P is removed. Removal clears the focus, sends F one focus-loss
// entry, and clears the manager pointer on every widget of the subtree.
TEST(WidgetTreeTest, RemovingAWidgetDetachesItsWholeSubtree)
{
    Tree t;
    LogWidget* panel = t.Top("P", 0, 0, 50, 50);
    LogWidget* field = t.Add(panel, "F", 0, 0, 10, 10);
    t.manager.SetFocusWidget(field);
    ASSERT_EQ(t.manager.mFocusWidget, field);
    t.manager.RemoveWidget(panel);
    EXPECT_EQ(t.manager.mFocusWidget, nullptr);
    EXPECT_EQ(Count(t.log, "F focus-"), 1);
    EXPECT_EQ(field->mManager, nullptr);
    EXPECT_EQ(panel->mManager, nullptr);
    EXPECT_EQ(field->mParent, panel) << "the panel keeps its own children";
    // Adding the panel back attaches the subtree again, but the focus stays empty.
    t.manager.AddWidget(panel);
    EXPECT_EQ(field->mManager, &t.manager);
    EXPECT_EQ(t.manager.mFocusWidget, nullptr);
}

TEST(WidgetTreeTest, RemoveAllChildrenCanDeleteTheWholeSubtree)
{
    // Declared before the manager, so it still exists while the manager deletes the widgets that
    // log into it.
    Log log;
    WidgetManager manager(nullptr);
    // Allocated with new and kept nowhere else, so the call below must free all three widgets.
    auto* panel = new LogWidget("P", &log);
    manager.AddWidget(panel);
    panel->AddWidget(new LogWidget("X", &log));
    panel->AddWidget(new LogWidget("Y", &log));
    // Unlike Tree's destructor, which passes false first, this call passes true. The test expects
    // that to delete P together with X and Y.
    manager.RemoveAllChildren(true, true);
    EXPECT_TRUE(manager.mChildren.empty());
    // Nothing leaks: the sanitizer build checks it.
}

TEST(WidgetTreeTest, AWidgetLivesInOneChildListAtATime)
{
    Tree t;
    LogWidget* first = t.Top("A");
    LogWidget* second = t.Top("B");
    LogWidget* moved = t.Add(first, "M");
    // Adding M under B takes it out of A's list first.
    second->AddWidget(moved);
    EXPECT_TRUE(first->mChildren.empty());
    EXPECT_EQ(moved->mParent, second);
    // Adding it a second time to the same parent does not list it twice.
    second->AddWidget(moved);
    EXPECT_EQ(second->mChildren.size(), 1u);

    // A widget deleted while still in the tree takes itself out rather than leaving a dangling pointer.
    auto* doomed = new LogWidget("D", &t.log, 0, 0, 10, 10);
    t.manager.AddWidget(doomed);
    t.manager.SetFocusWidget(doomed);
    // Deleted while it is still top-level and focused. Afterwards only A and B remain, and the
    // focus is clear.
    delete doomed;
    EXPECT_EQ(t.manager.mChildren.size(), 2u);
    EXPECT_EQ(t.manager.mFocusWidget, nullptr);
    // The update walk must not reach the freed widget.
    t.manager.UpdateWidgets();
}

TEST(WidgetTreeTest, ColorTableAndDigitHelpers)
{
    LogWidget w("W", nullptr);
    int rgb[][3] = {{1, 2, 3}, {4, 5, 6}};
    // A table of two entries: index 0 is 1,2,3 and index 1 is 4,5,6.
    w.SetColorTableRGB(rgb, 2);
    EXPECT_EQ(w.GetColor(1), Color(4, 5, 6, 255));
    // Indexes past the end, and negative ones, read as opaque black.
    EXPECT_EQ(w.GetColor(2), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColor(-1), Color(0, 0, 0, 255));
    EXPECT_EQ(w.GetColorOrDefault(5, Color(9, 9, 9)), Color(9, 9, 9));
    // Setting index 4 in a table of 2 grows it to 5 entries; the gap at 2 and 3 reads as opaque
    // black.
    w.SetColor(4, Color(7, 7, 7));
    EXPECT_EQ(w.mColors.size(), 5u);
    EXPECT_EQ(w.GetColor(3), Color(0, 0, 0, 255));

    struct {
        int n, digits;
    } counts[] = {{0, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {2147483647, 10}, {-5, 1}};
    for (auto& c : counts)
        EXPECT_EQ(w.CountDigits(c.n), c.digits) << c.n;
}

TEST(WidgetTreeTest, DigitStripShowsOneCellPerDigit)
{
    // Cell d of the strip is filled with the blue value (d + 1) x 16; blending may lose a little of it.
    std::vector<uint32_t> strip(100 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 100; ++x)
            strip[y * 100 + x] = 0xFF000000u | static_cast<uint32_t>((x / 10 + 1) * 16);
    // Rounds to the nearest multiple of 16. For example 64 gives (64 + 8) / 16 = 4, which is cell
    // 3. A value blended down to 60 still gives 4.
    auto cell = [](uint32_t v) { return (v + 8) / 16; };
    MemoryImage digits;
    digits.SetBits(strip.data(), 100, 4);
    struct Case {
        int n;
        std::vector<uint32_t> cells; // value at the start of each drawn cell
    } cases[] = {{305, {4, 1, 6}}, {0, {1}}, {7, {8}}};
    for (const Case& c : cases) {
        std::unique_ptr<MemoryImage> canvas(NewCanvas(60, 4, 0));
        Graphics g(canvas.get());
        LogWidget w("W", nullptr);
        // Drawn from x = 1 with a spacing of 2, so each digit takes 10 + 2 = 12 pixels. The first
        // and last column of each cell are checked, then the black gap at x + 10.
        w.DrawNumberFromDigitStrip(g, c.n, 1, 0, &digits, 2);
        for (size_t i = 0; i < c.cells.size(); ++i) {
            int x = 1 + static_cast<int>(i) * 12;
            EXPECT_EQ(cell(At(*canvas, x, 1)), c.cells[i]) << c.n << " cell " << i;
            EXPECT_EQ(cell(At(*canvas, x + 9, 1)), c.cells[i]) << c.n << " cell " << i;
            EXPECT_EQ(At(*canvas, x + 10, 1), 0u) << c.n << " spacing " << i;
        }
        // Nothing is drawn past the last digit.
        EXPECT_EQ(At(*canvas, 1 + static_cast<int>(c.cells.size()) * 12, 1), 0u);
    }
}

TEST(WidgetTreeTest, TheQuietUpdatesOfTheTreeAreTheFewestOfTheWidgetsThatUpdate)
{
    // Reports a fixed number of quiet updates, so the manager's result can be traced as the lowest
    // value among the widgets that count.
    struct QuietWidget : LogWidget {
        QuietWidget(const std::string& name, Log* log, int quiet) : LogWidget(name, log), mQuiet(quiet) {}
        int QuietUpdates() const override { return mQuiet; }
        int mQuiet;
    };
    Tree t;
    auto add = [&t](WidgetContainer* parent, int quiet) {
        t.owned.push_back(std::make_unique<QuietWidget>("q", &t.log, quiet));
        parent->AddWidget(t.owned.back().get());
        return t.owned.back().get();
    };
    // With no widgets, the result is the kQuietForever value.
    EXPECT_EQ(t.manager.QuietUpdates(), Widget::kQuietForever) << "nothing updates";
    LogWidget* low = add(&t.manager, 0);
    LogWidget* panel = add(&t.manager, 30);
    LogWidget* child = add(panel, 7);
    LogWidget* top = add(&t.manager, 12);
    // New widgets are dirty, and anything dirty makes the result 0, so they are cleared first.
    t.ClearDirty();
    EXPECT_EQ(t.manager.QuietUpdates(), 0) << "a widget that answers nothing keeps a wake an update";

    low->mFlagsRemove = FlagUpdate;
    // low no longer updates, so the lowest of panel 30, its child 7 and top 12 is 7.
    EXPECT_EQ(t.manager.QuietUpdates(), 7) << "a child counts; a widget that does not update does not";
    // A widget that redraws on every update makes the result 0.
    child->mFlagsAdd = FlagRedraw;
    EXPECT_EQ(t.manager.QuietUpdates(), 0) << "drawn again every update";
    child->mFlagsAdd = 0;
    top->mDirty = true;
    EXPECT_EQ(t.manager.QuietUpdates(), 0) << "something waits to be drawn";
    top->mDirty = false;

    // Below a modal widget that stops their updates, only the modal one and what lies above count.
    low->mFlagsRemove = 0;
    // top, at 12, becomes the base modal with FlagUpdate as the third argument. low, the panel and
    // its child lie below it and stop counting, which leaves 12.
    t.manager.AddBaseModal(top, 0, FlagUpdate);
    t.ClearDirty();
    EXPECT_EQ(t.manager.QuietUpdates(), 12);
    // Without the modal, low's 0 counts again.
    t.manager.RemoveBaseModal(top);
    t.ClearDirty();
    EXPECT_EQ(t.manager.QuietUpdates(), 0);
}
