// A picture of the screen's size, kind and format kept off the screen: the widget manager draws the
// widgets below its top ones there, so a frame only brings it back where something changed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Rect.h"
#include "platform/display/SurfaceFormat.h"

namespace Olvarn
{

class Image;
class MemoryImage;
class Surface;

class KeptPicture
{
public:
    KeptPicture();
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    // Whether a picture drawn off the screen shows the same pixels as one drawn on it: a plain memory
    // image, or a display image drawn in software on its own surface, of the given size.
    static bool CanKeep(Image* screen, int width, int height);
    // Makes the picture match the screen. One made anew starts as a copy of what the screen shows and
    // sets remade: whatever should be in it must be drawn there whole. False when none can be kept.
    bool Match(Image* screen, int width, int height, bool& remade);
    bool IsMade() const { return mImage != nullptr; }
    Image* GetImage() const;
    // Holds the picture's surface locked across many draws; false when it cannot be drawn on now.
    bool Lock();
    void Unlock();
    // Copies the areas (clipped to the picture) to the same place on the screen it was matched to.
    void CopyTo(Image* screen, const std::vector<Rect>& areas);
    // Makes the screen it was matched to show the picture inside area (clipped to them), writing only
    // where the two differ, and adds where that was: each row's run from its first differing pixel to
    // its last, the runs of neighbouring rows whose ends lie close joined in one rectangle. False when
    // the two cannot be read (then it changes nothing and adds nothing).
    bool CopyDifferences(Image* screen, const Rect& area, std::vector<Rect>& out);
    void Release();

private:
    bool Matches(const MemoryImage& screen) const;
    bool Make(MemoryImage& screen);
    // Copies area from one picture to another of the same size and kind.
    static bool CopyArea(MemoryImage& to, MemoryImage& from, const std::vector<Rect>& areas);

    std::unique_ptr<MemoryImage> mImage;
    bool mLocked = false;
    // What the picture was made for: a new screen image, even at the same address, or a new surface
    // under it makes it anew.
    const Image* mScreen = nullptr;
    uint64_t mScreenIdentity = 0;
    const Surface* mScreenSurface = nullptr;
    SurfaceFormat mFormat;
};

// What a screen shows in some areas, put aside while something is drawn over them and put back after.
class SavedPixels
{
public:
    // False, keeping nothing, when the screen's pixels cannot be read.
    bool Save(Image* screen, const std::vector<Rect>& areas);
    // Puts back what was saved from the same screen, and forgets it.
    void Restore();
    // Puts what was saved inside clip (and inside the screen) on a screen, keeping it: false when that
    // screen's pixels cannot be written, or are laid out otherwise than those saved (then it changes
    // none of them).
    bool PutBack(Image* screen, const Rect& clip) const;

private:
    Image* mScreen = nullptr;
    std::vector<Rect> mAreas;
    std::vector<uint8_t> mBytes;
    SurfaceFormat mFormat;
};

} // namespace Olvarn
