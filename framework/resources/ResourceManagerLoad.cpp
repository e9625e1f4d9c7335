// Loading declared resources by group (at once or one at a time), counting, releasing and the
// lookups by id.
#include <algorithm>

#include "core/Common.h"
#include "core/CriticalSection.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "resources/FontData.h"
#include "resources/ImageFont.h"
#include "resources/ImageLib.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "sound/DSoundManager.h"

namespace Olvarn
{

namespace
{

// Keeps the colour of pixel and takes the mask pixel's low byte (its blue channel) as alpha: pixel
// 0xFF102030 with mask 0x00808080 becomes 0x80102030.
void SetAlphaFrom(uint32_t& pixel, uint32_t alphaPixel)
{
    pixel = (pixel & 0x00FFFFFFu) | ((alphaPixel & 0xFFu) << 24);
}

// Splits on commas, spaces, tabs and line breaks; runs of separators add no empty tags, so "bold,
// red" gives "bold" and "red".
std::vector<std::string> SplitTags(const std::string& text)
{
    std::vector<std::string> tags;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(", \t\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            tags.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tags;
}

} // namespace

// ---- Group loads ----------------------------------------------------------------------------

void ResourceManager::ResetCursor(LoadCursor& cursor, const std::string& group)
{
    cursor.mGroup = group;
    cursor.mImage = mImageMap.begin();
    cursor.mSound = mSoundMap.begin();
    cursor.mFont = mFontMap.begin();
}

void ResourceManager::BeginGroupLoad(const std::string& group)
{
    mCurResGroup = group;
    ResetCursor(mCursor, group);
}

bool ResourceManager::LoadGroup(const std::string& group)
{
    {
        // Clearing the failure here lets this load run after an earlier one failed; BeginGroupLoad
        // clears nothing, so an incremental load stays stopped while a failure stands.
        std::lock_guard<std::mutex> lock(mErrorLock);
        mError.clear();
        mHasFailed = false;
    }
    // A local cursor, so a synchronous load never moves mCursor under an incremental load in
    // progress.
    LoadCursor cursor;
    ResetCursor(cursor, group);
    // Ends when nothing is pending or a load fails, since each loader returns false through
    // RecordError.
    while (LoadNextPending(cursor)) {
    }
    return !HasFailed();
}

bool ResourceManager::LoadNextPending()
{
    return LoadNextPending(mCursor);
}

// An empty group selects every group; records filled by the program are never loaded here.
bool ResourceManager::Pending(const BaseRes& res, const std::string& group) const
{
    return !res.mFromProgram && (group.empty() || res.mResGroup == group);
}

bool ResourceManager::LoadNextPending(LoadCursor& cursor)
{
    // After any failure nothing more loads until LoadGroup clears it.
    if (HasFailed())
        return false;
    std::lock_guard<std::mutex> lock(mLoadLock);
    // The cursor stays on the record it just loaded; the next call finds it loaded and moves on.
    // Images go first, then sounds, then fonts, each in id order.
    for (; cursor.mImage != mImageMap.end(); ++cursor.mImage) {
        ImageRes* res = cursor.mImage->second.get();
        if (Pending(*res, cursor.mGroup) && !res->mImage)
            return LoadImageResource(res);
    }
    for (; cursor.mSound != mSoundMap.end(); ++cursor.mSound) {
        SoundRes* res = cursor.mSound->second.get();
        if (Pending(*res, cursor.mGroup) && res->mSoundId < 0)
            return LoadSoundResource(res);
    }
    for (; cursor.mFont != mFontMap.end(); ++cursor.mFont) {
        FontRes* res = cursor.mFont->second.get();
        if (Pending(*res, cursor.mGroup) && !res->mFont)
            return LoadFontResource(res);
    }
    return false;
}

int ResourceManager::CountGroupResources(const std::string& group)
{
    // An empty group returns the plain total of all three maps, program-filled records included;
    // otherwise loaded and unloaded records alike are counted.
    if (group.empty())
        return static_cast<int>(mImageMap.size() + mSoundMap.size() + mFontMap.size());
    int count = 0;
    auto countIn = [&](const auto& map) {
        for (const auto& entry : map)
            if (entry.second->mResGroup == group && !entry.second->mFromProgram)
                ++count;
    };
    countIn(mImageMap);
    countIn(mSoundMap);
    countIn(mFontMap);
    return count;
}

void ResourceManager::UnloadGroup(const std::string& group)
{
    // Held so a release never runs during a load; an empty group releases every record.
    std::lock_guard<std::mutex> lock(mLoadLock);
    auto releaseIn = [&](auto& map) {
        for (auto& entry : map)
            if (group.empty() || entry.second->mResGroup == group)
                entry.second->ReleaseData();
    };
    releaseIn(mImageMap);
    releaseIn(mSoundMap);
    releaseIn(mFontMap);
}

// ---- Images ---------------------------------------------------------------------------------

bool ResourceManager::ApplyAlphaImage(ImageRes& res, uint32_t* bits, int width, int height)
{
    // Loaded with lookForAlpha set, so the mask file's own companion is merged as well; its low
    // byte per pixel becomes the alpha.
    std::unique_ptr<ImageLib::Image> alpha = ImageLib::LoadImageFile(res.mAlphaImage, true);
    if (!alpha)
        return RecordError("Failed to load image: " + res.mAlphaImage);
    if (alpha->GetWidth() != width || alpha->GetHeight() != height)
        return RecordError("AlphaImage size mismatch between " + res.mPath + " and " + res.mAlphaImage);
    const uint32_t* alphaBits = alpha->GetBits();
    const std::size_t count = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < count; ++i)
        SetAlphaFrom(bits[i], alphaBits[i]);
    return true;
}

bool ResourceManager::ApplyAlphaGrid(ImageRes& res, uint32_t* bits, int width, int height)
{
    std::unique_ptr<ImageLib::Image> grid = ImageLib::LoadImageFile(res.mAlphaGridImage, true);
    if (!grid)
        return RecordError("Failed to load image: " + res.mAlphaGridImage);
    // Integer division: 100 wide with 3 columns gives 33-wide cells, so the grid must be 33 wide
    // and column 99 keeps its alpha.
    const int cellWidth = width / res.mCols;
    const int cellHeight = height / res.mRows;
    if (grid->GetWidth() != cellWidth || grid->GetHeight() != cellHeight)
        return RecordError("GridAlphaImage size mismatch between " + res.mPath + " and " + res.mAlphaGridImage);
    const uint32_t* gridBits = grid->GetBits();
    // The same grid is stamped on every cell.
    for (int row = 0; row < res.mRows; ++row)
        for (int col = 0; col < res.mCols; ++col)
            for (int y = 0; y < cellHeight; ++y) {
                // With width 100 and 33x20 cells, row 1, column 2, y 0 starts at 20 * 100 + 66 =
                // 2066.
                uint32_t* line = bits + std::size_t(row * cellHeight + y) * std::size_t(width) + col * cellWidth;
                const uint32_t* gridLine = gridBits + std::size_t(y) * std::size_t(cellWidth);
                for (int x = 0; x < cellWidth; ++x)
                    SetAlphaFrom(line[x], gridLine[x]);
            }
    return true;
}

void ResourceManager::ApplyImageOptions(ImageRes& res, DDImage& image)
{
    // Only images without alpha are marked to want a surface and to have their bits purged below.
    if (res.mDDSurface) {
        image.CommitBits();
        if (!image.mHasAlpha) {
            image.mWantSurface = true;
            image.mPurgeBits = true;
        }
    }
    if (res.mPalletize) {
        // With a surface already made, palettizing is only requested; otherwise it happens now.
        if (image.HasSurface())
            image.mWantPal = true;
        else
            image.Palettize();
    }
    if (res.mA4R4G4B4)
        image.mTextureFlags |= MemoryImage::TEXFLAG_A4R4G4B4;
    if (res.mA8R8G8B8)
        image.mTextureFlags |= MemoryImage::TEXFLAG_A8R8G8B8;
    if (res.mMinimizeSubdivisions)
        image.mTextureFlags |= MemoryImage::TEXFLAG_MINSUBDIVIDE;
    // A declared animation replaces whatever the image holds, as an owned copy of the record's
    // info.
    if (res.mAnimInfo.mType != ImageAnimation::TYPE_NONE) {
        delete image.mAnimation;
        image.mAnimation = new ImageAnimation(res.mAnimInfo);
    }
    image.mNumRows = res.mRows;
    image.mNumCols = res.mCols;
    // mPurgeBits comes from the record or from the surface step above.
    if (image.mPurgeBits) {
        image.PurgeBits();
    } else if (!Is3DOn() && mApp->GetDisplayDevice() && mApp->GetDisplayDevice()->mRGBBits != 0) {
        // Drawn in software, a picture's first draw would build its table in the screen's format in
        // the middle of a frame, milliseconds for a large animation strip: it is built here instead.
        image.BuildNativeAlpha(*mApp->GetDisplayDevice());
    }
}

bool ResourceManager::LoadImageResource(ImageRes* res)
{
    // An automatic companion alpha file is looked for only when no alpha image or grid is named.
    const bool lookForAlpha = res->mAlphaImage.empty() && res->mAlphaGridImage.empty() && res->mAutoFindAlpha;
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::LoadImageFile(res->mPath, lookForAlpha);
    // Display images belong to the display device: without one nothing can be loaded.
    if (!decoded || !mApp || !mApp->GetDisplayDevice())
        return RecordError("Failed to load image: " + res->mPath);
    uint32_t* bits = decoded->GetBits();
    const int width = decoded->GetWidth();
    const int height = decoded->GetHeight();
    // The alpha image is applied before the grid, so where both are named the grid's alpha wins in
    // the cells it covers.
    if (!res->mAlphaImage.empty() && !ApplyAlphaImage(*res, bits, width, height))
        return false;
    if (!res->mAlphaGridImage.empty() && !ApplyAlphaGrid(*res, bits, width, height))
        return false;

    // The new image joins the application's image set as it is made, and a display restart on the
    // main thread walks that set: it must not find the image before its pixels are in.
    CriticalSectionLock imageSetLock(mApp->GetDisplayDevice()->mCritSect);
    auto* image = new DDImage(mApp->GetDisplayDevice());
    // The pixel array moves into the display image; decoded is left empty and freed on return.
    image->AdoptBits(decoded->TakeBits(), width, height);
    image->mPurgeBits = res->mPurgeBits;
    // Stored once its options are applied, so a lookup never sees a half-prepared image.
    ApplyImageOptions(*res, *image);
    res->mImage = image;
    return true;
}

// ---- Sounds ---------------------------------------------------------------------------------

bool ResourceManager::LoadSoundResource(SoundRes* res)
{
    SoundManager* sounds = mApp ? mApp->GetSoundManager() : nullptr;
    // A record reuses the id from its first load; otherwise the counter's next value is tried, and
    // the counter moves only after success: counter 5 gives id 5 and becomes 6, and a later reload
    // of that record uses 5 again.
    const int id = res->mAssignedId >= 0 ? res->mAssignedId : mNextSoundId.load();
    if (!sounds || !sounds->LoadSoundAtId(id, res->mPath))
        return RecordError("Failed to load sound: " + res->mPath);
    // A negative volume and zero panning mean none was declared, so nothing is set.
    if (res->mVolume >= 0)
        sounds->SetSoundVolume(id, res->mVolume);
    if (res->mPanning != 0)
        sounds->SetSoundPan(id, res->mPanning);
    res->mSoundId = id;
    res->mSoundManager = sounds;
    if (res->mAssignedId < 0) {
        res->mAssignedId = id;
        ++mNextSoundId;
    }
    return true;
}

// ---- Fonts ----------------------------------------------------------------------------------

bool ResourceManager::LoadFontResource(FontRes* res)
{
    std::unique_ptr<Font> font;
    std::shared_ptr<MemoryImage> image;
    static const std::string kRefPrefix = "!ref:";
    if (!res->mImagePath.empty()) {
        // The raw image from the host is owned by the shared pointer from here, so it is shared
        // with the font built on it.
        image.reset(mApp ? mApp->LoadImageFile(res->mImagePath) : nullptr);
        if (!image)
            return RecordError("Failed to load image: " + res->mImagePath);
        font = std::make_unique<ImageFont>(image, res->mPath);
    } else if (res->mPath.compare(0, kRefPrefix.size(), kRefPrefix) == 0) {
        // "!ref:Title" names the font with id "Title", which must already be loaded: fonts load in
        // id order, so within one group it must sort before this one.
        const std::string refId = res->mPath.substr(kRefPrefix.size());
        auto ref = mFontMap.find(refId);
        if (ref == mFontMap.end() || !ref->second->mFont)
            return RecordError("Ref font not found: " + refId);
        // Held by a unique pointer so any failing check below frees the clone.
        font.reset(ref->second->mFont->Clone());
    } else {
        font = std::make_unique<ImageFont>(mApp, res->mPath);
    }

    // A clone may be some other Font; only image fonts get the data check and the tags.
    auto* imageFont = dynamic_cast<ImageFont*>(font.get());
    if (imageFont && (!imageFont->mFontData || !imageFont->mFontData->mLoaded))
        return RecordError("Failed to load font: " + res->mPath);
    if (imageFont)
        for (const std::string& tag : SplitTags(res->mTags))
            imageFont->AddTag(tag);
    // Image-path fonts keep their picture here; others store an empty pointer.
    res->mImage = std::move(image);
    // The record keeps the raw font pointer; the load counts as done once mFont is non-null.
    res->mFont = font.release();
    return true;
}

// ---- Lookups --------------------------------------------------------------------------------

DDImage* ResourceManager::FindImage(const std::string& id)
{
    auto it = mImageMap.find(id);
    // Unknown and unloaded ids both give null, and no error is recorded.
    return it == mImageMap.end() ? nullptr : it->second->mImage;
}

int ResourceManager::FindSoundId(const std::string& id)
{
    auto it = mSoundMap.find(id);
    // -1 for an unknown id or one not loaded yet.
    return it == mSoundMap.end() ? -1 : it->second->mSoundId;
}

Font* ResourceManager::FindFont(const std::string& id)
{
    auto it = mFontMap.find(id);
    return it == mFontMap.end() ? nullptr : it->second->mFont;
}

DDImage* ResourceManager::RequireImage(const std::string& id)
{
    if (DDImage* image = FindImage(id))
        return image;
    // RecordError keeps only the first error since the last LoadGroup, so the exception may carry
    // an earlier failure's text rather than this id's.
    RecordError("Image resource not found: " + id);
    throw ResourceManagerException(ErrorMessage());
}

int ResourceManager::RequireSoundId(const std::string& id)
{
    const int soundId = FindSoundId(id);
    if (soundId >= 0)
        return soundId;
    RecordError("Sound resource not found: " + id);
    throw ResourceManagerException(ErrorMessage());
}

Font* ResourceManager::RequireFont(const std::string& id)
{
    if (Font* font = FindFont(id))
        return font;
    RecordError("Font resource not found: " + id);
    throw ResourceManagerException(ErrorMessage());
}

} // namespace Olvarn
