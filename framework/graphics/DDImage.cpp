// Display images: the surface beside the memory picture, its upload with the colour key, its
// read-back, and the storage operations that drop or rebuild it.
#include "graphics/DDImage.h"

#include <stdexcept>
#include <vector>

#include "graphics/DDInterface.h"
#include "graphics/DDRenderer.h"
#include "graphics/GraphicsHost.h"

namespace Olvarn
{

namespace
{

// Throws std::logic_error when there is no graphics host or the host has no display device.
// Otherwise it returns that device, which the default constructor uses.
DDInterface* ApplicationDevice()
{
    GraphicsHost* host = GetGraphicsHost();
    if (!host || !host->GetDisplayDevice())
        throw std::logic_error("DDImage: no display device");
    return host->GetDisplayDevice();
}

// The row offset is added to mBits before the cast, so mPitch counts in mBits' own units, not in
// Pixels. The ptrdiff_t keeps y * pitch from overflowing int on tall surfaces.
template <typename Pixel> Pixel* SurfaceRow(const SurfaceLock& lock, int y)
{
    return reinterpret_cast<Pixel*>(lock.mBits + ptrdiff_t(y) * lock.mPitch);
}

} // namespace

// A null device passes null to MemoryImage so the base never reads through it, and then the
// constructor throws. A valid device registers the image with AddImage, and the destructor undoes
// this with RemoveImage.
DDImage::DDImage(DDInterface* device) : MemoryImage(device ? device->mApp : nullptr), mDDInterface(device)
{
    if (!mDDInterface)
        throw std::logic_error("DDImage: no display device");
    mDDInterface->AddImage(this);
}

DDImage::DDImage() : DDImage(ApplicationDevice()) {}

// An outstanding lock is released before the surface goes. The surface is not read back, so
// drawing that lives only on it is lost.
DDImage::~DDImage()
{
    if (mSurface && mLockCount > 0)
        mSurface->Unlock();
    mSurface.reset();
    mDDInterface->RemoveImage(this);
}

const NativeDisplay* DDImage::DisplayFormat() const
{
    // The device serves as the native display only while its mRGBBits is non-zero.
    return mDDInterface->mRGBBits != 0 ? mDDInterface : nullptr;
}

bool DDImage::OnDrawSurface3D() const
{
    return mDDInterface->IsDrawSurface3D(mSurface.get());
}

DDRenderer* DDImage::Renderer() const
{
    return mDDInterface->mD3DInterface;
}

// --- Surface management ----------------------------------------------------------------------------

void DDImage::SetSurface(std::shared_ptr<Surface> surface)
{
    // Being wrapped makes PurgeBits, DeleteExtraData and DeleteNativeData return at once. A null
    // surface leaves the old width and height.
    mSurfaceWrapped = true;
    mSurface = std::move(surface);
    if (mSurface) {
        mWidth = mSurface->GetWidth();
        mHeight = mSurface->GetHeight();
    }
    mNoSoftwareDraw = false;
}

// Builds the surface on first use. It stays null when CreateSurfaceFromBits fails, for example for
// a picture with alpha.
Surface* DDImage::GetSurface()
{
    if (!mSurface)
        CreateSurfaceFromBits();
    return mSurface.get();
}

void DDImage::ReleaseSurface()
{
    // When no palette, memory pixels or texture set exists, the surface is read back into mBits
    // first, so what was drawn on it survives the release.
    if (!mSurface)
        return;
    if (!mPalette && !mBits && !mTextureSet)
        GetBits();
    if (mLockCount > 0)
        mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
    mSurfaceWrapped = false;
}

void DDImage::DiscardMemoryBits()
{
    // Leaves the surface as the only copy. BlendPicture calls this after drawing straight on the
    // surface, which makes every memory form stale.
    mBits.reset();
    mNativeAlphaData.reset();
    mNative16Data.reset();
    mRLAdditiveData.reset();
    mRLAlphaData.reset();
    mPalette.reset();
    mColorIndices.reset();
}

// Locks nest: only the first call really locks and fills mLockedDesc, and later calls just count.
// For example, Lock, Lock, Unlock leaves the surface locked with a count of 1. The 3D draw surface
// never locks.
bool DDImage::LockSurface()
{
    if (OnDrawSurface3D())
        return false;
    if (mLockCount == 0) {
        mLockedDesc = SurfaceLock();
        // Building the surface here is what makes GetBits and the Surface* drawing work on an
        // image that has only memory pixels.
        if (!mSurface)
            CreateSurfaceFromBits();
        if (!mSurface || DisplayFailed(mSurface->Lock(mLockedDesc)))
            return false;
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    // Fails when nothing is locked, so extra unlocks cannot drive the count below zero.
    if (OnDrawSurface3D() || mLockCount <= 0)
        return false;
    if (--mLockCount == 0 && mSurface)
        mSurface->Unlock();
    return true;
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    if (videoMemory == mVideoMemory)
        return;
    mVideoMemory = videoMemory;
    // The picture is read back before the surface is dropped. The next surface is then made in the
    // new kind of memory.
    GetBits();
    ReleaseSurface();
}

bool DDImage::ApplySurfaceColorKey()
{
    // An existing surface is returned as it is, so its key is not recomputed.
    return CreateSurfaceFromBits();
}

// --- Upload ----------------------------------------------------------------------------------------

uint32_t DDImage::ToSurfacePixel(uint32_t p) const
{
    const DDInterface& d = *mDDInterface;
    const SurfaceFormat& f = mLockedDesc.mFormat;
    // Each ARGB channel keeps its top bits, is moved to the surface's shift and is masked. For 565
    // red (5 bits, shift 11), 0xFFFF8040 gives ((p >> 19) << 11) & 0xF800 = 0xF800. The masks come
    // from mLockedDesc, the last lock's format.
    return (((p >> (24 - d.mRedBits)) << d.mRedShift) & f.mRedMask) |
           (((p >> (16 - d.mGreenBits)) << d.mGreenShift) & f.mGreenMask) |
           (((p >> (8 - d.mBlueBits)) << d.mBlueShift) & f.mBlueMask);
}

uint32_t DDImage::ChooseColorKey(const uint32_t* bits, int count, bool sixteen) const
{
    // The candidate is the first non-opaque pixel's colour, which is 0 when there is none or count
    // is 0. The candidate is kept unless an opaque pixel shares it.
    uint32_t candidate = 0;
    for (int i = 0; i < count; ++i)
        if ((bits[i] >> 24) < 255) {
            candidate = sixteen ? ToSurfacePixel(bits[i]) : bits[i];
            break;
        }
    bool collides = false;
    for (int i = 0; i < count && !collides; ++i)
        if ((bits[i] >> 24) == 255)
            collides = (sixteen ? ToSurfacePixel(bits[i]) : (bits[i] & 0xFFFFFF)) == candidate;
    if (!collides)
        return candidate;

    // The lowest colour no visible pixel uses becomes the key.
    const size_t colours = sixteen ? size_t(1) << 16 : size_t(1) << 24;
    // The fallback marks every colour of a pixel with alpha above 0, scanning 2^16 or 2^24
    // entries. It returns the candidate when every colour is taken.
    std::vector<bool> used(colours, false);
    for (int i = 0; i < count; ++i)
        if ((bits[i] >> 24) > 0)
            used[sixteen ? ToSurfacePixel(bits[i]) & 0xFFFF : bits[i] & 0xFFFFFF] = true;
    for (size_t c = 0; c < colours; ++c)
        if (!used[c])
            return uint32_t(c);
    return candidate;
}

bool DDImage::UploadBits(SurfaceLock& lock)
{
    const int bpp = lock.mFormat.mBitsPerPixel;
    // Other depths fail, and CreateSurfaceFromBits then drops the surface.
    if (bpp != 16 && bpp != 32)
        return false;
    const bool sixteen = bpp == 16;
    const uint32_t* bits = mBits.get();
    if (mHasTrans && !bits && sixteen)
        mSurface->SetSourceColorKey(0);
    // Without memory pixels nothing is copied, yet the call still counts as a success.
    if (!bits)
        return true;
    const bool keyed = mHasTrans;
    const uint32_t key = keyed ? ChooseColorKey(bits, PixelCount(), sixteen) : 0;
    // 16-bit pixels are converted into a row buffer first, then copied at the surface pitch.
    std::vector<uint16_t> row16(sixteen ? size_t(mWidth) : 0);
    for (int y = 0; y < mHeight; ++y) {
        const uint32_t* in = bits + size_t(y) * mWidth;
        if (sixteen) {
            for (int x = 0; x < mWidth; ++x)
                row16[size_t(x)] = uint16_t(keyed && (in[x] >> 24) < 255 ? key : ToSurfacePixel(in[x]));
            std::copy(row16.begin(), row16.end(), SurfaceRow<uint16_t>(lock, y));
        } else {
            uint32_t* out = SurfaceRow<uint32_t>(lock, y);
            for (int x = 0; x < mWidth; ++x)
                out[x] = keyed && (in[x] >> 24) < 255 ? key : ToSurfacePixel(in[x]);
        }
    }
    if (keyed)
        mSurface->SetSourceColorKey(key);
    return true;
}

bool DDImage::CreateSurfaceFromBits()
{
    // An existing surface is not refreshed. BitsChanged drops it instead, so edits to the memory
    // picture reach a new upload.
    if (mSurface)
        return true;
    CommitBits();
    // Pictures with alpha get no surface: the upload keeps only opaque and keyed pixels.
    if (mHasAlpha)
        return false;
    // Set before any failure, so ApplyStorageOptions and PurgeBits try again later.
    mWantSurface = true;
    // A palette picture, and one whose pixels live only in its premultiplied table (an opaque one
    // that was drawn, or one whose pixels were purged), are turned back into pixels for the upload.
    if (IsPalettized() || (!mBits && mNativeAlphaData))
        GetBits();
    SurfaceDesc desc{mWidth, mHeight, mVideoMemory ? SurfaceCaps::VideoMemory : SurfaceCaps::SystemMemory, 0};

    CriticalSectionLock lock(mDDInterface->mCritSect);
    std::shared_ptr<Surface> surface;
    if (DisplayFailed(mDDInterface->CreateSurface(desc, surface)) || !surface)
        return false;
    // Stored before LockSurface, which would otherwise call this method again to build a surface.
    mSurface = std::move(surface);
    mSurfaceWrapped = false;
    if (!LockSurface()) {
        // A surface that cannot be filled must not pass for the picture.
        mSurface.reset();
        return false;
    }
    bool uploaded = UploadBits(mLockedDesc);
    UnlockSurface();
    if (!uploaded) {
        mSurface.reset();
        return false;
    }
    return true;
}

// --- Read-back -------------------------------------------------------------------------------------

void DDImage::ReadSurface(const SurfaceLock& lock, uint32_t* out) const
{
    const DDInterface& d = *mDDInterface;
    const SurfaceFormat& f = lock.mFormat;
    const bool sixteen = f.mBitsPerPixel == 16;
    const uint32_t colourMask = f.ColorMask();
    // Pixels equal to the colour key are the transparent ones: they come back with alpha 0.
    const bool keyed = mSurface->HasSourceColorKey();
    const uint32_t key = mSurface->GetSourceColorKey() & colourMask;
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x) {
            uint32_t q = sixteen ? SurfaceRow<uint16_t>(lock, y)[x] : SurfaceRow<uint32_t>(lock, y)[x];
            // This is the inverse of ToSurfacePixel, and the low bits come back as zero. A 565 red
            // of 0x1F reads back as 0x1F << 3 = 0xF8, so 0xFF does not survive a round trip.
            uint32_t r = ((q >> d.mRedShift) << (8 - d.mRedBits)) & 0xFF;
            uint32_t g = ((q >> d.mGreenShift) << (8 - d.mGreenBits)) & 0xFF;
            uint32_t b = ((q >> d.mBlueShift) << (8 - d.mBlueBits)) & 0xFF;
            uint32_t alpha = keyed && (q & colourMask) == key ? 0u : 0xFF000000u;
            out[size_t(y) * mWidth + x] = alpha | r << 16 | g << 8 | b;
        }
}

uint32_t* DDImage::GetBits()
{
    // Pixels come from memory first, then from MemoryImage when there is no surface, and only
    // otherwise are read from the surface.
    if (mBits)
        return mBits.get();
    if (!mSurface)
        return MemoryImage::GetBits();
    if (mNoSoftwareDraw || !LockSurface())
        return nullptr;
    const int bpp = mLockedDesc.mFormat.mBitsPerPixel;
    if (bpp != 16 && bpp != 32) {
        // Balances the lock taken above before failing.
        UnlockSurface();
        return nullptr;
    }
    std::unique_ptr<uint32_t[]> bits = AllocateBits();
    // The surface may differ in size from the image only if it was wrapped; read what both have.
    if (mLockedDesc.mWidth >= mWidth && mLockedDesc.mHeight >= mHeight)
        ReadSurface(mLockedDesc, bits.get());
    UnlockSurface();
    // The surface stays. Later reads return this copy until something drops it.
    mBits = std::move(bits);
    return mBits.get();
}

// --- Storage ---------------------------------------------------------------------------------------

void DDImage::PurgeBits()
{
    // The flag is kept so ApplyStorageOptions repeats the purge.
    if (mSurfaceWrapped)
        return;
    mPurgeBits = true;
    CommitBits();
    // With 3D enabled, the surface is read back and released, and the base purge runs on the
    // memory copy.
    if (Is3DEnabled()) {
        if (mSurface) {
            GetBits();
            ReleaseSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // When a surface is wanted and exists, the surface holds the picture. The premultiplied and
    // run-length tables are kept for blits from this image.
    if (mWantSurface && CreateSurfaceFromBits()) {
        mBits.reset();
        mColorIndices.reset();
        mPalette.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::DeleteExtraData()
{
    if (mSurfaceWrapped)
        return;
    DeleteDerivedTables();
    DeleteTextures();
    // Released last, so it reads the surface back only if no memory form remains.
    ReleaseSurface();
}

void DDImage::ApplyStorageOptions()
{
    // The order is palettize, then purge, then build the surface, so the surface is built from
    // whatever the purge left.
    if (mWantPal)
        Palettize();
    if (mPurgeBits)
        PurgeBits();
    if (mWantSurface)
        CreateSurfaceFromBits();
}

void DDImage::BitsChanged()
{
    MemoryImage::BitsChanged();
    // The surface holds the old picture: drop it without reading it back.
    if (mSurface && mLockCount > 0)
        mSurface->Unlock();
    mLockCount = 0;
    mSurface.reset();
}

void DDImage::CommitBits()
{
    // While a surface exists the memory side is not committed.
    if (mSurface)
        return;
    MemoryImage::CommitBits();
}

void DDImage::DeleteNativeData()
{
    if (mSurfaceWrapped)
        return;
    // The read-back is skipped when pixels or palette indices already hold the picture.
    // mRLAlphaData is kept.
    if (!mBits && !mColorIndices)
        GetBits();
    mNativeAlphaData.reset();
    mNative16Data.reset();
    mRLAdditiveData.reset();
    ReleaseSurface();
}

void DDImage::Create(int width, int height)
{
    // Unlike the memory image, the transparency flags stay as they were.
    bool hasTrans = mHasTrans, hasAlpha = mHasAlpha;
    MemoryImage::Create(width, height);
    mHasTrans = hasTrans;
    mHasAlpha = hasAlpha;
}

bool DDImage::Palettize()
{
    if (!MemoryImage::Palettize())
        return false;
    // The old surface is dropped, and the next CreateSurfaceFromBits uploads the palette picture.
    ReleaseSurface();
    return true;
}

} // namespace Olvarn
