// A hidden-by-default SDL window for presenting without the application's main window.
#include "platform/display/DisplaySdlWindow.h"
#include "platform/display/SdlMemory.h"

#include <SDL.h>

#include "platform/display/VideoSystem.h"

namespace Olvarn
{

// The start hints and SDL's allocator are set before the video subsystem starts, because the
// allocator must be in place before SDL starts any subsystem.
DisplaySdlWindow::DisplaySdlWindow(int width, int height, const char* title)
{
    VideoSystem::SetStartHints();
    UseFramePagesForSdl();
    mVideoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mVideoReady)
        return;
    const Uint32 rendererFlags = VideoSystem::RendererWindowFlags();
    mWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_HIDDEN | rendererFlags);
    // When SDL refuses the window with the renderer's flags, it is made again with only the hidden
    // flag, so a window can still exist without those flags.
    if (!mWindow && rendererFlags)
        mWindow =
            SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_HIDDEN);
}

DisplaySdlWindow::~DisplaySdlWindow()
{
    if (mWindow)
        SDL_DestroyWindow(mWindow);
    // Video is quit only when this object's own start succeeded, which keeps SDL's start and quit
    // calls in pairs.
    if (mVideoReady)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace Olvarn
