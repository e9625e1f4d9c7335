// The hardware renderer: every drawing operation as triangles, and the textures of each image
// (their formats and pieces are in D3DTextures.cpp).
#include "graphics/D3DInterface.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "graphics/DDInterface.h"
#include "graphics/DirectXErrors.h"
#include "graphics/GraphicsHost.h"
#include "graphics/MemoryImage.h"
#include "platform/files/SettingsStore.h"
#include "swtri/TriVertex.h"

namespace Olvarn
{

namespace
{

// Upper limit on triangles per DrawTriangleList call in DrawTexturedTriangles, so each batch holds
// at most 300 vertices.
constexpr int kBatchTriangles = 100;

// Where a channel mask starts and how many bits it has; mask is not 0.
void MaskShape(uint32_t mask, int& low, int& bits)
{
    // low is the index of the lowest set bit and bits is the length of the run of set bits above
    // it; e.g. 0xF800 gives low 11, bits 5, and 0x07E0 gives low 5, bits 6.
    low = 0;
    while (!(mask >> low & 1))
        ++low;
    bits = 0;
    while (low + bits < 32 && (mask >> (low + bits) & 1))
        ++bits;
}

uint32_t PackToMask(uint32_t c8, uint32_t mask)
{
    // A format without this channel contributes nothing to the packed pixel.
    if (!mask)
        return 0;
    int low, bits;
    MaskShape(mask, low, bits);
    // Wide channels shift the byte up to the top of the mask; narrow ones keep its top bits. E.g.
    // c8 0xFF into 0xF800 gives (0xFF >> 3) << 11 = 0xF800, and 0x80 into 0x07E0 gives 0x20 << 5 =
    // 0x0400.
    return bits >= 8 ? (c8 << (low + bits - 8)) & mask : (c8 >> (8 - bits)) << low;
}

uint32_t UnpackFromMask(uint32_t pixel, uint32_t mask)
{
    // A missing channel unpacks as 0.
    if (!mask)
        return 0;
    int low, bits;
    MaskShape(mask, low, bits);
    // The channel moved down to bit 0; a 565 red of 0xF800 gives v = 0x1F, which the return below
    // turns into 0xF8 | 0x07 = 0xFF.
    const uint32_t v = (pixel & mask) >> low;
    // Channels of 8 bits or more keep only their top 8 bits.
    if (bits >= 8)
        return v >> (bits - 8);
    // Low bits repeat the high ones, so full channels stay full.
    return (v << (8 - bits) | v >> (2 * bits - 8 > 0 ? 2 * bits - 8 : 0)) & 0xFF;
}

// Vertex colours in this file come from here, as the Color's ToInt value.
uint32_t DrawColor(const Color& color)
{
    return color.ToInt();
}

BlendFactor3D DestBlend(int drawMode)
{
    // Draw mode 1 adds the source onto the target (destination factor One); every other mode
    // blends normally over it with InvSrcAlpha.
    return drawMode == 1 ? BlendFactor3D::One : BlendFactor3D::InvSrcAlpha;
}

// One bound of the clip: which coordinate, the bound, and whether it is a lower one.
struct Bound {
    // Read through Coord, whose default case sends any axis other than 0, 1 or 2 to v.
    int mAxis; // 0 x, 1 y, 2 u, 3 v
    float mValue;
    // Lower bounds keep coordinates >= mValue and upper bounds keep < mValue, so with a clip of x
    // 0..100 a vertex at 99.9 is kept and one at 100 is not.
    bool mLower;
};

float Coord(const Vertex3D& v, int axis)
{
    switch (axis) {
    case 0:
        return v.mX;
    case 1:
        return v.mY;
    case 2:
        return v.mU;
    default:
        return v.mV;
    }
}

bool Inside(const Vertex3D& v, const Bound& b)
{
    const float c = Coord(v, b.mAxis);
    return b.mLower ? c >= b.mValue : c < b.mValue;
}

Vertex3D Intersect(const Vertex3D& prev, const Vertex3D& cur, const Bound& b)
{
    const float p = Coord(prev, b.mAxis), c = Coord(cur, b.mAxis);
    // Intersect is only called when exactly one end is inside, which puts the two coordinates on
    // opposite sides of the bound, so c - p is not zero. E.g. prev x -10, cur x 30, bound 0: t =
    // 10 / 40 = 0.25, and x, y, u and v all move a quarter of the way.
    const float t = (b.mValue - p) / (c - p);
    // Starting from prev gives every field that is not interpolated below the value of prev.
    Vertex3D out = prev;
    out.mX = prev.mX + (cur.mX - prev.mX) * t;
    out.mY = prev.mY + (cur.mY - prev.mY) * t;
    out.mU = prev.mU + (cur.mU - prev.mU) * t;
    out.mV = prev.mV + (cur.mV - prev.mV) * t;
    // Colours are only blended when the ends differ; each of the four bytes is interpolated on its
    // own and truncated, so 0x00 to 0xFF at t 0.25 gives 63.
    if (prev.mColor != cur.mColor) {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = float(prev.mColor >> shift & 0xFF), z = float(cur.mColor >> shift & 0xFF);
            color |= uint32_t(int(a + (z - a) * t) & 0xFF) << shift;
        }
        out.mColor = color;
    }
    return out;
}

// Sutherland-Hodgman, one bound at a time over the closed polygon.
void ClipPolygon(std::vector<Vertex3D>& polygon, const Bound* bounds, int count)
{
    std::vector<Vertex3D> out;
    out.reserve(100);
    // Stops early once fewer than three vertices remain, since nothing drawable is left; the
    // result can then have fewer than three vertices.
    for (int i = 0; i < count && polygon.size() > 2; ++i) {
        out.clear();
        const Bound& b = bounds[i];
        for (size_t k = 0; k < polygon.size(); ++k) {
            const Vertex3D& cur = polygon[k];
            // For k = 0 the previous vertex wraps to the last, so the closing edge is clipped as
            // well.
            const Vertex3D& prev = polygon[(k + polygon.size() - 1) % polygon.size()];
            const bool curIn = Inside(cur, b), prevIn = Inside(prev, b);
            // Four cases per edge: both inside keeps cur; leaving adds the crossing; entering adds
            // the crossing then cur; both outside adds nothing.
            if (curIn && prevIn) {
                out.push_back(cur);
            } else if (prevIn) {
                out.push_back(Intersect(prev, cur, b));
            } else if (curIn) {
                out.push_back(Intersect(prev, cur, b));
                out.push_back(cur);
            }
        }
        // The output becomes the input of the next bound, and after the last one it is the
        // caller's polygon.
        polygon.swap(out);
    }
}

} // namespace

// --- The renderer ----------------------------------------------------------------------------------

std::string& D3DErrorText()
{
    // One text shared by all renderers: the last failure as "step: error name". Init clears it,
    // and so does Cleanup when it abandons an open scene.
    static std::string text;
    return text;
}

bool CheckD3DResult(DisplayResult result, const char* step, GraphicsHost* host)
{
    // Returns true only on failure, so `if (CheckD3DResult(...)) return;` reads as "stop on
    // failure".
    if (!DisplayFailed(result))
        return false;
    D3DErrorText() = std::string(step) + ": " + GetDirectXErrorName(result);
    // Only ImageTextureSet::Draw in this file passes a host, so only its failures are also written
    // to the settings.
    if (host)
        host->WriteSettingString("Test3D\\RuntimeError", D3DErrorText());
    return true;
}

D3DInterface::D3DInterface()
{
    // Puts the shared limits back to their defaults before Init narrows them from the device.
    GetTextureLimits() = TextureLimits();
}

D3DInterface::~D3DInterface()
{
    // Also removes the lock hooks, whose lambdas capture this and would otherwise run on a
    // destroyed renderer.
    Cleanup();
}

bool& D3DInterface::SceneFailed()
{
    // Shared flag: set when PrepareScene cannot bind the target, cleared when a scene opens.
    static bool failed = false;
    return failed;
}

bool D3DInterface::Init(DDInterface* device)
{
    D3DErrorText().clear();
    // ReleaseImageTextures and ReadImageFromTextures compare against this thread, so Init must run
    // on the thread that draws.
    mDrawingThread = std::this_thread::get_id();
    mDisplay = device;
    mHost = device ? device->mApp : nullptr;
    // With no display device there is no renderer device either, so PrepareScene refuses every
    // later draw.
    if (!device)
        return false;
    std::string why;
    mDevice = Device3D::Create(device->mWidth, device->mHeight, why);
    if (!mDevice) {
        // The reason from Create is not passed on; the shared error text gets only this step name
        // and an init-failure error.
        CheckD3DResult(Device3DError::InitFailed, "CreateDevice IID_IDirect3DHALDevice");
        return false;
    }
    TextureLimits& limits = GetTextureLimits();
    // E.g. a device reporting 2048 gives 1024 by 1024 limits, one reporting 512 gives 512; 0 or
    // less keeps the defaults.
    const int max = mDevice->GetMaxTextureSize();
    if (max <= 0) {
        limits = TextureLimits();
    } else {
        // The renderer sets no aspect limit and no minimum size.
        limits.mMaxWidth = limits.mMaxHeight = std::min(max, 1024);
        limits.mMinWidth = limits.mMinHeight = 1;
        limits.mMaxAspect = 65536;
    }
    // Starts the filter cache at point sampling, which PrepareScene also sets on the device.
    mFilter = 0;
    // Every kind is offered: what the card lacks is converted on the way up.
    mAvailableKinds = TEXKIND_A8R8G8B8 | TEXKIND_A4R4G4B4 | TEXKIND_R5G6B5 | TEXKIND_PALETTE8;
    // The target starts opaque black before the surface is hooked and blackened to match.
    mDevice->Clear(0xFF000000);
    HookDrawSurface();
    return true;
}

void D3DInterface::HookDrawSurface()
{
    // mTargetAhead means the device target holds drawing the surface lacks; mSurfaceAhead means
    // the surface holds writes the target lacks.
    mTargetAhead = false;
    mSurfaceAhead = false;
    // Without a draw surface no hooks are set and both flags stay false.
    if (!mDisplay || !mDisplay->mDrawSurface)
        return;
    // Kept as a weak reference; the users check with lock() whether the surface still exists.
    mHookedSurface = mDisplay->mDrawSurface;
    // Text and other writes straight into the draw surface reach the target before the next draw;
    // the presenting blits of a redraw leave the picture as it was and are not counted.
    mDisplay->mDrawSurface->SetLockHooks(
        [this](SurfaceLock& lock) {
            // The first hook gets the lock's bits, so drawing that is still only on the target
            // lands in the surface before the writer changes it; mSyncing keeps the renderer's own
            // locks out.
            if (!mSyncing && mTargetAhead) {
                CopyTargetInto(lock);
                mTargetAhead = false;
            }
        },
        [this] {
            // The second hook marks the surface ahead, except for the renderer's own locks and
            // during a redraw.
            if (!mSyncing && mDisplay && !mDisplay->mInRedraw)
                mSurfaceAhead = true;
        });
    // The new surface starts black, as the cleared target does.
    SurfaceLock lock;
    // Keeps this clearing lock from marking the surface ahead.
    mSyncing = true;
    if (!DisplayFailed(mDisplay->mDrawSurface->Lock(lock))) {
        // Only width times bytes per pixel is zeroed in each row; any pitch padding is left as it
        // was.
        for (int y = 0; y < lock.mHeight; ++y)
            std::fill(lock.mBits + size_t(y) * size_t(lock.mPitch),
                      lock.mBits + size_t(y) * size_t(lock.mPitch) +
                          size_t(lock.mWidth) * size_t(lock.mFormat.BytesPerPixel()),
                      uint8_t(0));
        mDisplay->mDrawSurface->Unlock();
    }
    mSyncing = false;
}

void D3DInterface::CopyTargetInto(SurfaceLock& lock)
{
    // Copies only the area both the surface and the device cover.
    const int w = std::min(lock.mWidth, mDevice->GetWidth());
    const int h = std::min(lock.mHeight, mDevice->GetHeight());
    // mScratch is shared with CopySurfaceToTarget and UploadPiece, all used on the drawing thread.
    mScratch.resize(size_t(w) * size_t(h));
    // When reading the target fails, the surface keeps its old bits.
    if (CheckD3DResult(mDevice->ReadTarget(0, 0, w, h, mScratch.data(), w), "EndScene"))
        return;
    const SurfaceFormat& f = lock.mFormat;
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = &mScratch[size_t(y) * size_t(w)];
        uint8_t* row = lock.mBits + size_t(y) * size_t(lock.mPitch);
        // A surface in the same 32-bit layout takes the rows unchanged.
        if (f == SurfaceFormat::Xrgb8888()) {
            std::copy(from, from + w, reinterpret_cast<uint32_t*>(row));
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const uint32_t c = from[x];
            // E.g. 0xFF8040 into a 565 surface: 0xF800 | 0x0400 | 0x0008 = 0xFC08.
            const uint32_t v = PackToMask(c >> 16 & 0xFF, f.mRedMask) | PackToMask(c >> 8 & 0xFF, f.mGreenMask) |
                               PackToMask(c & 0xFF, f.mBlueMask);
            if (f.mBitsPerPixel == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    }
}

void D3DInterface::CopySurfaceToTarget()
{
    // The hooked surface may be gone already; then there is nothing to copy.
    std::shared_ptr<Surface> surface = mHookedSurface.lock();
    if (!surface)
        return;
    SurfaceLock lock;
    mSyncing = true;
    if (!DisplayFailed(surface->Lock(lock))) {
        const int w = std::min(lock.mWidth, mDevice->GetWidth()), h = std::min(lock.mHeight, mDevice->GetHeight());
        const SurfaceFormat& f = lock.mFormat;
        // The whole target is rebuilt, so any part the surface does not cover becomes opaque
        // black.
        mScratch.assign(size_t(mDevice->GetWidth()) * size_t(mDevice->GetHeight()), 0xFF000000);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = lock.mBits + size_t(y) * size_t(lock.mPitch);
            uint32_t* to = &mScratch[size_t(y) * size_t(mDevice->GetWidth())];
            for (int x = 0; x < w; ++x) {
                const uint32_t p = f.mBitsPerPixel == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                         : reinterpret_cast<const uint32_t*>(row)[x];
                // Surface pixels carry no alpha here; every copied pixel is written opaque.
                to[x] = 0xFF000000 | UnpackFromMask(p, f.mRedMask) << 16 | UnpackFromMask(p, f.mGreenMask) << 8 |
                        UnpackFromMask(p, f.mBlueMask);
            }
        }
        surface->Unlock();
        CheckD3DResult(mDevice->WriteTarget(mScratch.data(), mDevice->GetWidth()), "Blt DrawSurface");
    }
    mSyncing = false;
}

void D3DInterface::Cleanup()
{
    // An open scene is simply dropped, so the next PrepareScene binds the target again.
    if (mSceneOpen) {
        mSceneOpen = false;
        D3DErrorText().clear();
    }
    {
        std::lock_guard<std::mutex> lock(mImagesLock);
        // Every set moves to the release queue and its image loses the pointer, so a later
        // PrepareImageTextures builds a new one.
        for (MemoryImage* image : mTexturedImages) {
            if (image->mTextureSet) {
                mReleased.push_back(image->mTextureSet);
                image->mTextureSet = nullptr;
            }
        }
        mTexturedImages.clear();
    }
    // Must come before mDevice.reset, since releasing textures uses the device.
    DestroyReleasedSets();
    // Removing the hooks stops the surface calling back into this renderer.
    if (std::shared_ptr<Surface> surface = mHookedSurface.lock())
        surface->SetLockHooks(nullptr, nullptr);
    mHookedSurface.reset();
    mDevice.reset();
}

void D3DInterface::ReleaseImageTextures(MemoryImage* image)
{
    if (!image)
        return;
    {
        std::lock_guard<std::mutex> lock(mImagesLock);
        // An image without textures needs nothing.
        if (!image->mTextureSet)
            return;
        mReleased.push_back(image->mTextureSet);
        image->mTextureSet = nullptr;
        // Dropped from the tracked images, so TextureMemory and Cleanup no longer see it.
        mTexturedImages.erase(image);
    }
    // Images may die on the loading thread; the card is only ever touched from the drawing thread.
    if (std::this_thread::get_id() == mDrawingThread)
        DestroyReleasedSets();
}

void D3DInterface::DestroyReleasedSets()
{
    std::vector<ImageTextureSet*> sets;
    {
        std::lock_guard<std::mutex> lock(mImagesLock);
        if (mReleased.empty())
            return;
        // Takes the queue under the lock and releases outside it, so other threads can keep
        // queueing while the card is used.
        sets.swap(mReleased);
    }
    for (ImageTextureSet* set : sets) {
        set->ReleaseTextures(mDevice.get());
        delete set;
    }
}

bool D3DInterface::PrepareScene()
{
    if (!mDevice)
        return false;
    // Sets queued from other threads are destroyed here, on the drawing thread, before every draw.
    DestroyReleasedSets();
    // A minimized window gets no drawing and no scene.
    if (mHost && mHost->IsMinimized())
        return false;
    // Writes made straight into the surface go up to the target first, so this draw lands on top
    // of them.
    if (mSurfaceAhead) {
        mSurfaceAhead = false;
        CopySurfaceToTarget();
    }
    // Set before the draw that follows, so the next lock or EndScene copies the result down.
    mTargetAhead = true;
    // Only the first draw of a scene binds the target and resets state.
    if (mSceneOpen)
        return true;
    if (DisplayFailed(mDevice->BindTarget())) {
        SceneFailed() = true;
        return false;
    }
    SceneFailed() = false;
    // Each scene starts with normal alpha blending and point filtering; mFilter is reset so
    // SetFilter's cache matches the device.
    mDevice->SetBlend(BlendFactor3D::SrcAlpha, BlendFactor3D::InvSrcAlpha);
    mDevice->SetLinearFilter(false);
    mFilter = 0;
    mSceneOpen = true;
    return true;
}

void D3DInterface::EndScene()
{
    // Also called without a draw; nothing happens then.
    if (!mSceneOpen)
        return;
    mSceneOpen = false;
    // Written into after the last draw, the surface already holds the whole frame.
    if (mSurfaceAhead || !mDevice)
        return;
    std::shared_ptr<Surface> surface = mHookedSurface.lock();
    if (!surface)
        return;
    SurfaceLock lock;
    mSyncing = true;
    if (!DisplayFailed(surface->Lock(lock))) {
        // Brings the finished hardware frame into the surface that is presented.
        CopyTargetInto(lock);
        mTargetAhead = false;
        surface->Unlock();
    }
    mSyncing = false;
}

void D3DInterface::SetBlendMode(int drawMode)
{
    if (mDevice)
        mDevice->SetBlend(BlendFactor3D::SrcAlpha, DestBlend(drawMode));
}

void D3DInterface::SetFilter(bool linear)
{
    const int filter = linear ? 1 : 0;
    // Skips the device call when the filter already matches, and changes nothing without a device.
    if (filter == mFilter || !mDevice)
        return;
    mDevice->SetLinearFilter(linear);
    mFilter = filter;
}

// --- Textures of images ----------------------------------------------------------------------------

bool D3DInterface::PrepareImageTextures(MemoryImage* image)
{
    // Empty images or a missing device give no textures.
    if (!image || !mDevice || image->mWidth <= 0 || image->mHeight <= 0)
        return false;
    bool isNew = false;
    // Created under the lock because other threads walk mTexturedImages in TextureMemory and
    // ReleaseImageTextures.
    if (!image->mTextureSet) {
        std::lock_guard<std::mutex> lock(mImagesLock);
        image->mTextureSet = new ImageTextureSet();
        mTexturedImages.insert(image);
        isNew = true;
    }
    ImageTextureSet& set = *image->mTextureSet;
    // Rebuilds when never built or failed (TEXKIND_NONE), when the size or flags changed, or when
    // the image's bits changed since the last upload.
    if (set.mKind == TEXKIND_NONE || set.mImageWidth != image->mWidth || set.mImageHeight != image->mHeight ||
        set.mBitsChangedCount != image->mBitsChangedCount || set.mTexFlags != image->mTextureFlags)
        BuildTextures(image, set);
    // Bits are purged only for a new set whose build succeeded, so an image whose textures failed
    // keeps its bits.
    if (isNew && image->mPurgeBits && set.mKind != TEXKIND_NONE)
        image->PurgeBits();
    // True only when the image has usable textures.
    return set.mKind != TEXKIND_NONE;
}

bool D3DInterface::BuildTextures(MemoryImage* image, ImageTextureSet& set)
{
    image->DeleteDerivedTables();
    image->CommitBits();
    // E.g. an opaque image without the A8R8G8B8 flag gets R5G6B5; an image with both indices and a
    // palette gets PALETTE8 whatever its alpha; an alpha image flagged A4R4G4B4 gets A4R4G4B4.
    int kind = TEXKIND_A8R8G8B8;
    if (!image->mHasAlpha && !image->mHasTrans && (mAvailableKinds & TEXKIND_R5G6B5) &&
        !(image->mTextureFlags & MemoryImage::TEXFLAG_A8R8G8B8))
        kind = TEXKIND_R5G6B5;
    bool palette = false;
    if (image->mColorIndices && image->mPalette && (mAvailableKinds & TEXKIND_PALETTE8)) {
        kind = TEXKIND_PALETTE8;
        palette = true;
    }
    if (kind == TEXKIND_A8R8G8B8) {
        if (image->mTextureFlags & MemoryImage::TEXFLAG_A4R4G4B4) {
            if ((mAvailableKinds & TEXKIND_A4R4G4B4) || !(mAvailableKinds & TEXKIND_A8R8G8B8))
                kind = TEXKIND_A4R4G4B4;
        } else if (!(mAvailableKinds & TEXKIND_A8R8G8B8)) {
            kind = TEXKIND_A4R4G4B4;
        }
    }
    bool createNew = false;
    // A new layout is needed when size, kind or flags change or no pieces exist yet; otherwise the
    // existing textures are reused and only uploaded again.
    if (set.mImageWidth != image->mWidth || set.mImageHeight != image->mHeight || set.mKind != kind ||
        set.mTexFlags != image->mTextureFlags || set.mPieces.empty()) {
        // The old textures are freed before Layout replaces the pieces.
        set.ReleaseTextures(mDevice.get());
        set.mKind = kind;
        set.mTexFlags = image->mTextureFlags;
        set.Layout(image->mWidth, image->mHeight, image->mTextureFlags);
        createNew = true;
    }
    set.mHasPalette = palette;
    set.mKind = kind;
    for (int row = 0; row < set.mRows; ++row)
        for (int col = 0; col < set.mColumns; ++col) {
            ImageTextureSet::Piece* p = set.GetPiece(col, row);
            // Textures are made only for a new layout or a piece that lacks one.
            if (createNew || !p->mTexture) {
                Texture3D* texture = nullptr;
                if (DisplayFailed(mDevice->CreateTexture(p->mWidth, p->mHeight, texture))) {
                    // Failure marks the set unusable, so PrepareImageTextures reports false now
                    // and tries again next time; pieces already made stay with the set.
                    set.mKind = TEXKIND_NONE;
                    return false;
                }
                p->mTexture = texture;
            }
            UploadPiece(image, set, col, row);
        }
    // Stamped only after every piece is uploaded, so PrepareImageTextures sees the set as current.
    set.mImageWidth = image->mWidth;
    set.mImageHeight = image->mHeight;
    set.mBitsChangedCount = image->mBitsChangedCount;
    // An estimate from piece sizes and bytes per texel, plus a flat 1024 for a palette; e.g. a 256
    // by 256 piece at 4 bytes counts 262144.
    uint64_t bytes = 0;
    for (const ImageTextureSet::Piece& p : set.mPieces)
        bytes += uint64_t(p.mWidth) * uint64_t(p.mHeight) * uint64_t(TextureKindBytes(set.mKind));
    set.mTextureMemory = bytes + (palette ? 1024 : 0);
    return true;
}

void D3DInterface::UploadPiece(MemoryImage* image, ImageTextureSet& set, int column, int row)
{
    ImageTextureSet::Piece* p = set.GetPiece(column, row);
    // Pieces in the last column or row can reach past the image; e.g. an image 300 wide with
    // 256-wide pieces gives column 1 x0 = 256 and w = min(piece width, 44).
    const int x0 = column * set.mPieceWidth, y0 = row * set.mPieceHeight;
    const int w = std::min(p->mWidth, image->mWidth - x0), h = std::min(p->mHeight, image->mHeight - y0);
    // The part of the piece outside the image stays 0.
    mScratch.assign(size_t(p->mWidth) * size_t(p->mHeight), 0);
    const bool palette = set.mKind == TEXKIND_PALETTE8;
    const uint32_t* bits = palette ? nullptr : image->GetBits();
    for (int y = 0; y < h; ++y) {
        uint32_t* to = &mScratch[size_t(y) * size_t(p->mWidth)];
        const size_t from = size_t(y0 + y) * size_t(image->mWidth) + size_t(x0);
        for (int x = 0; x < w; ++x) {
            const uint32_t c =
                palette ? image->mPalette[image->mColorIndices[from + size_t(x)]] : bits[from + size_t(x)];
            to[x] = QuantizeTexel(c, set.mKind);
        }
    }
    // The step name here reads "Lock Texture".
    CheckD3DResult(mDevice->UploadTexture(p->mTexture, mScratch.data(), p->mWidth), "Lock Texture");
}

bool D3DInterface::ReadImageFromTextures(MemoryImage* image)
{
    // Needs existing bits to write into; nothing is allocated here.
    if (!image || !image->mTextureSet || !mDevice || !image->mBits)
        return false;
    // Off the drawing thread the card cannot be read; the picture then comes back empty.
    if (std::this_thread::get_id() != mDrawingThread)
        return false;
    ImageTextureSet& set = *image->mTextureSet;
    if (set.mKind == TEXKIND_NONE)
        return false;
    for (int row = 0; row < set.mRows; ++row)
        for (int col = 0; col < set.mColumns; ++col) {
            ImageTextureSet::Piece* p = set.GetPiece(col, row);
            // A missing piece stops the read with false; pieces read before it are already in
            // mBits.
            if (!p->mTexture)
                return false;
            std::vector<uint32_t> texels(size_t(p->mWidth) * size_t(p->mHeight));
            if (DisplayFailed(mDevice->ReadTexture(p->mTexture, texels.data(), p->mWidth)))
                return false;
            const int x0 = col * set.mPieceWidth, y0 = row * set.mPieceHeight;
            const int w = std::min(p->mWidth, image->mWidth - x0), h = std::min(p->mHeight, image->mHeight - y0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image->mBits[size_t(y0 + y) * size_t(image->mWidth) + size_t(x0 + x)] =
                        ReadBackTexel(texels[size_t(y) * size_t(p->mWidth) + size_t(x)], set.mKind);
        }
    return true;
}

uint64_t D3DInterface::TextureMemory(int kind, int* imageCount) const
{
    // Locked because images can be added and released from other threads.
    std::lock_guard<std::mutex> lock(mImagesLock);
    uint64_t bytes = 0;
    int count = 0;
    for (MemoryImage* image : mTexturedImages)
        if (image->mTextureSet && (kind == 0 || image->mTextureSet->mKind == kind)) {
            bytes += image->mTextureSet->mTextureMemory;
            ++count;
        }
    if (imageCount)
        *imageCount = count;
    return bytes;
}

// --- Untextured drawing ----------------------------------------------------------------------------

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode)
{
    if (!PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t c = DrawColor(color);
    // Edges are shifted half a pixel up and left, as the other quads here are; a rect at x 10,
    // width 5 spans 9.5 to 14.5.
    const float l = float(rect.mX) - 0.5f, t = float(rect.mY) - 0.5f;
    const float r = l + float(rect.mWidth), b = t + float(rect.mHeight);
    // Strip order left-top, left-bottom, right-top, right-bottom makes the two triangles of the
    // rectangle.
    const Vertex3D quad[4] = {{l, t, c, 0, 0}, {l, b, c, 0, 0}, {r, t, c, 0, 0}, {r, b, c, 0, 0}};
    CheckD3DResult(mDevice->DrawTriangleStrip(nullptr, quad, 4), "DrawPrimitive (Rect)");
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode)
{
    if (!PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t c = DrawColor(color);
    // The short last segment makes the end pixel appear.
    const Vertex3D line[3] = {
        {float(x1), float(y1), c, 0, 0}, {float(x2), float(y2), c, 0, 0}, {float(x2 + 0.5), float(y2 + 0.5), c, 0, 0}};
    // E.g. from (0, 0) to (10, 0) the third point is (10.5, 0.5).
    CheckD3DResult(mDevice->DrawLineStrip(line, 3), "DrawPrimitive (Line)");
}

void D3DInterface::FillPolygon(const int* points, int count, const Rect* clip, const Color& color, int drawMode, int dx,
                               int dy)
{
    // Fewer than three points cannot be filled.
    if (count <= 2 || !points || !PrepareScene())
        return;
    SetBlendMode(drawMode);
    const uint32_t c = DrawColor(color);
    std::vector<Vertex3D> polygon;
    polygon.reserve(100);
    for (int i = 0; i < count; ++i)
        polygon.push_back({float(points[2 * i] + dx), float(points[2 * i + 1] + dy), c, 0, 0});
    if (clip) {
        // The clipped polygon is drawn as a fan by DrawClippedFan.
        DrawClippedFan(polygon, nullptr, "DrawPrimitive (Tri) 2", false, clip);
        return;
    }
    CheckD3DResult(mDevice->DrawTriangleFan(nullptr, polygon.data(), int(polygon.size())), "DrawPrimitive (FillPoly)");
}

void D3DInterface::DrawClippedFan(std::vector<Vertex3D>& polygon, Texture3D* texture, const char* step, bool toPiece,
                                  const Rect* clip)
{
    if (toPiece) {
        // Clips texture coordinates to one piece's 0..1 range, for triangles that cross pieces.
        const Bound bounds[4] = {{2, 0.0f, true}, {3, 0.0f, true}, {2, 1.0f, false}, {3, 1.0f, false}};
        ClipPolygon(polygon, bounds, 4);
    }
    if (clip) {
        // Screen clip with the same half-open rule as Inside: right and bottom edges are excluded.
        const Bound bounds[4] = {{0, float(clip->mX), true},
                                 {1, float(clip->mY), true},
                                 {0, float(clip->mX + clip->mWidth), false},
                                 {1, float(clip->mY + clip->mHeight), false}};
        ClipPolygon(polygon, bounds, 4);
    }
    // A polygon clipped away completely is not drawn.
    if (polygon.size() > 2)
        CheckD3DResult(mDevice->DrawTriangleFan(texture, polygon.data(), int(polygon.size())), step);
}

// --- Textured drawing ------------------------------------------------------------------------------

void ImageTextureSet::Draw(Device3D* device, GraphicsHost* host, float x, float y, const Rect& srcRect, uint32_t color)
{
    ForEachPiece(srcRect, [&](int sx, int sy, const PieceArea& a) {
        // sx, sy are where the piece area starts in the source; offsetting from srcRect puts the
        // area at its place from x, y.
        const float l = x - 0.5f + float(sx - srcRect.mX), t = y - 0.5f + float(sy - srcRect.mY);
        const float r = l + float(a.mWidth), b = t + float(a.mHeight);
        const Vertex3D quad[4] = {{l, t, color, a.mU0, a.mV0},
                                  {l, b, color, a.mU0, a.mV1},
                                  {r, t, color, a.mU1, a.mV0},
                                  {r, b, color, a.mU1, a.mV1}};
        // Each piece area is drawn with its own texture.
        CheckD3DResult(device->DrawTriangleStrip(mPieces[size_t(a.mIndex)].mTexture, quad, 4), "DrawPrimitive (Tri) 1",
                       host);
    });
}

void D3DInterface::BlitPlain(Image* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
                             bool linear)
{
    // With a transform active, the draw goes through DrawImage so the transform applies; it then
    // always filters linearly.
    if (!mTransformStack.empty()) {
        Matrix3 m;
        m.Translate(x, y);
        DrawImage(src, nullptr, color, drawMode, srcRect, m, true, 0, 0, false);
        return;
    }
    auto* image = dynamic_cast<MemoryImage*>(src);
    // Without a transform the set draws its pieces straight at x, y.
    if (!image || !PrepareScene() || !PrepareImageTextures(image))
        return;
    SetBlendMode(drawMode);
    SetFilter(linear);
    image->mTextureSet->Draw(mDevice.get(), mHost, x, y, srcRect, DrawColor(color));
}

void D3DInterface::DrawImage(Image* src, const Rect* clip, const Color& color, int drawMode, const Rect& srcRect,
                             const Matrix3& matrix, bool linear, float tx, float ty, bool centred)
{
    auto* image = dynamic_cast<MemoryImage*>(src);
    if (!image || !PrepareScene() || !PrepareImageTextures(image))
        return;
    SetBlendMode(drawMode);
    Matrix3 m = matrix;
    // Only the front of the stack is combined with the matrix, and a transformed draw always
    // filters linearly.
    if (!mTransformStack.empty()) {
        Matrix3 product;
        mTransformStack.front().Multiply(matrix, product);
        m = product;
        linear = true;
    }
    SetFilter(linear);
    const uint32_t c = DrawColor(color);
    ImageTextureSet& set = *image->mTextureSet;
    // Centred draws put the rectangle's middle on the position, as the software matrix draw does; a
    // further half pixel inside the matrix would move scaled and rotated images off the software's.
    const float originX = centred ? -float(srcRect.mWidth) / 2 : 0.0f;
    const float originY = centred ? -float(srcRect.mHeight) / 2 : 0.0f;
    auto place = [&](float px, float py, float u, float v) {
        OlvarnVector2 p = m.TransformPoint(OlvarnVector2(px + originX, py + originY));
        // The half-pixel shift comes after the transform, so it is not scaled or rotated; tx, ty
        // are added after it too.
        return Vertex3D{float(p.x) + tx - 0.5f, float(p.y) + ty - 0.5f, c, u, v};
    };
    set.ForEachPiece(srcRect, [&](int sx, int sy, const ImageTextureSet::PieceArea& a) {
        const float l = float(sx - srcRect.mX), t = float(sy - srcRect.mY);
        const float r = l + float(a.mWidth), b = t + float(a.mHeight);
        std::vector<Vertex3D> quad = {place(l, t, a.mU0, a.mV0), place(l, b, a.mU0, a.mV1), place(r, t, a.mU1, a.mV0),
                                      place(r, b, a.mU1, a.mV1)};
        Texture3D* texture = set.mPieces[size_t(a.mIndex)].mTexture;
        // A piece quad goes straight to the device only when all four corners are inside the clip.
        bool inside = !clip;
        if (clip) {
            inside = true;
            for (const Vertex3D& v : quad)
                inside = inside && v.mX >= float(clip->mX) && v.mY >= float(clip->mY) &&
                         v.mX < float(clip->mX + clip->mWidth) && v.mY < float(clip->mY + clip->mHeight);
        }
        if (inside) {
            CheckD3DResult(mDevice->DrawTriangleStrip(texture, quad.data(), 4), "DrawPrimitive (Tri) 3");
        } else {
            // The strip's corners in fan order for the clipper.
            std::vector<Vertex3D> polygon = {quad[0], quad[1], quad[3], quad[2]};
            // Corners already carry the piece's own u, v range, so only the screen clip is needed.
            DrawClippedFan(polygon, texture, "DrawPrimitive (Tri) 2", false, clip);
        }
    });
}

void D3DInterface::Blit(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                        int drawMode)
{
    Matrix3 m;
    m.Translate(x, y);
    // A translated DrawImage with linear filtering and the given clip.
    DrawImage(src, &clip, color, drawMode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::BlitMirrored(Image* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode,
                                bool linear)
{
    Matrix3 m;
    m.Translate(-float(srcRect.mWidth), 0);
    m.Scale(-1, 1);
    m.Translate(x, y);
    // The linear argument is passed through, and nothing is clipped.
    DrawImage(src, nullptr, color, drawMode, srcRect, m, linear, 0, 0, false);
}

void D3DInterface::BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                 const Color& color, int drawMode, bool fast, bool mirrored)
{
    // An empty source would make the scale a division by zero.
    if (srcRect.mWidth <= 0 || srcRect.mHeight <= 0)
        return;
    // E.g. a 200 wide destination from a 100 wide source gives sx = 2.
    const float sx = float(destRect.mWidth) / float(srcRect.mWidth);
    const float sy = float(destRect.mHeight) / float(srcRect.mHeight);
    Matrix3 m;
    if (mirrored) {
        m.Translate(-float(srcRect.mWidth), 0);
        m.Scale(-sx, sy);
    } else {
        m.Scale(sx, sy);
    }
    m.Translate(float(destRect.mX), float(destRect.mY));
    // Linear filtering unless a fast draw was asked for.
    DrawImage(src, &clip, color, drawMode, srcRect, m, !fast, 0, 0, false);
}

void D3DInterface::BlitRotated(Image* src, float x, float y, const Rect& clip, const Color& color, int drawMode,
                               double angle, float centerX, float centerY, const Rect& srcRect)
{
    Matrix3 m;
    // Translating by the centre before and after the rotation turns the image about centerX,
    // centerY.
    m.Translate(-centerX, -centerY);
    m.Rotate(float(angle));
    m.Translate(x + centerX, y + centerY);
    DrawImage(src, &clip, color, drawMode, srcRect, m, true, 0, 0, false);
}

void D3DInterface::DrawTexturedTriangles(const TriVertex* vertices, int triangleCount, const Color& color, int drawMode,
                                         Image* src, float dx, float dy, bool linear)
{
    auto* image = dynamic_cast<MemoryImage*>(src);
    if (!vertices || triangleCount <= 0 || !image || !PrepareScene() || !PrepareImageTextures(image))
        return;
    SetBlendMode(drawMode);
    SetFilter(linear);
    ImageTextureSet& set = *image->mTextureSet;
    const uint32_t drawColor = DrawColor(color);
    auto convert = [&](const TriVertex& t) {
        // A vertex colour of 0 takes the draw colour; u and v are scaled so each whole unit is one
        // piece.
        return Vertex3D{t.x + dx, t.y + dy, t.color ? t.color : drawColor, t.u * set.mUScale, t.v * set.mVScale};
    };
    // With both scales at most 1, the image is treated as the single piece 0 and drawn in batches.
    if (set.mUScale <= 1 && set.mVScale <= 1) {
        std::vector<Vertex3D> batch;
        batch.reserve(kBatchTriangles * 3);
        for (int i = 0; i < triangleCount; ++i) {
            for (int k = 0; k < 3; ++k)
                batch.push_back(convert(vertices[i * 3 + k]));
            // Flushes at 300 vertices and at the last triangle; e.g. 250 triangles give draws of
            // 100, 100 and 50.
            if (int(batch.size()) == kBatchTriangles * 3 || i == triangleCount - 1) {
                CheckD3DResult(mDevice->DrawTriangleList(set.mPieces[0].mTexture, batch.data(), int(batch.size())),
                               "DrawPrimitive (TriList)");
                batch.clear();
            }
        }
        return;
    }
    for (int i = 0; i < triangleCount; ++i) {
        Vertex3D tri[3];
        for (int k = 0; k < 3; ++k)
            tri[k] = convert(vertices[i * 3 + k]);
        const float minU = std::min({tri[0].mU, tri[1].mU, tri[2].mU}),
                    maxU = std::max({tri[0].mU, tri[1].mU, tri[2].mU});
        const float minV = std::min({tri[0].mV, tri[1].mV, tri[2].mV}),
                    maxV = std::max({tri[0].mV, tri[1].mV, tri[2].mV});
        // The pieces the triangle's u, v range touches; e.g. u from 0.5 to 1.5 gives columns 0 to
        // 1, bounded by the set.
        const int col0 = std::max(0, int(std::floor(minU))),
                  col1 = std::min(set.mColumns - 1, int(std::ceil(maxU)) - 1);
        const int row0 = std::max(0, int(std::floor(minV))), row1 = std::min(set.mRows - 1, int(std::ceil(maxV)) - 1);
        for (int row = row0; row <= row1; ++row)
            for (int col = col0; col <= col1; ++col) {
                const ImageTextureSet::Piece* p = set.GetPiece(col, row);
                std::vector<Vertex3D> polygon(tri, tri + 3);
                for (Vertex3D& v : polygon) {
                    // Moves the coordinates into this piece's 0..1 range.
                    v.mU -= float(col);
                    v.mV -= float(row);
                    // The last column or row can have a texture of a different size; e.g. piece
                    // width 256 and texture width 64 make u 0.25 into 1.0.
                    if (col == set.mColumns - 1)
                        v.mU *= float(set.mPieceWidth) / float(p->mWidth);
                    if (row == set.mRows - 1)
                        v.mV *= float(set.mPieceHeight) / float(p->mHeight);
                }
                // Clipping to the piece leaves only the part of the triangle that lies on this
                // texture.
                DrawClippedFan(polygon, p->mTexture, "DrawPrimitive (Tri) 4", true, nullptr);
            }
    }
}

} // namespace Olvarn
