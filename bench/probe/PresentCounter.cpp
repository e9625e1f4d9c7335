// Preloaded into the real game by bench_menuscreen: counts what the main window is sent. For every
// update of the window's own surface it adds the frame, the pixels named (the whole surface for a
// whole update) and those of them that differ from what the window showed before, read against a
// copy of the surface kept here. The totals, "frames named changed", are written over the file
// TAMBERLO_PRESENT_COUNTER names after each update. With TAMBERLO_PRESENT_COUNTER_PIXELS=0 only the
// frames are counted, which costs the program next to nothing. The hidden window of the 3D device is
// not the main window; a renderer's presents are not counted. Under X the display sends the window's
// frames itself through shared memory, one put a part, the frame's last one asking to be told when the
// server has read it: those are counted the same way.
#include <SDL.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

// Last: Xlib's macros would rename names above.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace
{

std::mutex gLock;
std::vector<uint8_t> gShown;
int gShownW = 0, gShownH = 0, gShownPitch = 0;
long long gFrames = 0, gNamed = 0, gChanged = 0;
int gFile = -2;

template <typename F> F Next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsMainWindow(SDL_Window* window)
{
    const char* title = window ? SDL_GetWindowTitle(window) : nullptr;
    return title && std::strcmp(title, "Device3D") != 0;
}

// Writes the totals over the file; called with the lock held.
void Write()
{
    if (gFile == -2) {
        const char* path = std::getenv("TAMBERLO_PRESENT_COUNTER");
        gFile = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    }
    if (gFile >= 0) {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "%lld %lld %lld\n", gFrames, gNamed, gChanged);
        if (n > 0 && pwrite(gFile, line, size_t(n), 0) == n)
            (void)ftruncate(gFile, n);
    }
}

bool CountsPixels()
{
    static const bool pixels = [] {
        const char* v = std::getenv("TAMBERLO_PRESENT_COUNTER_PIXELS");
        return !v || std::strcmp(v, "0") != 0;
    }();
    return pixels;
}

// The parts of a picture of 32-bit pixels sent to the window (all of it without parts); a frame is
// counted once its last part went.
void CountParts(const uint8_t* pixels, int pitch, int w, int h, const SDL_Rect* rects, int count, bool frameEnds)
{
    std::lock_guard<std::mutex> hold(gLock);
    const SDL_Rect whole{0, 0, w, h};
    if (w != gShownW || h != gShownH) {
        // A new size: everything it shows is new.
        gShownW = w;
        gShownH = h;
        gShownPitch = w * 4;
        gShown.assign(size_t(gShownPitch) * size_t(h), 0);
        rects = nullptr;
    }
    if (!rects) {
        rects = &whole;
        count = 1;
    }
    gFrames += frameEnds ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_IntersectRect(&rects[i], &whole, &r) != SDL_TRUE)
            continue;
        gNamed += (long long)r.w * r.h;
        for (int y = r.y; y < r.y + r.h; ++y) {
            const uint32_t* now = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(pitch)) + r.x;
            uint32_t* was = reinterpret_cast<uint32_t*>(gShown.data() + size_t(y) * size_t(gShownPitch)) + r.x;
            for (int x = 0; x < r.w; ++x)
                gChanged += ((now[x] ^ was[x]) & 0xFFFFFF) != 0;
            std::memcpy(was, now, size_t(r.w) * 4);
        }
    }
    Write();
}

void CountFrame()
{
    std::lock_guard<std::mutex> hold(gLock);
    ++gFrames;
    Write();
}

void Count(SDL_Window* window, const SDL_Rect* rects, int count)
{
    if (!IsMainWindow(window))
        return;
    if (!CountsPixels()) {
        CountFrame();
        return;
    }
    // The program asked for this surface just before; asking again hands back the same one.
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4)
        return;
    CountParts(static_cast<const uint8_t*>(s->pixels), s->pitch, s->w, s->h, rects, count, true);
}

} // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window)
{
    static auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    Count(window, nullptr, 0);
    return real(window);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count)
{
    static auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    Count(window, rects, count);
    return real(window, rects, count);
}

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX, int dstY,
                  unsigned int width, unsigned int height, Bool sendEvent)
{
    static auto real =
        Next<Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int, unsigned int, Bool)>(
            "XShmPutImage");
    if (!CountsPixels()) {
        if (sendEvent)
            CountFrame();
    } else if (image && image->bits_per_pixel == 32) {
        const SDL_Rect part{srcX, srcY, int(width), int(height)};
        CountParts(reinterpret_cast<const uint8_t*>(image->data), image->bytes_per_line, image->width, image->height,
                   &part, 1, sendEvent);
    }
    return real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
}

} // extern "C"
