// A window's picture in memory shared with a local X server, shown through a connection of our own
// without waiting for the server: the frame's changed parts are sent, and the wait for the server to
// have read them comes only when the next frame is about to write into the picture.
#pragma once

#include <memory>

struct SDL_Rect;
struct SDL_Surface;
struct SDL_Window;

namespace Olvarn
{

class XShmPicture
{
public:
    // The picture for an SDL window on the x11 driver, of the window's size in pixels; null where the
    // path is not there (another driver, a remote server, no shared memory, another pixel layout than
    // 32-bit X8R8G8B8, any failure of the server), and the caller presents as before.
    static std::unique_ptr<XShmPicture> Open(SDL_Window* window);
    ~XShmPicture();
    XShmPicture(const XShmPicture&) = delete;
    XShmPicture& operator=(const XShmPicture&) = delete;

    // The picture as a surface in SDL's RGB888 format, over the shared memory, made anew (at another
    // address) when Fit changes the size.
    SDL_Surface* GetSurface() const { return mSurface; }
    // Gives the picture the window's size in pixels, waiting for the server to let go of the old one
    // first; false when a new one could not be made (the picture is then unusable).
    bool Fit(int width, int height);

    // Sends the given parts of the picture to the window and returns without waiting; false when the
    // server refused anything (the picture is then unusable).
    bool Show(const SDL_Rect* parts, int count);
    // Returns once the server has read what was last sent: at once when it has (a look at the
    // connection without blocking), else after a wait for it, bounded in time.
    void WaitUntilRead();
    // The server refused a request or the connection was lost: nothing more is sent.
    bool Failed() const;

    // Shared memory works only with a server on this machine: a display named without a host, or by
    // "unix", or by a socket path. A forwarded display ("localhost:10") is as far away as its host.
    static bool NamesLocalServer(const char* name);

private:
    struct Connection;
    explicit XShmPicture(std::unique_ptr<Connection> connection);
    bool MakeImage(int width, int height);
    void FreeImage();
    // Takes what the server sent without blocking; the completion of the last send ends the wait.
    void TakeEvents();

    std::unique_ptr<Connection> mX;
    SDL_Surface* mSurface = nullptr;
    bool mWaiting = false;
};

} // namespace Olvarn
