// The shared-memory picture of a window on a local X server and its present without a round trip.
// SDL's own present of a window surface ends each frame in XSync: the main thread sleeps on the
// server's answer and wakes a second time every frame. Here the parts are sent with a request for a
// completion event on a connection of our own (SDL's event handling never sees that event), and the
// next frame looks for it without blocking before it writes into the memory the server reads.
#include "platform/display/XShmPicture.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/X11Window.h"

namespace Olvarn
{

struct XShmPicture::Connection {
    ::Display* display = nullptr;
    // SDL's connection, which sizes the window.
    ::Display* sdlDisplay = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int completionEvent = -1;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    // Raised by the handlers below: a refused request, a connection Xlib has given up.
    bool failed = false;
    bool lost = false;

    ~Connection();
};

namespace
{

using ErrorHandler = int (*)(::Display*, XErrorEvent*);

// Xlib has one error handler for the whole process, whose default ends it. Errors on our connections
// only mark them failed; the rest go to the handler that was there before (SDL's or Xlib's). All of it
// is touched on the main thread only, which alone makes X calls.
ErrorHandler gOthersHandler = nullptr;
std::vector<std::pair<::Display*, bool*>> gWatched;

int OnXError(::Display* display, XErrorEvent* error)
{
    for (const auto& watched : gWatched)
        if (watched.first == display) {
            *watched.second = true;
            return 0;
        }
    // A handler that passes errors on to the one it found may have found this one (video started
    // again after ours was set): the error goes round once, not for ever.
    static bool passing = false;
    if (passing || !gOthersHandler)
        return 0;
    passing = true;
    const int result = gOthersHandler(display, error);
    passing = false;
    return result;
}

void WatchErrors(::Display* display, bool* failed)
{
    // Set again for every connection: SDL puts back what it found when its video stops.
    const ErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError)
        gOthersHandler = previous;
    gWatched.emplace_back(display, failed);
}

void StopWatchingErrors(::Display* display)
{
    gWatched.erase(std::remove_if(gWatched.begin(), gWatched.end(),
                                  [display](const std::pair<::Display*, bool*>& w) { return w.first == display; }),
                   gWatched.end());
}

// Called once Xlib has marked our connection dead, instead of its exit(): the picture is given up
// and SDL's window surface takes over. A server that went away is noticed on SDL's connection too,
// which ends the program through its orderly path.
void OnConnectionLost(::Display*, void* lost)
{
    *static_cast<bool*>(lost) = true;
}

// The pixel layout the display's frames are drawn in, as SDL's window surface had it. SDL gives its
// windows a DirectColor visual where there is one, for gamma ramps, and fills its colour map with the
// identity: the same pixels show the same colours there.
bool IsX8R8G8B8(const Visual* visual, int depth)
{
    return visual && (visual->c_class == TrueColor || visual->c_class == DirectColor) && depth == 24 &&
           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
}

} // namespace

XShmPicture::Connection::~Connection()
{
    if (!display)
        return;
    if (gc && !lost)
        XFreeGC(display, gc);
    XCloseDisplay(display);
    StopWatchingErrors(display);
}

bool XShmPicture::NamesLocalServer(const char* name)
{
    if (!name || !*name)
        return false;
    const std::string text(name);
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = text.substr(0, colon);
    return host.empty() || host == "unix" || host[0] == '/';
}

XShmPicture::XShmPicture(std::unique_ptr<Connection> connection) : mX(std::move(connection)) {}

std::unique_ptr<XShmPicture> XShmPicture::Open(SDL_Window* window)
{
    ::Display* sdlDisplay = nullptr;
    ::Window xWindow = 0;
    if (!X11WindowOf(window, sdlDisplay, xWindow) || xWindow == 0 || !NamesLocalServer(DisplayString(sdlDisplay)))
        return nullptr;
    auto x = std::make_unique<Connection>();
    x->display = XOpenDisplay(DisplayString(sdlDisplay));
    if (!x->display)
        return nullptr;
    XSetIOErrorExitHandler(x->display, OnConnectionLost, &x->lost);
    WatchErrors(x->display, &x->failed);
    // Asked plainly first: Xlib complains on stderr when the extension's own query finds none.
    int opcode = 0, firstEvent = 0, firstError = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    XWindowAttributes attributes = {};
    if (!XQueryExtension(x->display, "MIT-SHM", &opcode, &firstEvent, &firstError) ||
        !XShmQueryVersion(x->display, &major, &minor, &pixmaps) ||
        !XGetWindowAttributes(x->display, xWindow, &attributes) || x->failed ||
        !IsX8R8G8B8(attributes.visual, attributes.depth))
        return nullptr;
    x->sdlDisplay = sdlDisplay;
    x->window = xWindow;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->gc = XCreateGC(x->display, xWindow, 0, nullptr);
    x->completionEvent = XShmGetEventBase(x->display) + ShmCompletion;
    std::unique_ptr<XShmPicture> picture(new XShmPicture(std::move(x)));
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (!picture->mX->gc || !picture->Fit(width, height))
        return nullptr;
    return picture;
}

XShmPicture::~XShmPicture()
{
    FreeImage();
}

bool XShmPicture::Failed() const
{
    return mX->failed || mX->lost;
}

bool XShmPicture::Fit(int width, int height)
{
    if (mSurface && mSurface->w == width && mSurface->h == height)
        return !Failed();
    FreeImage();
    // The window's new size was asked for on SDL's connection, maybe not even sent yet: parts sent on
    // ours before the server carries it out would be cut to the old size and never shown.
    XSync(mX->sdlDisplay, False);
    if (Failed() || width <= 0 || height <= 0 || !MakeImage(width, height)) {
        mX->failed = true;
        return false;
    }
    return true;
}

bool XShmPicture::MakeImage(int width, int height)
{
    Connection& x = *mX;
    x.segment = {};
    x.segment.shmid = -1;
    XImage* image = XShmCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, nullptr, &x.segment,
                                    unsigned(width), unsigned(height));
    if (!image)
        return false;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst || image->bytes_per_line < width * 4) {
        XDestroyImage(image);
        return false;
    }
    x.segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    void* memory = x.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(x.segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (x.segment.shmid >= 0)
            shmctl(x.segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(image);
        return false;
    }
    x.segment.shmaddr = image->data = static_cast<char*>(memory);
    x.segment.readOnly = False;
    XShmAttach(x.display, &x.segment);
    XSync(x.display, False);
    // Marked for removal at once: the segment goes when both sides let go of it, however this ends.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    SDL_Surface* surface = Failed() ? nullptr
                                    : SDL_CreateRGBSurfaceWithFormatFrom(memory, width, height, 32,
                                                                         image->bytes_per_line, SDL_PIXELFORMAT_RGB888);
    x.image = image;
    if (!surface) {
        FreeImage();
        return false;
    }
    mSurface = surface;
    return true;
}

void XShmPicture::FreeImage()
{
    Connection& x = *mX;
    WaitUntilRead();
    if (mSurface)
        SDL_FreeSurface(mSurface);
    mSurface = nullptr;
    if (!x.image)
        return;
    // The server lets go of the memory before it goes; a refused attach left it nothing to let go of.
    if (!Failed()) {
        XShmDetach(x.display, &x.segment);
        XSync(x.display, False);
    }
    x.image->data = nullptr;
    XDestroyImage(x.image);
    x.image = nullptr;
    shmdt(x.segment.shmaddr);
    x.segment = {};
}

bool XShmPicture::Show(const SDL_Rect* parts, int count)
{
    Connection& x = *mX;
    if (Failed() || !mSurface)
        return false;
    std::vector<SDL_Rect> inside;
    inside.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int left = std::max(parts[i].x, 0), top = std::max(parts[i].y, 0);
        const int right = std::min(parts[i].x + parts[i].w, mSurface->w);
        const int bottom = std::min(parts[i].y + parts[i].h, mSurface->h);
        if (right > left && bottom > top)
            inside.push_back(SDL_Rect{left, top, right - left, bottom - top});
    }
    if (inside.empty())
        return true;
    for (const SDL_Rect& r : inside) {
        // Only the last part asks for the event: the server reads the parts in order.
        XShmPutImage(x.display, x.window, x.gc, x.image, r.x, r.y, r.x, r.y, unsigned(r.w), unsigned(r.h),
                     &r == &inside.back() ? True : False);
    }
    XFlush(x.display);
    mWaiting = true;
    return !Failed();
}

void XShmPicture::TakeEvents()
{
    Connection& x = *mX;
    // Xlib reads the socket on every count it is asked for, even with events queued, and the flush
    // after the last send has mostly read the completion already: the queue is emptied first, and
    // the socket read once more only while the completion is still missing.
    auto takeQueued = [&] {
        while (!x.lost && QLength(x.display) > 0) {
            XEvent event;
            XNextEvent(x.display, &event);
            if (event.type == x.completionEvent)
                mWaiting = false;
        }
    };
    takeQueued();
    if (mWaiting && !x.lost && XEventsQueued(x.display, QueuedAfterReading) > 0)
        takeQueued();
}

void XShmPicture::WaitUntilRead()
{
    if (!mWaiting)
        return;
    TakeEvents();
    // A server held by another client (a grab) would hold the game too; past the limit the frame is
    // drawn anyway, at worst shown torn once.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    while (mWaiting && !Failed()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) {
            LogWrite(LogLevel::Warning, "the X server has not read the last frame within 500 ms; drawing on");
            break;
        }
        pollfd readable = {ConnectionNumber(mX->display), POLLIN, 0};
        poll(&readable, 1, int(left));
        TakeEvents();
    }
    mWaiting = false;
}

} // namespace Olvarn
