// The decoded image record, and finding an image file by extension with its alpha companion.
#include "resources/ImageLib.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/files/Directories.h"
#include "platform/files/Paths.h"

namespace ImageLib
{

Image::~Image() = default;

bool Image::Create(int width, int height)
{
    // The old pixels are dropped first, so any failure leaves a 0 x 0 image with no bits.
    mBits.reset();
    mWidth = 0;
    mHeight = 0;
    // Each side must be within 1..kMaxDimension, and the product, taken in 64 bits, at most
    // kMaxPixels.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        int64_t(width) * height > kMaxPixels)
        return false;
    // The spare word lets the pixels be handed over whole to a picture that keeps a guard after them.
    mBits.reset(new (std::nothrow) uint32_t[size_t(width) * size_t(height) + 1]());
    // nothrow makes a failed allocation come back as null here; the () in the allocation
    // zero-fills every pixel.
    if (!mBits)
        return false;
    mWidth = width;
    mHeight = height;
    return true;
}

std::unique_ptr<uint32_t[]> Image::TakeBits()
{
    // Sizes are zeroed so that nothing reads the moved-out bits through this image.
    mWidth = 0;
    mHeight = 0;
    return std::move(mBits);
}

namespace
{

// The largest picture we load is a screen-sized background, a few megabytes even uncompressed.
constexpr size_t kMaxImageFileBytes = 64u << 20;

using Reader = std::unique_ptr<Image> (*)(const std::string&);

// Pairs a lower-case extension with the reader for that format.
struct Format {
    const char* mExtension;
    Reader mRead;
};

// The order in which an extension-less path is tried.
constexpr Format kFormats[] = {
    {".tga", static_cast<Reader>(&ReadTga)},
    {".jpg", static_cast<Reader>(&ReadJpeg)},
    {".png", static_cast<Reader>(&ReadPng)},
    {".gif", static_cast<Reader>(&ReadGif)},
};

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    std::string::size_type i = 0;
    // Equal only when both strings end together: ".PNG" matches ".png", ".pn" does not.
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && !b[i];
}

// Position of the later of the last '\' and the last '/', or npos.
std::string::size_type SeparatorPos(const std::string& path)
{
    std::string::size_type back = path.rfind('\\');
    std::string::size_type slash = path.rfind('/');
    if (back == std::string::npos)
        return slash;
    if (slash == std::string::npos)
        return back;
    return back > slash ? back : slash;
}

std::unique_ptr<Image> FindImage(const std::string& path)
{
    std::string::size_type sep = SeparatorPos(path);
    std::string::size_type dot = path.rfind('.');
    // A dot counts as an extension only after the last separator, so "dir.v2/font" has none.
    bool hasExtension = dot != std::string::npos && (sep == std::string::npos || dot > sep);
    std::string base = hasExtension ? path.substr(0, dot) : path;
    std::string extension = hasExtension ? path.substr(dot) : "";

    for (const Format& format : kFormats) {
        // With an extension only the matching format is tried, under the table's lower-case name:
        // "bg.JPG" reads "bg.jpg". Without one, "bg" tries bg.tga, bg.jpg, bg.png and bg.gif in
        // that order, and the first that reads wins. An unknown extension matches nothing and
        // gives nullptr.
        if (hasExtension && !EqualsIgnoreCase(extension, format.mExtension))
            continue;
        if (std::unique_ptr<Image> image = format.mRead(base + format.mExtension))
            return image;
    }
    return nullptr;
}

std::unique_ptr<Image> FindAlphaCompanion(const std::string& path)
{
    std::string::size_type sep = SeparatorPos(path);
    std::string::size_type fileStart = sep == std::string::npos ? 0 : sep + 1;
    // For "gfx/title" the companion is looked for as "gfx/_title", then as "gfx/title_".
    std::unique_ptr<Image> alpha = FindImage(path.substr(0, fileStart) + "_" + path.substr(fileStart));
    if (!alpha)
        alpha = FindImage(path + "_");
    return alpha;
}

void MergeAlpha(Image& color, const Image& alpha)
{
    uint32_t* bits = color.GetBits();
    const uint32_t* alphaBits = alpha.GetBits();
    size_t count = size_t(color.GetWidth()) * size_t(color.GetHeight());
    // The companion's low byte becomes the alpha byte and the colour's low 24 bits are kept; the
    // count comes from the colour picture, so both must be the same size.
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | (alphaBits[i] << 24);
}

// A companion alone: white, with the companion's blue channel as alpha.
void AlphaToWhite(Image& alpha)
{
    uint32_t* bits = alpha.GetBits();
    size_t count = size_t(alpha.GetWidth()) * size_t(alpha.GetHeight());
    for (size_t i = 0; i < count; ++i)
        bits[i] = 0x00FFFFFF | (bits[i] << 24);
}

} // namespace

std::unique_ptr<Image> ParseFile(const std::string& fileName,
                                 std::unique_ptr<Image> (*parse)(const uint8_t* bytes, size_t size))
{
    std::string bytes;
    // If the read fails, parse is never called and nullptr is returned.
    if (!Olvarn::ReadWholeFile(Olvarn::Paths::Resolve(fileName), bytes, kMaxImageFileBytes))
        return nullptr;
    return parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::unique_ptr<Image> LoadImageFile(const std::string& path, bool lookForAlpha)
{
    std::unique_ptr<Image> image = FindImage(path);
    // Without the alpha search the picture is returned as found, possibly null.
    if (!lookForAlpha)
        return image;
    std::unique_ptr<Image> alpha = FindAlphaCompanion(path);
    if (!alpha)
        return image;
    // A companion with no main picture becomes a white image carrying its own alpha.
    if (!image) {
        AlphaToWhite(*alpha);
        return alpha;
    }
    // A companion of another size is ignored, and the picture is returned without it.
    if (image->GetWidth() == alpha->GetWidth() && image->GetHeight() == alpha->GetHeight())
        MergeAlpha(*image, *alpha);
    return image;
}

} // namespace ImageLib
