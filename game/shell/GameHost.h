// What the game's door asks of the game application itself: the operations on screens, the window
// and the shutdown that only the game's own application offers. The application implements it and
// installs itself in the door for its lifetime.
#pragma once

#include <string>

namespace tilvan
{

class CScreen;

class GameHost
{
public:
    // Takes ownership of `screen`, which replaces the current one at the screen holder's next update.
    virtual void SetScreen(CScreen* screen) = 0;
    // Shuts down even while a level blocks it.
    virtual void Quit() = 0;
    virtual void MinimizeWindow() = 0;
    // Hands an address to the desktop; false when the desktop did not take it.
    virtual bool OpenPage(const std::string& url) = 0;
    // While blocked, a shutdown the player asks for (closing the window) is held back.
    virtual void SetShutdownBlocked(bool blocked) = 0;
    virtual bool IsCheatsEnabled() const = 0;
    virtual void AddScreenPause(bool add) = 0;
    virtual void FocusScreen() = 0;
    // True for the current or the pending screen.
    virtual bool IsLiveScreen(const CScreen* screen) const = 0;

protected:
    ~GameHost() = default;
};

} // namespace tilvan
