// The main window's standing with the desktop and the player: focus, minimised, active (focused and
// not minimised, as last acted on), the mouse inside, a system message box up, hidden, and the
// Ctrl and Alt keys held.
#pragma once

namespace Olvarn
{

class WindowFocus
{
public:
    bool HasFocus() const { return mHasFocus; }
    void SetHasFocus(bool focus) { mHasFocus = focus; }
    bool Minimized() const { return mMinimized; }
    void SetMinimized(bool minimized) { mMinimized = minimized; }
    // Active as the application last acted on it (mutes, widget notices); ShouldBeActive says what
    // focus and minimising ask for now.
    bool Active() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    bool ShouldBeActive() const { return mHasFocus && !mMinimized; }
    bool MouseIn() const { return mMouseIn; }
    void SetMouseIn(bool inside) { mMouseIn = inside; }
    // A system message box is up: keys go to it, not to the widgets.
    bool InSystemPopup() const { return mInSystemPopup; }
    void SetInSystemPopup(bool up) { mInSystemPopup = up; }
    bool Hidden() const { return mIsHidden; }
    void SetHidden(bool hidden) { mIsHidden = hidden; }
    bool CtrlDown() const { return mCtrlDown; }
    void SetCtrlDown(bool down) { mCtrlDown = down; }
    bool AltDown() const { return mAltDown; }
    void SetAltDown(bool down) { mAltDown = down; }

private:
    bool mHasFocus = true;
    bool mMinimized = false;
    bool mActive = true;
    bool mMouseIn = false;
    bool mInSystemPopup = false;
    bool mIsHidden = false;
    bool mCtrlDown = false;
    bool mAltDown = false;
};

} // namespace Olvarn
