// Root of the widget tree and the single entry of input into it: hover, the widget holding the
// mouse while a button is down, keyboard focus and the table of keys down, and the modal layers.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "widgets/ModalLayer.h"
#include "widgets/Widget.h"
#include "widgets/WidgetContainer.h"

namespace Olvarn
{

class DrawWatch;
class Image;
class KeptPicture;
class WidgetHost;

class WidgetManager : public WidgetContainer
{
public:
    // Key codes 0 to 254 have an entry; 255 and above are delivered but not recorded.
    static constexpr int kKeyTableSize = 255;
    static constexpr int kKeyShift = 16;
    static constexpr int kKeyControl = 17;
    static constexpr int kKeyAlt = 18;
    static constexpr int kKeyTab = 9;
    // Button bits of pressedButtons and downButtons.
    static constexpr int kButtonLeft = 1;
    static constexpr int kButtonRight = 2;
    static constexpr int kButtonMiddle = 4;

    explicit WidgetManager(WidgetHost* app);
    ~WidgetManager() override;

    // Input entry points; each answers true.
    virtual bool OnMouseMove(int x, int y);
    virtual bool OnMouseDown(int x, int y, int clickCode);
    virtual bool OnMouseUp(int x, int y, int clickCode);
    virtual bool OnMouseWheel(int delta);
    virtual bool OnMouseLeftWindow();
    virtual bool OnKeyDown(int key);
    virtual bool OnKeyUp(int key);
    virtual bool OnChar(char c);

    // The application window gained or lost the foreground.
    virtual void OnAppActivated();
    virtual void OnAppDeactivated();
    virtual void ReleaseMouseButtons();
    // Forgets every key as down without telling anyone (after a system pop-up or a mode switch).
    void ClearKeyTable() { mKeyDown.fill(false); }
    bool IsKeyDown(int key) const { return key >= 0 && key < kKeyTableSize && mKeyDown[static_cast<size_t>(key)]; }

    void SetFocusWidget(Widget* widget);

    void AddBaseModal(Widget* widget);
    void AddBaseModal(Widget* widget, int flagsAdd, int flagsRemove);
    void RemoveBaseModal(Widget* widget);
    // Clears the widget from the saved modal and focus widgets of every layer.
    void ScrubModalLayers(Widget* widget);

    virtual bool UpdateWidgets();
    virtual bool UpdateWidgetsFraction(float fraction);
    // The fewest quiet updates of the widgets that update (see Widget::QuietUpdates); 0 while a
    // widget waits to be drawn or is marked to be drawn every update.
    virtual int QuietUpdates() const;
    virtual bool DrawWidgets();
    // The screen area the last DrawWidgets drew, clipped to the screen: all a present needs to show.
    const Rect& DrawnArea() const { return mDrawnArea; }
    // The pieces of that area the last DrawWidgets drew; empty when only the area is known.
    const std::vector<Rect>& DrawnPieces() const { return mShownPieces; }
    // Draws every visible top-level widget whole into g, bottom to top with the flags a frame draws
    // them with: what a frame drawn from scratch shows. Nothing a partial frame counts on changes:
    // what waits to be drawn stays waiting, the kept picture and its parts are not touched. after,
    // when given, runs after each widget drawn.
    void DrawWhole(Graphics& g, const std::function<void(const Widget&)>& after = nullptr);

    // Names the top-level widget drawn first over a kept picture of every top-level widget below it,
    // or none (null). The ones below are then drawn off the screen, only where they changed, and each
    // frame that changed anything shows that picture again with the named widget and all above it
    // drawn whole over it: what moves on top no longer makes the still ones below draw again.
    void KeepPictureBelow(Widget* widget);
    Widget* KeptPictureWidget() const { return mKeepBelow; }
    // What frames over the kept picture touch, for a benchmark to weigh: the pieces drawn into it,
    // and the pixels compared with the screen, found differing (rows' runs) and copied whole.
    struct KeptTraffic {
        std::vector<Rect> mDrawn;
        int64_t mCompared = 0, mDiffering = 0, mCopied = 0;
    };
    // Counted into traffic from the next draw on, while it is set; null stops counting.
    void CountKeptTraffic(KeptTraffic* traffic) { mKeptTraffic = traffic; }
    // Whether the next draw keeps the picture below this widget: it is named, still top-level, and
    // the screen is one whose picture can be kept (not drawn in 3D, not on hardware only).
    bool KeepsPictureBelow(const Widget* widget) const;
    // Whether the top-level widget is the named one or above it while the last draw kept the picture:
    // it is drawn whole over that picture each frame, so what lies under it need not draw again.
    bool DrawsOverKeptPicture(const Widget* child) const;
    // Where a widget over the kept picture painted: a widget within its bounds (its rectangle), or
    // one place where one that paints anywhere did (no widget; mPainter names it).
    struct OverlayPart {
        const Widget* mWidget = nullptr;
        Rect mArea;
        // Which of the widgets over the picture painted it, counted up from the named one.
        int mLevel = 0;
        // Where on the screen the widget hides what lies under it (empty when nowhere).
        Rect mOpaque;
        const Widget* mPainter = nullptr;
        // For a thing told by a widget that paints anywhere: what it shows, when told; whether it stands
        // as the last frame drew it; whether this frame draws it.
        uint64_t mLook = 0;
        bool mLookKnown = false;
        bool mStill = false;
        bool mDrawn = true;
    };

    // Marks an area of the screen to be drawn again by every top-level widget that can paint there,
    // from the lowest up: what was drawn there, by whatever widget, is drawn anew.
    void InvalidateScreenArea(const Rect& area);

    virtual void SetScreenSize(int width, int height);
    void RecheckMouse();
    void TrackMouse(int x, int y);
    void ForgetWidget(Widget* widget);
    // Sets the application's cursor by number (0 pointer, 1 hand, ...).
    void SetAppCursor(int number);

    WidgetHost* mApp = nullptr;
    Image* mScreenImage = nullptr;
    int mScreenWidth = 0;
    int mScreenHeight = 0;
    bool mAppHasFocus = true;
    Widget* mFocusWidget = nullptr;
    Widget* mPressedWidget = nullptr;
    Widget* mHoverWidget = nullptr;
    Widget* mModalWidget = nullptr;
    int mBelowModalFlagsAdd = 0;
    int mBelowModalFlagsRemove = 0;
    int mDefaultBelowModalFlagsAdd = 0;
    int mDefaultBelowModalFlagsRemove = FlagMouse | FlagFocus;
    std::vector<ModalLayer> mModalLayers;
    bool mMouseInWindow = false;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    int mPressedButtons = 0;
    int mDownButtons = 0;
    std::array<bool, kKeyTableSize> mKeyDown{};
    int mDefaultFlags = FlagDefault;
    Rect mDrawnArea;
    std::vector<Rect> mShownPieces;

    static int ButtonBitForClickCode(int clickCode);

protected:
    Rect CoverBounds() const override { return Rect(0, 0, mScreenWidth, mScreenHeight); }

private:
    FlagsMod MakeFlagsMod() const;
    Widget* WidgetAt(int x, int y, int& localX, int& localY);
    void LeaveHover();
    void EnterHover(Widget* widget);
    void ReleaseButtonsOn(Widget* widget, int buttons);
    void DragTo(int x, int y);
    void SetBaseModal(Widget* widget, int flagsAdd, int flagsRemove);
    bool Is3DDrawing() const;
    // Whether the widget's draws are compared from frame to frame (see Widget::mWatchesDraw).
    bool IsDrawWatched(const Widget& child) const;
    // Draws the watched widgets into the watch's recorder and marks where they differ from the last
    // frame's, and where those no longer watched drew.
    void WatchDraws(FlagsMod mod);
    // Draws the top-level widgets from the first up to stop (all when null) by their dirty areas.
    bool DrawTopLevel(FlagsMod& mod, Graphics& screen, Widget* stop = nullptr);
    // Makes the kept picture ready for this draw, or lets it go; true when this draw keeps it.
    bool PrepareKeptPicture();
    bool DrawOverKeptPicture(FlagsMod& mod, Graphics& screen);
    // Where the named widget and those above it may paint on the screen.
    std::vector<OverlayPart> OverlayParts() const;
    // A piece of the screen that changed, and the level of what changed it (-1: the picture).
    struct ChangedPiece {
        Rect mArea;
        int mLevel;
        bool mLastFrame;
    };
    void AddOverlayChanges(const std::vector<OverlayPart>& parts, const std::vector<uint8_t>& lastMatched,
                           std::vector<ChangedPiece>& pieces) const;
    // Marks the things told with their looks that stand as the last frame drew them; a flag for each of
    // the last frame's parts says whether one of this frame's matched it.
    std::vector<uint8_t> MatchStillParts(std::vector<OverlayPart>& parts) const;
    // What of the areas drawn into the kept picture shows otherwise than the screen, as changed pieces;
    // the screen is mended on the way where it can be, and mended gets where it now shows the picture.
    void AddChangesBelow(std::vector<Rect> drawn, std::vector<ChangedPiece>& pieces, std::vector<Rect>& mended);
    // Where widgets within their bounds stood in the last frame, and room for one area's rectangles.
    struct MendScratch {
        std::vector<Rect> mWidgetAreas, mDiffering, mUnder;
    };
    void AddMendedArea(const ChangedPiece& area, MendScratch& scratch, std::vector<ChangedPiece>& pieces,
                       std::vector<Rect>& mended);
    // A widget over the picture that stands as it was drawn and hides what lies under part of it: its
    // level in this frame and in the last.
    struct Hider {
        const Widget* mWidget;
        Rect mOpaque;
        int mLevel;
        int mLastLevel;
    };
    std::vector<Hider> StillOpaqueParts(const std::vector<OverlayPart>& parts) const;
    void DrawOverlay(FlagsMod& mod, Graphics& screen, const std::vector<Rect>& pieces,
                     const std::vector<Hider>& hiders);
    // Draws again whole every still thing not yet drawn that meets the pieces, and shows all of it but
    // what a hider above it hides: what it then covers may reach another. Returns how many it adds.
    size_t AddStillPartsMet(std::vector<Rect>& pieces, const std::vector<Hider>& hiders);
    void AddShownAgain(std::vector<Rect>& pieces, const std::vector<Hider>& hiders);
    // Where a widget that paints anywhere may paint within the holes, by this frame's overlay parts.
    std::vector<Rect> HiddenReach(const Widget& child, const std::vector<Rect>& holes) const;
    // Draws one top-level widget as it waits to be drawn, or clipped to a piece of the screen.
    void DrawChild(FlagsMod& mod, Graphics& screen, Widget& child, bool is3D, const Rect* piece);
    // Draws the child within each of the screen's pieces it can reach; true when it drew any.
    bool DrawChildPieces(FlagsMod& mod, Graphics& screen, Widget& child);
    // Clips g to what of child waits to be drawn and returns that area on the screen.
    Rect AreaToDraw(const Widget& child, Graphics& g, bool is3D) const;

    Widget* mKeepBelow = nullptr;
    std::unique_ptr<KeptPicture> mKeptPicture;
    // Set when a picture could not be made or drawn on for the named widget; cleared by naming again.
    bool mKeptFailed = false;
    // Where the widgets over the kept picture could paint at the last draw, and those drawn into it.
    // What the named widget and those above it covered at the last draw.
    std::vector<OverlayPart> mOverlay;
    // Collects what each widget draw covers while the kept picture is drawn; null otherwise.
    std::vector<Rect>* mDrawnPieces = nullptr;
    std::vector<Widget*> mKeptBelow;
    KeptTraffic* mKeptTraffic = nullptr;
    std::unique_ptr<DrawWatch> mDrawWatch;
};

} // namespace Olvarn
