// Mouse, keyboard and activation dispatch, focus, modal layers, and the per-frame update and draw of
// the top-level widgets.
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <memory>

#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/DrawWatch.h"
#include "widgets/KeptPicture.h"
#include "widgets/WidgetHost.h"

namespace Olvarn
{

namespace
{

void DetachSubtree(WidgetContainer* container)
{
    for (Widget* child : container->mChildren) {
        child->mManager = nullptr;
        DetachSubtree(child);
    }
}

} // namespace

WidgetManager::WidgetManager(WidgetHost* app)
    : mApp(app), mKeptPicture(std::make_unique<KeptPicture>()), mDrawWatch(std::make_unique<DrawWatch>())
{
    mManager = this;
}

WidgetManager::~WidgetManager()
{
    // Widgets still in the tree outlive the manager; they must not reach it any more.
    DetachSubtree(this);
}

int WidgetManager::ButtonBitForClickCode(int clickCode)
{
    if (clickCode < 0)
        return kButtonRight;
    return clickCode == 3 ? kButtonMiddle : kButtonLeft;
}

FlagsMod WidgetManager::MakeFlagsMod() const
{
    FlagsMod mod;
    mod.mFlags = mDefaultFlags;
    mod.mBelowModalFlags = (mDefaultFlags | mBelowModalFlagsAdd) & ~mBelowModalFlagsRemove;
    mod.mIsAboveModal = mModalWidget == nullptr;
    return mod;
}

Widget* WidgetManager::WidgetAt(int x, int y, int& localX, int& localY)
{
    localX = 0;
    localY = 0;
    return FindWidgetAt(x, y, mDefaultFlags, nullptr, &localX, &localY);
}

void WidgetManager::SetAppCursor(int number)
{
    if (!mApp)
        return;
    mApp->SetCursor(number);
}

// ---- Hover ----

void WidgetManager::LeaveHover()
{
    Widget* old = mHoverWidget;
    if (!old)
        return;
    mHoverWidget = nullptr;
    old->mIsHovered = false;
    old->OnMouseLeave();
    if (old->mShowsHandCursor)
        old->ShowHandCursor(false);
}

void WidgetManager::EnterHover(Widget* widget)
{
    mHoverWidget = widget;
    widget->mIsHovered = true;
    widget->OnMouseEnter();
    if (widget->mShowsHandCursor)
        widget->ShowHandCursor(true);
}

void WidgetManager::TrackMouse(int x, int y)
{
    int oldX = mLastMouseX, oldY = mLastMouseY;
    mLastMouseX = x;
    mLastMouseY = y;
    int localX = 0, localY = 0;
    Widget* widget = WidgetAt(x, y, localX, localY);
    if (widget != mHoverWidget) {
        LeaveHover();
        if (widget) {
            EnterHover(widget);
            // The enter handler may have changed the tree; only a widget still hovered hears the move.
            if (mHoverWidget == widget)
                widget->OnMouseMove(localX, localY);
        }
    } else if (widget && (x != oldX || y != oldY)) {
        widget->OnMouseMove(localX, localY);
    }
}

void WidgetManager::RecheckMouse()
{
    if (mPressedWidget) {
        int localX = 0, localY = 0;
        if (mHoverWidget && WidgetAt(mLastMouseX, mLastMouseY, localX, localY) != mHoverWidget)
            LeaveHover();
        return;
    }
    if (mMouseInWindow)
        TrackMouse(mLastMouseX, mLastMouseY);
}

// ---- Mouse ----

bool WidgetManager::OnMouseMove(int x, int y)
{
    if (mPressedWidget && mPressedButtons != 0) {
        DragTo(x, y);
        return true;
    }
    mMouseInWindow = true;
    TrackMouse(x, y);
    return true;
}

void WidgetManager::DragTo(int x, int y)
{
    mMouseInWindow = true;
    mLastMouseX = x;
    mLastMouseY = y;
    Widget* pressed = mPressedWidget;
    if (mHoverWidget && mHoverWidget != pressed)
        LeaveHover();
    int localX = 0, localY = 0;
    pressed->FromRootCoords(x, y, localX, localY);
    pressed->OnMouseDrag(localX, localY);
    if (mPressedWidget != pressed)
        return; // the drag handler let go of the mouse
    Widget* under = WidgetAt(x, y, localX, localY);
    if (under == pressed) {
        if (!mHoverWidget)
            EnterHover(pressed);
    } else {
        LeaveHover();
    }
}

bool WidgetManager::OnMouseDown(int x, int y, int clickCode)
{
    int bit = ButtonBitForClickCode(clickCode);
    mDownButtons |= bit;
    TrackMouse(x, y);
    int localX = 0, localY = 0;
    Widget* widget = WidgetAt(x, y, localX, localY);
    if (mPressedWidget) {
        // The mouse stays with the widget that holds it.
        widget = mPressedWidget;
        widget->FromRootCoords(x, y, localX, localY);
    }
    mPressedButtons |= bit;
    mPressedWidget = widget;
    if (!widget)
        return true;
    if (widget->AcceptsFocus())
        SetFocusWidget(widget);
    widget->mIsPressed = true;
    widget->OnMouseDown(localX, localY, clickCode);
    return true;
}

bool WidgetManager::OnMouseUp(int x, int y, int clickCode)
{
    int bit = ButtonBitForClickCode(clickCode);
    mDownButtons &= ~bit;
    Widget* widget = mPressedWidget;
    mLastMouseX = x;
    mLastMouseY = y;
    if (widget && (mPressedButtons & bit)) {
        mPressedButtons &= ~bit;
        if (mPressedButtons == 0) {
            mPressedWidget = nullptr;
            widget->mIsPressed = false;
        }
        int localX = 0, localY = 0;
        widget->FromRootCoords(x, y, localX, localY);
        widget->OnMouseUp(localX, localY, clickCode);
    } else {
        mPressedButtons &= ~bit;
    }
    // A release that ran a modal window (a dialog run until closed) saw the pointer move on while it
    // was open: hover goes to where the pointer is now, not back to where the click was.
    TrackMouse(mLastMouseX, mLastMouseY);
    return true;
}

void WidgetManager::ReleaseButtonsOn(Widget* widget, int buttons)
{
    static constexpr struct {
        int bit, code;
    } kButtons[] = {{kButtonLeft, 1}, {kButtonRight, -1}, {kButtonMiddle, 3}};
    for (const auto& button : kButtons) {
        if (!(buttons & button.bit))
            continue;
        widget->mIsPressed = false;
        int localX = 0, localY = 0;
        widget->FromRootCoords(mLastMouseX, mLastMouseY, localX, localY);
        widget->OnMouseUp(localX, localY, button.code);
    }
}

bool WidgetManager::OnMouseLeftWindow()
{
    mMouseInWindow = false;
    LeaveHover();
    return true;
}

bool WidgetManager::OnMouseWheel(int delta)
{
    if (mFocusWidget)
        mFocusWidget->OnMouseWheel(delta);
    return true;
}

void WidgetManager::ReleaseMouseButtons()
{
    Widget* widget = mPressedWidget;
    int buttons = mPressedButtons;
    mPressedButtons = 0;
    mPressedWidget = nullptr;
    if (widget && buttons)
        ReleaseButtonsOn(widget, buttons);
}

// ---- Keyboard ----

bool WidgetManager::OnKeyDown(int key)
{
    if (key >= 0 && key < kKeyTableSize)
        mKeyDown[static_cast<size_t>(key)] = true;
    if (mFocusWidget)
        mFocusWidget->OnKeyDown(key);
    return true;
}

bool WidgetManager::OnKeyUp(int key)
{
    if (key >= 0 && key < kKeyTableSize)
        mKeyDown[static_cast<size_t>(key)] = false;
    // Ctrl+Tab belongs to the system's window switching, not to the widgets.
    if (key == kKeyTab && IsKeyDown(kKeyControl))
        return true;
    if (mFocusWidget)
        mFocusWidget->OnKeyUp(key);
    return true;
}

bool WidgetManager::OnChar(char c)
{
    if (c == '\t' && IsKeyDown(kKeyControl))
        return true;
    if (mFocusWidget)
        mFocusWidget->OnChar(c);
    return true;
}

// ---- Focus and activation ----

void WidgetManager::SetFocusWidget(Widget* widget)
{
    if (widget == mFocusWidget)
        return;
    Widget* old = mFocusWidget;
    mFocusWidget = nullptr;
    if (old)
        old->OnFocusLost();
    if (widget && widget->mManager == this) {
        mFocusWidget = widget;
        if (mAppHasFocus)
            widget->OnFocusGained();
    }
}

void WidgetManager::OnAppActivated()
{
    if (mAppHasFocus)
        return;
    mAppHasFocus = true;
    if (mFocusWidget)
        mFocusWidget->OnFocusGained();
}

void WidgetManager::OnAppDeactivated()
{
    if (!mAppHasFocus)
        return;
    mDownButtons = 0;
    // The key-ups of keys held while the window goes will never arrive; send them now.
    for (int key = 0; key < kKeyTableSize; ++key) {
        if (!mKeyDown[static_cast<size_t>(key)])
            continue;
        mKeyDown[static_cast<size_t>(key)] = false;
        if (key == kKeyTab && IsKeyDown(kKeyControl))
            continue;
        if (mFocusWidget)
            mFocusWidget->OnKeyUp(key);
    }
    mAppHasFocus = false;
    if (mFocusWidget)
        mFocusWidget->OnFocusLost();
}

void WidgetManager::ForgetWidget(Widget* widget)
{
    if (!widget)
        return;
    if (widget == mHoverWidget)
        LeaveHover();
    if (widget == mPressedWidget) {
        int buttons = mPressedButtons;
        mPressedWidget = nullptr;
        mPressedButtons = 0;
        ReleaseButtonsOn(widget, buttons);
    }
    if (widget == mFocusWidget) {
        mFocusWidget = nullptr;
        widget->OnFocusLost();
    }
    if (widget == mModalWidget)
        mModalWidget = nullptr;
}

// ---- Modal layers ----

void WidgetManager::SetBaseModal(Widget* widget, int flagsAdd, int flagsRemove)
{
    mModalWidget = widget;
    mBelowModalFlagsAdd = flagsAdd;
    mBelowModalFlagsRemove = flagsRemove;
    if (!widget)
        return;
    if (flagsRemove & FlagMouse) {
        if (mHoverWidget && IsBelow(mHoverWidget, widget))
            LeaveHover();
        if (mPressedWidget && IsBelow(mPressedWidget, widget)) {
            Widget* pressed = mPressedWidget;
            int buttons = mPressedButtons;
            mPressedWidget = nullptr;
            mPressedButtons = 0;
            ReleaseButtonsOn(pressed, buttons);
        }
    }
    if ((flagsRemove & FlagFocus) && mFocusWidget && IsBelow(mFocusWidget, widget)) {
        Widget* old = mFocusWidget;
        mFocusWidget = nullptr;
        old->OnFocusLost();
    }
}

void WidgetManager::AddBaseModal(Widget* widget)
{
    AddBaseModal(widget, mDefaultBelowModalFlagsAdd, mDefaultBelowModalFlagsRemove);
}

void WidgetManager::AddBaseModal(Widget* widget, int flagsAdd, int flagsRemove)
{
    ModalLayer layer;
    layer.mWidget = widget;
    layer.mPreviousModalWidget = mModalWidget;
    layer.mPreviousFocusWidget = mFocusWidget;
    layer.mPreviousFlagsAdd = mBelowModalFlagsAdd;
    layer.mPreviousFlagsRemove = mBelowModalFlagsRemove;
    mModalLayers.push_back(layer);
    SetBaseModal(widget, flagsAdd, flagsRemove);
}

void WidgetManager::RemoveBaseModal(Widget* widget)
{
    if (mModalLayers.empty() || mModalLayers.back().mWidget != widget)
        return;
    while (!mModalLayers.empty()) {
        ModalLayer layer = mModalLayers.back();
        SetBaseModal(layer.mPreviousModalWidget, layer.mPreviousFlagsAdd, layer.mPreviousFlagsRemove);
        if (!mFocusWidget && layer.mPreviousFocusWidget) {
            mFocusWidget = layer.mPreviousFocusWidget;
            mFocusWidget->OnFocusGained();
        }
        mModalLayers.pop_back();
        if (layer.mPreviousModalWidget)
            break;
    }
}

void WidgetManager::ScrubModalLayers(Widget* widget)
{
    for (ModalLayer& layer : mModalLayers) {
        if (layer.mPreviousModalWidget == widget)
            layer.mPreviousModalWidget = nullptr;
        if (layer.mPreviousFocusWidget == widget)
            layer.mPreviousFocusWidget = nullptr;
    }
}

// ---- Frame ----

bool WidgetManager::UpdateWidgets()
{
    FlagsMod mod = MakeFlagsMod();
    ++mUpdateCount;
    mLastUpdateSeen = mUpdateCount;
    UpdateTree(mod);
    return mDirty;
}

namespace
{

// Walks as UpdateTree does: only widgets that the flag word lets update are asked, and the modal
// widget, once passed, stays passed for the rest of the walk.
int QuietTree(const WidgetContainer& node, FlagsMod& mod, const Widget* modal)
{
    const int savedFlags = mod.mFlags, savedBelowModal = mod.mBelowModalFlags;
    mod.mFlags = (mod.mFlags | node.mFlagsAdd) & ~node.mFlagsRemove;
    mod.mBelowModalFlags = (mod.mBelowModalFlags | node.mFlagsAdd) & ~node.mFlagsRemove;
    const int flags = mod.Applicable();
    int quiet = Widget::kQuietForever;
    if (flags & FlagUpdate) {
        const Widget* widget = dynamic_cast<const Widget*>(&node);
        if (widget)
            quiet = widget->QuietUpdates();
    }
    for (const Widget* child : node.mChildren) {
        if (quiet <= 0)
            break;
        if (child == modal)
            mod.mIsAboveModal = true;
        quiet = std::min(quiet, QuietTree(*child, mod, modal));
    }
    mod.mFlags = savedFlags;
    mod.mBelowModalFlags = savedBelowModal;
    return (flags & FlagRedraw) ? 0 : quiet;
}

} // namespace

int WidgetManager::QuietUpdates() const
{
    // As DrawWidgets tells whether anything waits to be drawn.
    for (const Widget* child : mChildren)
        if (child->mDirty)
            return 0;
    FlagsMod mod = MakeFlagsMod();
    return QuietTree(*this, mod, mModalWidget);
}

bool WidgetManager::UpdateWidgetsFraction(float fraction)
{
    FlagsMod mod = MakeFlagsMod();
    UpdateFractionTree(mod, fraction);
    return mDirty;
}

bool WidgetManager::Is3DDrawing() const
{
    return mApp && mApp->Is3DEnabled();
}

bool WidgetManager::DrawWidgets()
{
    FlagsMod mod = MakeFlagsMod();
    // Before the kept picture is checked: the marks see the widgets as their updates did.
    for (Widget* child : mChildren)
        child->MarkChangesForDraw();
    const bool keep = PrepareKeptPicture();
    // After the picture is prepared: it decides which widgets tell where they paint instead.
    WatchDraws(mod);
    mShownPieces.clear();
    bool anyDirty = false;
    for (Widget* child : mChildren)
        anyDirty = anyDirty || child->mDirty;
    if (!anyDirty) {
        mDrawnArea.Clear();
        mDirtyAreas.clear();
        return false;
    }
    Graphics screen(mScreenImage);
    // A display image stays locked for the whole draw, so each widget's draw does not lock again.
    struct SurfaceLockScope {
        DDImage* mImage = nullptr;
        ~SurfaceLockScope()
        {
            if (mImage)
                mImage->UnlockSurface();
        }
    } lockScope;
    auto* surfaceImage = dynamic_cast<DDImage*>(mScreenImage);
    if (surfaceImage && surfaceImage->LockSurface())
        lockScope.mImage = surfaceImage;
    if (keep)
        return DrawOverKeptPicture(mod, screen);
    mDrawnPieces = &mShownPieces;
    const bool drawn = DrawTopLevel(mod, screen);
    mDrawnPieces = nullptr;
    return drawn;
}

bool WidgetManager::DrawTopLevel(FlagsMod& mod, Graphics& screen, Widget* stop)
{
    bool is3D = Is3DDrawing();
    bool drewAny = false;
    mDrawnArea.Clear();
    // Every widget is drawn within each piece it reaches, asked or not: pieces past the bound join into
    // larger ones, and a widget's own area is the box around all it asked for, so what is drawn again
    // under a widget may reach one that never heard of it.
    const bool byPieces = !is3D && !mDirtyAreas.empty();
    // A 3D frame draws a widget whole even where it asked for a part (see AreaToDraw), over siblings
    // above that were asked for nothing: once a visible widget is drawn, every visible one is, in order.
    const bool whole = is3D && std::any_of(mChildren.begin(), mChildren.end(),
                                           [](const Widget* child) { return child->mIsVisible && child->mDirty; });
    mUpdateIterator = mChildren.begin();
    while (mUpdateIterator != mChildren.end() && *mUpdateIterator != stop) {
        mUpdateIteratorMoved = false;
        Widget* child = *mUpdateIterator;
        if (child == mModalWidget)
            mod.mIsAboveModal = true;
        const bool redraw = child->mDirty || whole;
        if (child->mIsVisible && redraw && !(byPieces && child->mDirtyPartly)) {
            DrawChild(mod, screen, *child, is3D, nullptr);
            drewAny = true;
            child->mDirty = false;
        } else if (child->mIsVisible && byPieces) {
            // A widget that did not ask is drawn again too where a piece reaches it: what lies
            // below it was.
            drewAny = DrawChildPieces(mod, screen, *child) || drewAny;
            child->mDirty = false;
        }
        child->mDirtyPartly = child->mDirty && child->mDirtyPartly;
        if (!mUpdateIteratorMoved && mUpdateIterator != mChildren.end())
            ++mUpdateIterator;
    }
    mUpdateIteratorMoved = false;
    mDirtyAreas.clear();
    return drewAny;
}

bool WidgetManager::DrawChildPieces(FlagsMod& mod, Graphics& screen, Widget& child)
{
    bool drew = false;
    const bool above = mod.mIsAboveModal;
    for (const Rect& piece : mDirtyAreas) {
        if (child.mClipToBounds && piece.Intersection(child.GetRect()).mWidth <= 0)
            continue;
        // The walk's flags are the same for every piece.
        mod.mIsAboveModal = above;
        DrawChild(mod, screen, child, false, &piece);
        drew = true;
    }
    return drew;
}

void WidgetManager::DrawChild(FlagsMod& mod, Graphics& screen, Widget& child, bool is3D, const Rect* piece)
{
    Graphics g(screen);
    g.SetFastScaling(!is3D);
    g.SetBilinear(is3D);
    g.Translate(child.mX, child.mY);
    if (piece) {
        g.IntersectClip(piece->mX - child.mX, piece->mY - child.mY, piece->mWidth, piece->mHeight);
        const Rect drawn = piece->Intersection(Rect(0, 0, mScreenWidth, mScreenHeight));
        mDrawnArea = RectUnion(mDrawnArea, drawn);
        if (mDrawnPieces)
            mDrawnPieces->push_back(drawn);
    } else {
        const Rect drawn = AreaToDraw(child, g, is3D);
        mDrawnArea = RectUnion(mDrawnArea, drawn);
        if (mDrawnPieces)
            mDrawnPieces->push_back(drawn);
    }
    child.DrawTree(mod, g);
}

Rect WidgetManager::AreaToDraw(const Widget& child, Graphics& g, bool is3D) const
{
    const Rect screen(0, 0, mScreenWidth, mScreenHeight);
    // A 3D frame is drawn whole, so a part of a widget is not drawn alone there.
    if (child.mDirtyPartly && !is3D) {
        const Rect& area = child.mDirtyArea;
        g.IntersectClip(area.mX, area.mY, area.mWidth, area.mHeight);
        return Rect(area.mX + child.mX, area.mY + child.mY, area.mWidth, area.mHeight).Intersection(screen);
    }
    // A widget that does not clip to its bounds may paint anywhere.
    if (!child.mClipToBounds)
        return screen;
    return Rect(child.mX, child.mY, child.mWidth, child.mHeight).Intersection(screen);
}

namespace
{

// What a draw may change of a node's bookkeeping: its marks of what waits to be drawn and the cursor
// of its walk.
struct DrawMarks {
    WidgetContainer* mNode;
    bool mDirty, mDirtyPartly, mIteratorMoved;
    Rect mDirtyArea;
    WidgetContainer::WidgetList::iterator mIterator;
};

void SaveDrawMarks(WidgetContainer& node, std::vector<DrawMarks>& out)
{
    out.push_back(
        {&node, node.mDirty, node.mDirtyPartly, node.mUpdateIteratorMoved, node.mDirtyArea, node.mUpdateIterator});
    for (Widget* child : node.mChildren)
        SaveDrawMarks(*child, out);
}

} // namespace

void WidgetManager::DrawWhole(Graphics& g, const std::function<void(const Widget&)>& after)
{
    // A draw clears the marks of the children it walks, and a widget's draw may ask for another.
    std::vector<DrawMarks> marks;
    SaveDrawMarks(*this, marks);
    const std::vector<Rect> dirtyAreas = mDirtyAreas;
    FlagsMod mod = MakeFlagsMod();
    const bool is3D = Is3DDrawing();
    const std::vector<Widget*> children(mChildren.begin(), mChildren.end());
    for (Widget* child : children) {
        if (child == mModalWidget)
            mod.mIsAboveModal = true;
        if (!child->mIsVisible)
            continue;
        Graphics childGraphics(g);
        childGraphics.SetFastScaling(!is3D);
        childGraphics.SetBilinear(is3D);
        childGraphics.Translate(child->mX, child->mY);
        child->DrawTree(mod, childGraphics);
        if (after)
            after(*child);
    }
    for (const DrawMarks& m : marks) {
        m.mNode->mDirty = m.mDirty;
        m.mNode->mDirtyPartly = m.mDirtyPartly;
        m.mNode->mDirtyArea = m.mDirtyArea;
        m.mNode->mUpdateIterator = m.mIterator;
        m.mNode->mUpdateIteratorMoved = m.mIteratorMoved;
    }
    mDirtyAreas = dirtyAreas;
}

void WidgetManager::SetScreenSize(int width, int height)
{
    if (width == mScreenWidth && height == mScreenHeight)
        return;
    mScreenWidth = width;
    mScreenHeight = height;
}

} // namespace Olvarn
