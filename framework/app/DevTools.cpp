// The developer tools: the frame-rate, mouse and demo-time overlays, screenshots, the dump of every
// image in memory and the video-memory report.
#include "app/DevTools.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/CriticalSection.h"
#include "core/PathUtils.h"
#include "core/StringUtils.h"
#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Log.h"
#include "platform/display/Display.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"
#include "resources/ImageLib.h"
#include "resources/SysFont.h"

namespace Olvarn
{

namespace
{

// The overlays are at least 50 px wide, with the text inset 2 px on each side, and sit 10 px from
// the right and bottom edges. The demo overlay's bottom is 15 px above the first overlay's height
// from the bottom edge, which is 5 px above the first overlay's top.
constexpr int kOverlayWidth = 50;
constexpr int kTextLeft = 2;
constexpr int kOverlayMargin = 10;
constexpr int kDemoOverlayGap = 15;
// Thumbnails are always 64 x 64, and the image list's IMG tags use the same size.
constexpr int kThumbnailSize = 64;
// The page and the video report use CRLF line ends.
constexpr const char* kEol = "\r\n";

std::string UserDataFolder()
{
    return Paths::ProductDataFolder();
}

std::string LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // asctime's text already ends with a newline. When localtime fails, only the newline is used.
    return local ? std::asctime(local) : "\n";
}

// Sizes go into the page with separators; the counter takes int, which every image fits.
std::string Bytes(int64_t value)
{
    // Values above 0x7FFFFFFF are clamped before the cast, so an image of 3 billion bytes shows as
    // 2,147,483,647 instead of wrapping.
    return CommaSeparate(static_cast<int>(std::min<int64_t>(value, 0x7FFFFFFF)));
}

std::string SizeCell(const char* label, int64_t bytes)
{
    // A zero size gives an empty cell, so the columns still line up.
    if (bytes == 0)
        return "<TD>&nbsp;</TD>";
    return std::string("<TD>") + label + "<BR>" + Bytes(bytes) + "</TD>";
}

std::string FlagCell(const char* label, bool set)
{
    return set ? std::string("<TD>") + label + "</TD>" : std::string("<TD>&nbsp;</TD>");
}

// A file that cannot be written is logged and skipped: a full or read-only disk must not stop the
// program over a developer's picture.
bool WriteImage(const std::string& path, const uint32_t* bits, int width, int height, bool jpeg)
{
    ImageLib::Image image;
    // A null source or an image that cannot be made is logged and reported as not written.
    if (!bits || !image.Create(width, height)) {
        LogWrite(LogLevel::Warning, "Could not make the picture for %s", path.c_str());
        return false;
    }
    // bits must hold width × height pixels, all of which are copied.
    std::copy(bits, bits + size_t(width) * size_t(height), image.GetBits());
    const bool written = jpeg ? ImageLib::SaveJpeg(path, image) : ImageLib::SavePng(path, image);
    if (!written) {
        LogWrite(LogLevel::Warning, "Could not write %s", path.c_str());
        // A cut-off file would pass for a picture (and take a screenshot number).
        RemoveFile(path);
    }
    return written;
}

// One image as the dump lists it, with what it holds in memory.
struct ImageDumpEntry {
    MemoryImage* mImage;
    ImageMemoryUse mUse;
};

void AddUse(ImageMemoryUse& sums, const ImageMemoryUse& use)
{
    // The sizes are summed field by field. The texture format is not summed.
    sums.mBits += use.mBits;
    sums.mPalette += use.mPalette;
    sums.mSurface += use.mSurface;
    sums.mTexture += use.mTexture;
    sums.mNativeAlpha += use.mNativeAlpha;
    sums.mRLAlpha += use.mRLAlpha;
    sums.mRLAdditive += use.mRLAdditive;
}

// The image list's row of image number k: its thumbnail, size and what it holds.
std::string ImageRow(int k, MemoryImage& image, const ImageMemoryUse& use)
{
    // The row has 13 cells, as TotalsRow has, so the totals fall under their columns. The
    // thumbnail and the link use k's four-digit names, which WriteImageFiles writes for the same
    // k.
    const std::vector<std::string> items = {
        "<TR>",
        FormatString("<TD><A HREF=img%04d.png><IMG SRC=thumb%04d.jpg WIDTH=64 HEIGHT=64></A></TD>", k, k),
        FormatString("<TD ALIGN=RIGHT>%d x %d<BR>%s bytes</TD>", image.GetWidth(), image.GetHeight(),
                     Bytes(use.Total()).c_str()),
        SizeCell("mBits", use.mBits),
        SizeCell("Palletized", use.mPalette),
        SizeCell("DDSurface", use.mSurface),
        use.mTexture == 0 ? std::string("<TD>&nbsp;</TD>")
                          : FormatString("<TD>Texture<BR>%s<BR>%s</TD>", TextureKindName(use.mTextureFormat),
                                         Bytes(use.mTexture).c_str()),
        FlagCell("Volatile", image.mVolatile),
        FlagCell("Forced", image.mForced),
        FlagCell("HasAlpha", image.mHasAlpha),
        FlagCell("HasTrans", image.mHasTrans),
        SizeCell("NativeAlpha", use.mNativeAlpha),
        SizeCell("RLAlpha", use.mRLAlpha),
        SizeCell("RLAdditive", use.mRLAdditive),
        "</TR>",
    };
    std::string row;
    for (const std::string& item : items)
        row += item + kEol;
    return row;
}

std::string TotalsRow(const ImageMemoryUse& sums, int64_t grandTotal)
{
    const std::vector<std::string> totals = {
        "<TD>Totals</TD>",
        "<TD>" + Bytes(grandTotal) + "</TD>",
        "<TD>" + Bytes(sums.mBits) + "</TD>",
        "<TD>" + Bytes(sums.mPalette) + "</TD>",
        "<TD>" + Bytes(sums.mSurface) + "</TD>",
        "<TD>" + Bytes(sums.mTexture) + "</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>",
        "<TD>" + Bytes(sums.mNativeAlpha) + "</TD>",
        "<TD>" + Bytes(sums.mRLAlpha) + "</TD>",
        "<TD>" + Bytes(sums.mRLAdditive) + "</TD>",
    };
    std::string row;
    for (const std::string& item : totals)
        row += item + kEol;
    return row;
}

// Image number k's thumbnail and full picture beside the list.
bool WriteImageFiles(const std::string& folder, int k, MemoryImage& copy)
{
    const int width = copy.GetWidth(), height = copy.GetHeight();
    const uint32_t* bits = copy.GetBits();
    // Thumbnails are JPEG and full images PNG. The &= keeps both attempts even when the first
    // fails.
    const std::vector<uint32_t> thumb = MakeThumbnail(bits, width, height);
    bool written =
        WriteImage(folder + "/" + FormatString("thumb%04d.jpg", k), thumb.data(), kThumbnailSize, kThumbnailSize, true);
    written &= WriteImage(folder + "/" + FormatString("img%04d.png", k), bits, width, height, false);
    return written;
}

} // namespace

// ---- Figures -------------------------------------------------------------------------------------

ImageMemoryUse ImageMemoryUse::Of(MemoryImage* image)
{
    ImageMemoryUse use;
    // These are byte estimates from the pixel count p: 4·p for bits and for a display surface, p +
    // 1024 when palettized, and 1024 or 4·p for native alpha. The run-length data count p each. A
    // 100 x 100 image with bits and run-length alpha gives 40,000 + 10,000.
    const int64_t p = image->PixelCount();
    use.mBits = image->mBits ? 4 * p : 0;
    use.mPalette = image->IsPalettized() ? p + 1024 : 0;
    auto* display = dynamic_cast<DDImage*>(image);
    use.mSurface = display && display->HasSurface() ? 4 * p : 0;
    if (const ImageTextureSet* textures = image->mTextureSet) {
        use.mTexture = static_cast<int64_t>(textures->mTextureMemory);
        use.mTextureFormat = textures->mKind;
    }
    use.mNativeAlpha = image->mNativeAlphaData ? (image->IsPalettized() ? 1024 : 4 * p) : 0;
    use.mRLAlpha = image->mRLAlphaData ? p : 0;
    use.mRLAdditive = image->mRLAdditiveData ? p : 0;
    return use;
}

std::vector<uint32_t> MakeThumbnail(const uint32_t* bits, int width, int height)
{
    // The thumbnail starts all zero, and it stays that way for null or empty sources.
    std::vector<uint32_t> thumb(size_t(kThumbnailSize) * kThumbnailSize, 0);
    if (!bits || width <= 0 || height <= 0)
        return thumb;
    for (int y = 0; y < kThumbnailSize; ++y) {
        // Each thumbnail pixel samples the nearest source pixel at its centre. For a height of
        // 256, y = 0 reads row 128/64 = 2 and y = 63 reads row 16256/64 = 254. The result stays
        // below the height.
        const int sy = static_cast<int>((y + 0.5) * height) / kThumbnailSize;
        for (int x = 0; x < kThumbnailSize; ++x) {
            const int sx = static_cast<int>((x + 0.5) * width) / kThumbnailSize;
            thumb[size_t(y) * kThumbnailSize + size_t(x)] = bits[size_t(sy) * size_t(width) + size_t(sx)];
        }
    }
    return thumb;
}

int NextScreenshotNumber(const std::string& folder)
{
    // The next number is one past the highest imageN.png. An empty or unreadable folder gives 1.
    // image3.png and image10.png give 11, and gaps are not refilled.
    std::vector<DirectoryEntry> entries;
    int highest = 0;
    if (ListDirectory(folder, entries)) {
        for (const DirectoryEntry& entry : entries) {
            const std::string& name = entry.mName;
            if (entry.mIsDirectory || name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0)
                continue;
            int number = 0;
            if (std::sscanf(name.c_str(), "image%d.png", &number) == 1)
                highest = std::max(highest, number);
        }
    }
    return highest + 1;
}

// ---- Overlays ------------------------------------------------------------------------------------

DevTools::DevTools() = default;

DevTools::~DevTools()
{
    // Both overlay images are owned here.
    delete mOverlayImage;
    delete mDemoOverlayImage;
}

void DevTools::StartFrameCounting()
{
    mFrameTimer.Start();
    mFrameCount = 0;
    mFramesPerSecond = 0;
    // The first measurement only restarts the timer and shows 0, so the time since
    // StartFrameCounting is not counted.
    mFirstMeasurement = true;
}

SysFont* DevTools::OverlayFont(ResourceHost* host, int fontIndex)
{
    // Fonts are made on first use. Index 0 is for frames per second, 1 for the mouse and 2 for
    // demo time.
    if (!mFonts[fontIndex])
        mFonts[fontIndex] = std::make_unique<SysFont>(host, "Tahoma", 8);
    return mFonts[fontIndex].get();
}

DDImage* DevTools::MakeOverlayImage(DDInterface* device, SysFont* font, int width)
{
    auto* image = new DDImage(device);
    // The image's height is the font height plus 4.
    image->Create(width, font->Height() + 4);
    image->SetAlphaFlags(false, false);
    image->SetVolatile(true);
    image->mPurgeBits = false;
    image->mWantSurface = true;
    image->PurgeBits();
    return image;
}

void DevTools::Show(DDImage*& image, DDInterface* device, SysFont* font, const std::string& text)
{
    // The font that stands in for Tahoma may be wider than the image was once made for: the image
    // grows to the text (never shrinks, so the overlay does not jump as digits change).
    const int width = std::max(kOverlayWidth, kTextLeft + font->TextWidth(text) + kTextLeft);
    // The image is remade only when it is too narrow. Text 60 px wide makes a 64 px image. Later
    // 40 px text needs only 50, and the image stays 64.
    if (!image || image->GetWidth() < width) {
        delete image;
        image = MakeOverlayImage(device, font, width);
    }
    Redraw(image, font, text);
}

void DevTools::Redraw(DDImage* image, SysFont* font, const std::string& text)
{
    Graphics g(image);
    g.SetFont(font);
    g.SetColor(Color(0, 0, 0));
    // The whole image is filled black first, so no longer text from earlier shows through. The
    // text is drawn with its baseline at the font's ascent.
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, kTextLeft, font->Ascent());
    // The bits count is raised after drawing, so the image records that its bits changed.
    ++image->mBitsChangedCount;
}

void DevTools::UpdateFpsOverlay(DDInterface* device, ResourceHost* host)
{
    ++mFrameCount;
    // Every frame is counted, but the rate is worked out only after at least 1000 ms. 75 frames in
    // 1250 ms give 75000/1250 = 60.
    if (mFrameTimer.GetDuration() < 1000 && !mFirstMeasurement)
        return;
    mFrameTimer.Stop();
    if (mFirstMeasurement) {
        mFirstMeasurement = false;
        mFramesPerSecond = 0;
    } else {
        mFramesPerSecond = static_cast<int>(mFrameCount * 1000 / mFrameTimer.GetDuration() + 0.5);
    }
    mFrameTimer.Start();
    mFrameCount = 0;
    // The text is updated even without a device; only the image needs one.
    mOverlayText = FormatString("FPS: %d", mFramesPerSecond);
    if (!device)
        return;
    Show(mOverlayImage, device, OverlayFont(host, 0), mOverlayText);
}

void DevTools::UpdateMouseOverlay(DDInterface* device, ResourceHost* host, int x, int y)
{
    // The mouse overlay shares the FPS overlay's image and text, so whichever was updated last is
    // the one shown.
    mOverlayText = FormatString("%d,%d", x, y);
    if (!device)
        return;
    Show(mOverlayImage, device, OverlayFont(host, 1), mOverlayText);
}

void DevTools::UpdateDemoTimeOverlay(DDInterface* device, ResourceHost* host, int updatesLeft, int updateStepMs,
                                     double multiplier, int tickNow)
{
    // The demo time is redrawn at most every 1000/multiplier ms of tick time. A multiplier of 2
    // means every 500 ms, and a multiplier of 0 or less means every 1000 ms.
    const double interval = multiplier > 0 ? 1000.0 / multiplier : 1000.0;
    if (mDemoOverlayDrawn && tickNow - mLastDemoOverlayTick < interval)
        return;
    mDemoOverlayDrawn = true;
    mLastDemoOverlayTick = tickNow;
    // The time left is the updates left times the step, with a negative count taken as 0. 180,000
    // updates of 10 ms give 1,800 s, shown as 00:30:00.
    const int64_t msLeft = int64_t(std::max(updatesLeft, 0)) * updateStepMs;
    const int64_t seconds = msLeft / 1000;
    mDemoOverlayText = FormatString("%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    if (!device)
        return;
    Show(mDemoOverlayImage, device, OverlayFont(host, 2), mDemoOverlayText);
}

void DevTools::DrawOverlays(DDImage* screen, bool demoPlaying) const
{
    DDImage* first = mOverlayImage;
    // Nothing is drawn until the FPS or mouse overlay exists. The demo time is added only while a
    // demo plays.
    if (!screen || !first)
        return;
    Graphics g(screen);
    const int width = screen->GetWidth(), height = screen->GetHeight();
    g.DrawImage(first, width - first->GetWidth() - kOverlayMargin, height - first->GetHeight() - kOverlayMargin);
    DDImage* demo = mDemoOverlayImage;
    if (demoPlaying && demo)
        g.DrawImage(demo, width - demo->GetWidth() - kOverlayMargin,
                    height - first->GetHeight() - demo->GetHeight() - kDemoOverlayGap);
}

std::string WriteScreenshot(DDInterface* device, bool& attempted)
{
    attempted = false;
    // Without a device or draw surface, the path is empty and attempted stays false.
    if (!device || !device->mDrawSurface)
        return std::string();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // The frame as it was shown; a display that cannot read back gives the picture it was made from.
    Display* display = device->GetDisplay();
    if (!display || !display->ReadPresentedFrame(pixels, width, height)) {
        DDImage* screen = device->GetScreenImage();
        if (!screen)
            return std::string();
        // The screen image is copied under the device's critical section.
        CriticalSectionLock lock(device->mCritSect);
        // A copy reads the surface and leaves the screen image in the form it was in.
        MemoryImage copy(*screen);
        const uint32_t* bits = copy.GetBits();
        if (!bits)
            return std::string();
        width = copy.GetWidth();
        height = copy.GetHeight();
        pixels.assign(bits, bits + size_t(width) * size_t(height));
    }
    const std::string folder = UserDataFolder() + "/_screenshots";
    MakeDirectories(folder);
    const std::string path = folder + "/" + FormatString("image%d.png", NextScreenshotNumber(folder));
    // Alpha is forced to opaque, so the saved picture has no transparent pixels.
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000;
    // An empty path with attempted true means the write itself failed.
    attempted = true;
    if (!WriteImage(path, pixels.data(), width, height, false))
        return std::string();
    LogWrite(LogLevel::Info, "Screenshot %s", path.c_str());
    return path;
}

bool WriteImageDump(const std::set<MemoryImage*>& images, CriticalSection& imageSetLock)
{
    const std::string folder = UserDataFolder() + "/_dump";
    std::vector<DirectoryEntry> previous;
    // An existing dump folder is deleted first, so no files from an earlier dump remain. If that
    // fails, it is logged and the dump goes on.
    if (ListDirectory(folder, previous) && !DeleteDirectoryTree(folder))
        LogWrite(LogLevel::Warning, "Could not empty %s", folder.c_str());
    MakeDirectories(folder);
    std::FILE* html = std::fopen((folder + "/imagelist.html").c_str(), "wb");
    if (!html) {
        LogWrite(LogLevel::Warning, "Could not write the image dump into %s", folder.c_str());
        return false;
    }
    std::string page = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    page += LocalTimeText();
    page += "</B></FONT><BR>";
    page += kEol;

    std::vector<ImageDumpEntry> entries;
    ImageMemoryUse sums;
    int64_t grandTotal = 0;
    {
        // All figures are taken in one pass under the image-set lock. They are then sorted from
        // the largest total down, with ties keeping the set's order.
        CriticalSectionLock lock(imageSetLock);
        for (MemoryImage* image : images) {
            ImageDumpEntry entry{image, ImageMemoryUse::Of(image)};
            grandTotal += entry.mUse.Total();
            AddUse(sums, entry.mUse);
            entries.push_back(entry);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ImageDumpEntry& a, const ImageDumpEntry& b) { return a.mUse.Total() > b.mUse.Total(); });

    page += "Total Image Allocation: " + Bytes(grandTotal) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    bool allWritten = true;
    for (size_t k = 0; k < entries.size(); ++k) {
        MemoryImage* image = entries[k].mImage;
        page += ImageRow(int(k), *image, entries[k].mUse);
        // The copy reads the pixels without changing the registered image's storage.
        if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
            continue;
        std::unique_ptr<MemoryImage> copy;
        {
            // The lock is held only for the copy; encoding and writing the files happen outside
            // it.
            CriticalSectionLock lock(imageSetLock);
            copy = std::make_unique<MemoryImage>(*image);
        }
        allWritten &= WriteImageFiles(folder, int(k), *copy);
    }
    page += TotalsRow(sums, grandTotal);
    page += "</TABLE></CENTER></BODY></HTML>";
    page += kEol;

    // The page is written in one go at the end, and a failed close counts as a failed write. The
    // result is true only when the page and every image file were written.
    bool pageWritten = std::fwrite(page.data(), 1, page.size(), html) == page.size();
    pageWritten = std::fclose(html) == 0 && pageWritten;
    if (!pageWritten)
        LogWrite(LogLevel::Warning, "Could not write %s/imagelist.html", folder.c_str());
    return pageWritten && allWritten;
}

std::string VideoStatsText(DDInterface* device, bool on3D, const std::set<MemoryImage*>& images,
                           CriticalSection& imageSetLock)
{
    // Without a display, both video-memory figures stay 0.
    uint64_t total = 0, free = 0;
    if (device && device->GetDisplay())
        device->GetDisplay()->GetVideoMemory(total, free);

    // Per texture format (1, 2, 4, 8): images and bytes.
    int64_t textureBytes = 0;
    // The arrays are indexed directly by format, so only formats 1 to 8 fit. Any other format
    // counts in the texture total but in no per-format line.
    int counts[9] = {};
    int64_t bytes[9] = {};
    {
        CriticalSectionLock lock(imageSetLock);
        for (MemoryImage* image : images) {
            const ImageMemoryUse use = ImageMemoryUse::Of(image);
            if (use.mTexture == 0)
                continue;
            textureBytes += use.mTexture;
            if (use.mTextureFormat > 0 && use.mTextureFormat <= 8) {
                ++counts[use.mTextureFormat];
                bytes[use.mTextureFormat] += use.mTexture;
            }
        }
    }
    // The hardware acceptance test's verdict; without a test there is no hardware path to offer.
    const D3DTester* tester = device ? device->Get3DTester() : nullptr;
    // The verdict is Unsupported without a tester or with a failure reason. It is Supported with a
    // warning, and Recommended otherwise.
    const char* verdict = !tester || !tester->mFailureReason.empty() ? "Unsupported"
                          : !tester->mWarning.empty()                ? "Supported"
                                                                     : "Recommended";
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)", on3D ? "ON" : "OFF", verdict);
    text += kEol;
    text += kEol;
    // Both figures are in KB: the used part (total − free) / 1024 over total / 1024.
    text += "Video Memory: " + Bytes(int64_t((total - free) / 1024)) + "/" + Bytes(int64_t(total / 1024)) + " KB";
    text += kEol;
    text += kEol;
    text += "Texture Memory: " + Bytes(textureBytes / 1024) + " KB";
    text += kEol;
    for (int format : {1, 2, 4, 8}) {
        text += FormatString("%s: %d - %s KB", TextureKindName(format), counts[format],
                             Bytes(bytes[format] / 1024).c_str());
        text += kEol;
    }
    return text;
}

} // namespace Olvarn
