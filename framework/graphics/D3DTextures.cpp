// The hardware renderer's textures: the texel formats and their sizes, the texture size an image
// gets, and the set of texture pieces that holds one image.
#include <algorithm>
#include <vector>

#include "graphics/D3DInterface.h"
#include "graphics/GraphicsHost.h"
#include "graphics/MemoryImage.h"

namespace Olvarn
{

namespace
{

// Sizes from this value on are clamped to the table's last entry before lookup.
constexpr int kTableSize = 1024;

bool IsPowerOfTwo(int n)
{
    // Zero and negatives are not powers of two.
    return n > 0 && (n & (n - 1)) == 0;
}

int NextPowerOfTwo(int n)
{
    // Any n of 1 or less gives 1.
    int c = 1;
    while (c < n)
        c <<= 1;
    return c;
}

// Examples: 200 gives 256, since it wastes 56. 300 gives 256, which leaves a 44-texel remainder.
// 400 gives 128, because the 144 left by 256 is too large, while 128 leaves 16. 0 gives 1.
const std::vector<int>& SizeTable()
{
    // Each size's texture keeps at most 64 wasted texels per dimension, or cuts the image into pieces
    // of d with a last piece below 64 or of power-of-two size.
    static const std::vector<int> table = [] {
        std::vector<int> t(kTableSize);
        for (int i = 0; i < kTableSize; ++i) {
            const int c = NextPowerOfTwo(i);
            if (c - i <= 64) {
                t[size_t(i)] = c;
                continue;
            }
            int d = c / 2;
            while (d > 1 && i % d >= 64 && !IsPowerOfTwo(i % d))
                d /= 2;
            t[size_t(i)] = d;
        }
        return t;
    }();
    return table;
}

uint32_t Expand4(uint32_t v)
{
    // Repeats a nibble into a byte: 0xF becomes 0xFF, 0x8 becomes 0x88.
    return v * 17;
}

} // namespace

// --- Formats and sizes -----------------------------------------------------------------------------

const char* TextureKindName(int kind)
{
    switch (kind) {
    case TEXKIND_A8R8G8B8:
        return "A8R8G8B8";
    case TEXKIND_A4R4G4B4:
        return "A4R4G4B4";
    case TEXKIND_R5G6B5:
        return "R5G6B5";
    case TEXKIND_PALETTE8:
        return "Palette8";
    default:
        return "";
    }
}

int TextureKindBytes(int kind)
{
    switch (kind) {
    case TEXKIND_A8R8G8B8:
        return 4;
    case TEXKIND_A4R4G4B4:
    case TEXKIND_R5G6B5:
        return 2;
    case TEXKIND_PALETTE8:
        return 1;
    default:
        return 0;
    }
}

TextureLimits& GetTextureLimits()
{
    static TextureLimits limits;
    return limits;
}

void GetBestTextureSize(int& width, int& height, bool powerOfTwo, bool adjust, int texFlags)
{
    // Flag bit 2 fixes every size at 64x64, bypassing the limits and the aspect rule.
    if (texFlags & 2) {
        width = 64;
        height = 64;
        return;
    }
    const TextureLimits& l = GetTextureLimits();
    int* sizes[2] = {&width, &height};
    const int maxima[2] = {l.mMaxWidth, l.mMaxHeight};
    const int minima[2] = {l.mMinWidth, l.mMinHeight};
    if (adjust) {
        const bool pow2 = powerOfTwo || (texFlags & MemoryImage::TEXFLAG_MINSUBDIVIDE);
        for (int i = 0; i < 2; ++i) {
            int& s = *sizes[i];
            // Sizes at or above the maximum are clamped to it. Below it they are rounded up to a
            // power of two, or looked up in the size table.
            if (s >= maxima[i])
                s = maxima[i];
            else if (pow2)
                s = NextPowerOfTwo(s);
            else
                s = SizeTable()[size_t(std::max(0, std::min(s, kTableSize - 1)))];
        }
    }
    for (int i = 0; i < 2; ++i)
        *sizes[i] = std::max(*sizes[i], minima[i]);
    const int64_t aspect = l.mMaxAspect;
    // The smaller side doubles until the ratio fits. With a hypothetical aspect of 2, 256x64 grows
    // to 256x128.
    if (height < width) {
        while (aspect * height < width)
            height *= 2;
    } else if (width < height) {
        while (aspect * width < height)
            width *= 2;
    }
}

uint32_t QuantizeTexel(uint32_t c, int kind)
{
    switch (kind) {
    case TEXKIND_A4R4G4B4: {
        // Keeps the top nibble of each channel and repeats it: 0xFF8040C0 becomes 0xFF8844CC.
        const uint32_t a = c >> 28, r = c >> 20 & 0xF, g = c >> 12 & 0xF, b = c >> 4 & 0xF;
        return Expand4(a) << 24 | Expand4(r) << 16 | Expand4(g) << 8 | Expand4(b);
    }
    case TEXKIND_R5G6B5: {
        const uint32_t r = c >> 19 & 0x1F, g = c >> 10 & 0x3F, b = c >> 3 & 0x1F;
        // Channels are cut to 5, 6 and 5 bits and their top bits repeated, with alpha forced
        // opaque. Red 0x80 becomes 16, then 132 (0x84).
        return 0xFF000000 | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    default:
        return c;
    }
}

uint32_t ReadBackTexel(uint32_t stored, int kind)
{
    switch (kind) {
    case TEXKIND_A4R4G4B4: {
        // The alpha nibble comes back too: dropping it would turn every soft edge solid.
        const uint32_t a = stored >> 28, r = stored >> 20 & 0xF, g = stored >> 12 & 0xF, b = stored >> 4 & 0xF;
        // Colour nibbles return in each byte's top half while alpha is expanded: 0xFF8844CC reads
        // back as 0xFF8040C0.
        return Expand4(a) << 24 | r << 20 | g << 12 | b << 4;
    }
    case TEXKIND_R5G6B5: {
        const uint32_t r = stored >> 19 & 0x1F, g = stored >> 10 & 0x3F, b = stored >> 3 & 0x1F;
        // The low bits are cleared, and alpha stays opaque.
        return 0xFF000000 | r << 19 | g << 10 | b << 3;
    }
    default:
        return stored;
    }
}

// --- Texture sets ----------------------------------------------------------------------------------

void ImageTextureSet::Layout(int width, int height, int texFlags)
{
    int pw = width, ph = height;
    // Inner pieces get the table size. Remainders in the last column, last row and corner are
    // rounded to powers of two.
    GetBestTextureSize(pw, ph, false, true, texFlags);
    int lastColW = pw, lastColH = ph, lastRowW = pw, lastRowH = ph;
    // An exact multiple leaves the last column the size of the others.
    if (width % pw != 0) {
        lastColW = width % pw;
        lastColH = ph;
        GetBestTextureSize(lastColW, lastColH, true, true, texFlags);
    }
    if (height % ph != 0) {
        lastRowW = pw;
        lastRowH = height % ph;
        GetBestTextureSize(lastRowW, lastRowH, true, true, texFlags);
    }
    int cornerW = lastColW, cornerH = lastRowH;
    GetBestTextureSize(cornerW, cornerH, true, true, texFlags);

    mPieceWidth = pw;
    mPieceHeight = ph;
    // Example with hypothetical limits of max 256, min 1 and aspect 8: a 300x100 image gets
    // 256x128 pieces in 2 columns and 1 row. The second piece is the corner at 64x128.
    mColumns = (width + pw - 1) / pw;
    mRows = (height + ph - 1) / ph;
    mPieces.assign(size_t(mColumns * mRows), Piece());
    for (int row = 0; row < mRows; ++row)
        for (int col = 0; col < mColumns; ++col) {
            Piece& p = mPieces[size_t(row * mColumns + col)];
            const bool lastCol = col == mColumns - 1, lastRow = row == mRows - 1;
            if (lastCol && lastRow) {
                p.mWidth = cornerW;
                p.mHeight = cornerH;
            } else if (lastCol) {
                p.mWidth = lastColW;
                p.mHeight = lastColH;
            } else if (lastRow) {
                p.mWidth = lastRowW;
                p.mHeight = lastRowH;
            } else {
                p.mWidth = pw;
                p.mHeight = ph;
            }
        }
    // The ratio of image size to piece size, for example 300/256 ≈ 1.17.
    mUScale = float(width) / float(pw);
    mVScale = float(height) / float(ph);
}

ImageTextureSet::PieceArea ImageTextureSet::Lookup(int x, int y, int width, int height) const
{
    PieceArea a;
    // Width is cut to what remains in the piece's texture. In the 300-wide example, x = 270 falls
    // in column 1 at offset 14: u0 is 14/64, and a 30-wide request gives u1 = 44/64.
    const int col = x / mPieceWidth, row = y / mPieceHeight;
    a.mIndex = row * mColumns + col;
    const Piece& p = mPieces[size_t(a.mIndex)];
    const int ox = x % mPieceWidth, oy = y % mPieceHeight;
    a.mWidth = std::min(width, p.mWidth - ox);
    a.mHeight = std::min(height, p.mHeight - oy);
    a.mU0 = float(ox) / float(p.mWidth);
    a.mU1 = float(ox + a.mWidth) / float(p.mWidth);
    a.mV0 = float(oy) / float(p.mHeight);
    a.mV1 = float(oy + a.mHeight) / float(p.mHeight);
    return a;
}

void ImageTextureSet::ReleaseTextures(Device3D* device)
{
    for (Piece& p : mPieces) {
        // Without a device the pointers are still cleared, but nothing is destroyed.
        if (device && p.mTexture)
            device->DestroyTexture(p.mTexture);
        p.mTexture = nullptr;
    }
}

} // namespace Olvarn
