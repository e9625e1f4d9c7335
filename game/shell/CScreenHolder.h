// The widget through which every screen change passes: a new screen waits as pending and replaces
// the current one in the holder's own update, never in the middle of another widget's update.
#pragma once

#include <functional>
#include <memory>

#include "shell/CScreen.h"
#include "widgets/Widget.h"

namespace tilvan
{

class CScreenHolder : public Olvarn::Widget
{
public:
    // Reaches the window's size, the widget manager and the deferred deletion through the game's door.
    CScreenHolder() = default;
    ~CScreenHolder() override;

    // Takes the current screen out of the widget manager and keeps `next` for the next update.
    void SetScreen(CScreen* next);
    void Update() override;
    // Quiet while no screen waits to be put in place.
    int QuietUpdates() const override { return pending ? 0 : kQuietForever; }
    // Puts a screen set with SetScreen in place now instead of at the next update.
    void TakePending();
    // Removes the holder and the current screen from the widget manager; it and a screen still
    // waiting leave and are deleted.
    void RemoveScreen();
    // Takes a screen's leaving step; a screen that could not write what it keeps is logged as an error.
    static void LeaveScreen(CScreen& screen);
    // Tells the player, once, that a write of their files failed since the last one that worked.
    static void TellUnsavedProgress();

    // The screen that follows the loading screen; a folder above the shell installs its maker.
    using ScreenMaker = std::function<CScreen*()>;
    static void SetFirstScreenMaker(ScreenMaker maker) { FirstScreenMakerSlot() = std::move(maker); }
    static const ScreenMaker& FirstScreenMaker() { return FirstScreenMakerSlot(); }

    CScreen* Current() const { return current.get(); }
    CScreen* Pending() const { return pending.get(); }

private:
    static ScreenMaker& FirstScreenMakerSlot()
    {
        static ScreenMaker maker;
        return maker;
    }

    std::unique_ptr<CScreen> current;
    std::unique_ptr<CScreen> pending;
};

} // namespace tilvan
