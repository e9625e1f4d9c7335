// The X connection and window under an SDL window, for the platform's own calls on them; false on
// other video drivers. In Xlib's terms: a Display* and a Window.
#pragma once

struct SDL_Window;
struct _XDisplay;

namespace Olvarn
{

bool X11WindowOf(SDL_Window* window, _XDisplay*& display, unsigned long& xWindow);

} // namespace Olvarn
