// MemoryImage storage: alpha scan, run-length and premultiplied tables, palette form, purge and copies.
#include <gtest/gtest.h>

#include <numeric>

#include "TestImages.h"
#include "graphics/MemoryImage.h"
#include "graphics/NativeDisplay.h"

using namespace Olvarn;
using namespace graphicstest;

namespace
{

// An image that belongs to a display of the given format, as display images do.
class DisplayImage : public MemoryImage
{
public:
    // Reports the given display format, which purging needs to keep the picture in a screen table;
    // a plain MemoryImage reports none and keeps its pixels.
    explicit DisplayImage(const NativeDisplay& format) : mFormat(format) {}
    const NativeDisplay* DisplayFormat() const override { return &mFormat; }
    NativeDisplay mFormat;
};

// Copies the first count bytes of a run table into a vector so a test compares it whole.
std::vector<unsigned char> Runs(const unsigned char* table, int count)
{
    return {table, table + count};
}

} // namespace

TEST(MemoryImageAlphaScan, FlagsFollowThePixels)
{
    struct Case {
        std::vector<uint32_t> pixels;
        bool trans, alpha;
    } cases[] = {
        {{Argb(0, 1, 2, 3), Argb(255, 4, 5, 6)}, true, false},
        {{Argb(0, 1, 2, 3), Argb(128, 4, 5, 6)}, true, true},
        {{Argb(255, 1, 2, 3), Argb(254, 4, 5, 6)}, false, true},
        {{Argb(255, 1, 2, 3)}, false, false},
        {{Argb(1, 0, 0, 0)}, false, true},
    };
    // Any alpha 0 sets the transparent flag and any alpha from 1 to 254 sets the alpha flag; 255
    // sets neither, and alpha 1 counts as partial, not clear.
    for (const Case& c : cases) {
        MemoryImage image = FromPixels(static_cast<int>(c.pixels.size()), 1, c.pixels);
        EXPECT_EQ(image.mHasTrans, c.trans);
        EXPECT_EQ(image.mHasAlpha, c.alpha);
    }
}

TEST(MemoryImageAlphaScan, ForcedFlagsSurviveChangesAndCopies)
{
    MemoryImage image = Filled(2, 2, Argb(0, 0, 0, 0));
    // The forced flags hold through a change and a commit though every pixel is clear, and a copy
    // keeps them along with the forced mark.
    image.SetAlphaFlags(false, false);
    image.BitsChanged();
    image.CommitBits();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    MemoryImage copy(image);
    EXPECT_TRUE(copy.mForced);
    EXPECT_FALSE(copy.mHasTrans);
}

TEST(MemoryImageAlphaScan, NoPixelFormMeansTransparent)
{
    MemoryImage image;
    image.Create(3, 3);
    image.mHasTrans = false;
    // With no pixels yet, a commit sets the transparent flag whatever was stored and clears the
    // alpha flag.
    image.CommitBits();
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
}

TEST(MemoryImageStorage, CreateGivesZeroPixelsWithGuardWord)
{
    MemoryImage image;
    image.Create(3, 2);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    // Create allocates nothing; the first GetBits makes 6 zero pixels followed by the guard word
    // at index 6.
    EXPECT_EQ(image.mBits, nullptr);
    uint32_t* bits = image.GetBits();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bits[i], 0u);
    EXPECT_EQ(bits[6], MemoryImage::kGuardWord);
}

TEST(MemoryImageStorage, EmptySizesHoldNoPixels)
{
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        MemoryImage image;
        // For zero sizes GetBits still gives a buffer whose first word is the guard word,
        // palettizing reports false, and table building and clearing accept the empty picture.
        image.SetBits(nullptr, w, h);
        EXPECT_EQ(image.PixelCount(), 0);
        EXPECT_EQ(image.GetBits()[0], MemoryImage::kGuardWord);
        EXPECT_FALSE(image.Palettize());
        image.BuildRLAlpha();
        image.BuildNativeAlpha(NativeDisplay::Format888());
        image.ClearBits();
    }
    MemoryImage bad;
    // A negative size and 2^20 x 2^20 pixels both throw std::length_error.
    EXPECT_THROW(bad.SetBits(nullptr, -1, 4), std::length_error);
    EXPECT_THROW(bad.Create(1 << 20, 1 << 20), std::length_error);
}

TEST(MemoryImageStorage, BitsChangedDropsTablesAndCounts)
{
    MemoryImage image = Filled(4, 1, Argb(255, 9, 9, 9));
    image.BuildRLAlpha();
    image.BuildNativeAlpha(NativeDisplay::Format888());
    image.BuildRLAdditive(NativeDisplay::Format888());
    int before = image.mBitsChangedCount;
    // Each BitsChanged adds one to the count, drops all three derived tables and marks the bits
    // changed.
    image.BitsChanged();
    EXPECT_EQ(image.mBitsChangedCount, before + 1);
    EXPECT_EQ(image.mRLAlphaData, nullptr);
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(image.mRLAdditiveData, nullptr);
    EXPECT_TRUE(image.mBitsChanged);
}

TEST(MemoryImageRunLengths, AlphaClassesPerRow)
{
    // Each entry counts the pixels left in its run, runs being clear, opaque or partial pixels:
    // row one gives clear 2, 1, opaque 1, then 128 and 7 together 2, 1; row two gives opaque 3, 2,
    // 1 and clear 2, 1.
    MemoryImage image =
        FromPixels(5, 2,
                   {Argb(0, 0, 0, 0), Argb(0, 1, 1, 1), Argb(255, 0, 0, 0), Argb(128, 0, 0, 0), Argb(7, 0, 0, 0),
                    Argb(255, 0, 0, 0), Argb(255, 0, 0, 0), Argb(255, 0, 0, 0), Argb(0, 0, 0, 0), Argb(0, 0, 0, 0)});
    // Runs never cross rows: the second row's opaque run does not join the first row's.
    EXPECT_EQ(Runs(image.BuildRLAlpha(), 10), (std::vector<unsigned char>{2, 1, 1, 2, 1, 3, 2, 1, 2, 1}));
}

TEST(MemoryImageRunLengths, LongRunsAreCappedAt255)
{
    MemoryImage image = Filled(300, 1, Argb(255, 1, 2, 3));
    const unsigned char* runs = image.BuildRLAlpha();
    // From pixel i the run has 300 - i left, which is 255 at i = 45 and more before it, so 46
    // entries read 255 and pixel 46 reads 254.
    for (int i = 0; i < 46; ++i)
        EXPECT_EQ(runs[i], 255) << i;
    for (int i = 46; i < 300; ++i)
        EXPECT_EQ(runs[i], 300 - i) << i;
}

TEST(MemoryImageRunLengths, OnePixelWideIsAllOnes)
{
    MemoryImage image = FromPixels(1, 4, {Argb(255, 0, 0, 0), Argb(255, 0, 0, 0), Argb(0, 0, 0, 0), Argb(9, 9, 9, 9)});
    // Each row of a one-pixel-wide picture is a run of its own, so both tables hold 1 throughout.
    EXPECT_EQ(Runs(image.BuildRLAlpha(), 4), (std::vector<unsigned char>{1, 1, 1, 1}));
    EXPECT_EQ(Runs(image.BuildRLAdditive(NativeDisplay::Format565()), 4), (std::vector<unsigned char>{1, 1, 1, 1}));
}

TEST(MemoryImageRunLengths, AdditiveSplitsBlackFromColour)
{
    // Alpha 0 premultiplies any colour to black; a tiny colour cut to 5 bits is black too.
    MemoryImage image = FromPixels(
        5, 1,
        {Argb(255, 0, 0, 0), Argb(0, 255, 255, 255), Argb(255, 4, 0, 0), Argb(255, 255, 0, 0), Argb(128, 0, 0, 200)});
    // In 565, red 4 cut to 5 bits is 0 and alpha 0 premultiplies white to black, so the first
    // three form one black run 3, 2, 1; pure red and blue 200 at alpha 128 (200 * 129 / 256 = 100)
    // form a coloured run 2, 1.
    EXPECT_EQ(Runs(image.BuildRLAdditive(NativeDisplay::Format565()), 5), (std::vector<unsigned char>{3, 2, 1, 2, 1}));
}

TEST(MemoryImageNativeAlpha, PremultipliesIntoTheScreenLayout)
{
    uint32_t pixel = Argb(128, 255, 0, 0);
    MemoryImage image = FromPixels(1, 1, {pixel});
    // 255 * 129 / 256 = 128 in the 8-bit layout, with alpha kept in the top byte.
    EXPECT_EQ(image.BuildNativeAlpha(NativeDisplay::Format888())[0], Argb(128, 128, 0, 0));

    MemoryImage image565 = FromPixels(1, 1, {pixel});
    uint32_t entry = image565.BuildNativeAlpha(NativeDisplay::Format565())[0];
    // In 565 the same 128 cut to 5 bits is 16 in the red field.
    EXPECT_EQ((entry & 0xF800) >> 11, 16u);
    EXPECT_EQ(entry >> 24, 128u);

    MemoryImage image555 = FromPixels(1, 1, {Argb(255, 255, 255, 255)});
    // In 555 white is 31 in each 5-bit field, 0x7FFF, with alpha 255 in the top byte.
    EXPECT_EQ(image555.BuildNativeAlpha(NativeDisplay::Format555())[0], 0xFF007FFFu);
}

// Every channel is c * (a + 1) / 256 cut to the screen's bits, whatever the layout; the usual layouts
// have a loop of their own, so each is checked over pictures long enough for vector code and its tail.
TEST(MemoryImageNativeAlpha, EveryLayoutFollowsOneRule)
{
    NativeDisplay bgr;
    // Red in the low byte and blue in the high one, a layout without a loop of its own.
    bgr.SetFormat(32, 0xFF, 0xFF00, 0xFF0000);
    const NativeDisplay layouts[] = {NativeDisplay::Format565(), NativeDisplay::Format555(), NativeDisplay::Format888(),
                                     bgr};
    std::vector<uint32_t> pixels;
    uint32_t seed = 12345;
    for (int i = 0; i < 1000; ++i) {
        // A linear congruential sequence gives 1000 varied pixels; white at six chosen alphas
        // covers the ends of the range.
        seed = seed * 1664525u + 1013904223u;
        pixels.push_back(seed);
    }
    for (uint32_t a : {0u, 1u, 127u, 128u, 254u, 255u})
        pixels.push_back(a << 24 | 0xFFFFFF);
    auto channel = [](uint32_t c, uint32_t a, int bits, int shift) {
        // For c 255, a 128 and 5 bits: 255 * 129 >> 8 = 128, then >> 3 = 16, then shifted into
        // place.
        return ((c * (a + 1)) >> 8) >> (8 - bits) << shift;
    };
    for (const NativeDisplay& f : layouts) {
        SCOPED_TRACE(f.mRedMask);
        MemoryImage image = FromPixels(int(pixels.size()), 1, pixels);
        const uint32_t* table = image.BuildNativeAlpha(f);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i], a = p >> 24;
            const uint32_t expected = channel(p >> 16 & 0xFF, a, f.mRedBits, f.mRedShift) |
                                      channel(p >> 8 & 0xFF, a, f.mGreenBits, f.mGreenShift) |
                                      channel(p & 0xFF, a, f.mBlueBits, f.mBlueShift) | a << 24;
            ASSERT_EQ(table[i], expected) << "pixel " << i;
        }
    }
}

TEST(MemoryImageNativeAlpha, PurgedPixelsComeBackFromTheTable)
{
    struct Case {
        NativeDisplay format;
        uint32_t pixel, expected;
    } cases[] = {
        {NativeDisplay::Format888(), Argb(128, 255, 0, 0), Argb(128, 254, 0, 0)},
        {NativeDisplay::Format888(), Argb(255, 10, 20, 30), Argb(255, 10, 20, 30)},
        {NativeDisplay::Format565(), Argb(255, 255, 255, 255), Argb(255, 248, 252, 248)},
        {NativeDisplay::Format565(), Argb(128, 255, 0, 0), Argb(128, 248, 0, 0)},
    };
    for (const Case& c : cases) {
        DisplayImage image(c.format);
        image.SetBits(&c.pixel, 1, 1);
        // Purging an image with a display drops the pixels and keeps the premultiplied table;
        // GetBits rebuilds pixels from it, so lost precision stays lost: red 255 at alpha 128,
        // stored as 128, comes back 254, and 565 white comes back as 248, 252, 248.
        image.PurgeBits();
        EXPECT_EQ(image.mBits, nullptr);
        ASSERT_NE(image.mNativeAlphaData, nullptr);
        EXPECT_EQ(image.GetBits()[0], c.expected);
        EXPECT_EQ(image.GetBits()[1], MemoryImage::kGuardWord);
        // The table survives the rebuilding of the pixels.
        EXPECT_NE(image.mNativeAlphaData, nullptr);
    }
}

// An opaque picture in the 32-bit layout is its own premultiplied table: the pixels are handed to the
// table rather than copied, and come back unchanged. Anything that premultiplies to other values keeps
// its pixels and gets a table of its own.
TEST(MemoryImageNativeAlpha, AnOpaquePictureBecomesItsOwnTableAndComesBackWhole)
{
    const uint32_t opaque[3] = {Argb(255, 10, 20, 30), Argb(255, 255, 255, 255), Argb(255, 0, 0, 0)};
    const uint32_t translucent[3] = {Argb(255, 10, 20, 30), Argb(128, 255, 0, 0), Argb(255, 0, 0, 0)};
    struct Case {
        const char* name;
        const uint32_t* pixels;
        NativeDisplay format;
        bool forcedOpaque;
        bool handedOver;
    } cases[] = {
        {"opaque, 32-bit layout", opaque, NativeDisplay::Format888(), false, true},
        {"one translucent pixel", translucent, NativeDisplay::Format888(), false, false},
        {"opaque, 16-bit layout", opaque, NativeDisplay::Format565(), false, false},
        {"said to be opaque but is not", translucent, NativeDisplay::Format888(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image;
        image.SetBits(c.pixels, 3, 1);
        if (c.forcedOpaque)
            image.SetAlphaFlags(false, false);
        const uint32_t* bits = image.GetBits();
        const uint32_t* table = image.BuildNativeAlpha(c.format);
        // Only the opaque picture in the 32-bit layout hands its pixel array over as the table; a
        // translucent pixel, a 16-bit layout, or forced opaque flags on a translucent picture each
        // get a separate table.
        EXPECT_EQ(table == bits, c.handedOver);
        if (c.pixels == translucent) {
            EXPECT_EQ(table[1], Argb(128, 128, 0, 0)) << "premultiplied";
        }
        // In every case the pixels read back exactly as given, with the guard word after them.
        EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{c.pixels, c.pixels + 3}));
        EXPECT_EQ(image.GetBits()[3], MemoryImage::kGuardWord);
    }

    // A picture changed after its pixels went to the table is drawn as changed.
    MemoryImage image;
    image.SetBits(opaque, 3, 1);
    image.BuildNativeAlpha(NativeDisplay::Format888());
    image.GetBits()[0] = Argb(255, 7, 7, 7);
    // After writing through GetBits, BitsChanged makes the next table build see the new value.
    image.BitsChanged();
    EXPECT_EQ(image.BuildNativeAlpha(NativeDisplay::Format888())[0], Argb(255, 7, 7, 7));
    EXPECT_EQ(Pixels(image)[1], opaque[1]);
}

// Decoded pixels are taken over, not copied: a screen-sized picture is megabytes of fresh memory.
TEST(MemoryImageStorage, AdoptedPixelsAreTakenAsTheyAre)
{
    std::unique_ptr<uint32_t[]> bits(new uint32_t[5]{Argb(255, 1, 2, 3), 0, Argb(9, 9, 9, 9), Argb(255, 4, 5, 6), 0});
    const uint32_t* array = bits.get();
    MemoryImage image;
    // The array is taken as it is: GetBits returns the same address, and its fifth word holds the
    // guard word after the 2 x 2 pixels.
    image.AdoptBits(std::move(bits), 2, 2);
    EXPECT_EQ(image.GetBits(), array);
    EXPECT_EQ(image.GetBits()[4], MemoryImage::kGuardWord);
    // The flags come from a scan: the 0 pixel makes the image transparent and alpha 9 makes it
    // partial.
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    EXPECT_EQ(At(image, 1, 1), Argb(255, 4, 5, 6));

    MemoryImage empty;
    empty.AdoptBits(nullptr, 2, 1);
    EXPECT_EQ(Pixels(empty), (std::vector<uint32_t>{0, 0})) << "no pixels given: a clear picture, as SetBits makes";
}

TEST(MemoryImageNativeAlpha, ImageWithoutDisplayKeepsItsPixelsOnPurge)
{
    MemoryImage image = Filled(2, 2, Argb(255, 1, 2, 3));
    // Without a display format the purge request is recorded but the pixels stay.
    image.PurgeBits();
    EXPECT_TRUE(image.mPurgeBits);
    ASSERT_NE(image.mBits, nullptr);
    EXPECT_EQ(At(image, 1, 1), Argb(255, 1, 2, 3));
}

TEST(MemoryImageNativeAlpha, DerivedTablesGoWithoutLosingThePicture)
{
    DisplayImage image(NativeDisplay::Format888());
    uint32_t pixels[2] = {Argb(255, 1, 2, 3), Argb(255, 4, 5, 6)};
    image.SetBits(pixels, 2, 1);
    image.PurgeBits();
    // Dropping the derived tables after a purge still leaves the picture readable, and so does
    // dropping the native data.
    image.DeleteDerivedTables();
    EXPECT_EQ(image.mNativeAlphaData, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{pixels[0], pixels[1]}));

    image.PurgeBits();
    image.DeleteNativeData();
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{pixels[0], pixels[1]}));
}

TEST(MemoryImagePalette, RoundTripsExactly)
{
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 256; ++i)
        pixels.push_back(Argb(255, i, 255 - i, (i * 7) & 0xFF));
    // 256 distinct colours, reversed, then a repeat of the fourth: 257 pixels in 256 colours.
    std::reverse(pixels.begin(), pixels.end());
    pixels.push_back(pixels[3]);
    MemoryImage image = FromPixels(257, 1, pixels);
    ASSERT_TRUE(image.Palettize());
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_TRUE(image.mWantPal);
    // Entry 0 holds the first pixel, and the repeated fourth pixel maps to index 3.
    EXPECT_EQ(image.mPalette[0], pixels[0]);
    EXPECT_EQ(image.mColorIndices[256], 3);
    // Palettizing an already palettized image reports true.
    EXPECT_TRUE(image.Palettize());
    EXPECT_EQ(Pixels(image), pixels);
    // Reading the pixels unpacks the palette form.
    EXPECT_EQ(image.mColorIndices, nullptr);
    EXPECT_EQ(image.GetBits()[257], MemoryImage::kGuardWord);
}

TEST(MemoryImagePalette, The257thColourFails)
{
    std::vector<uint32_t> pixels(257);
    std::iota(pixels.begin(), pixels.end(), 0xFF000000u);
    MemoryImage image = FromPixels(257, 1, pixels);
    uint32_t* before = image.GetBits();
    // A 257th distinct colour fails, leaving the same pixel array and no palette.
    EXPECT_FALSE(image.Palettize());
    EXPECT_FALSE(image.mWantPal);
    EXPECT_EQ(image.GetBits(), before);
    EXPECT_EQ(Pixels(image), pixels);
    EXPECT_EQ(image.mPalette, nullptr);
}

TEST(MemoryImagePalette, UnusedEntriesInventNoTransparency)
{
    MemoryImage image = FromPixels(2, 1, {Argb(255, 1, 1, 1), Argb(255, 2, 2, 2)});
    ASSERT_TRUE(image.Palettize());
    image.BitsChanged();
    image.CommitBits();
    // Palette entries past the two colours in use do not make the image transparent.
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);
    // The palette form feeds the tables directly.
    EXPECT_EQ(Runs(image.BuildRLAlpha(), 2), (std::vector<unsigned char>{2, 1}));
    EXPECT_EQ(image.BuildNativeAlpha(NativeDisplay::Format888())[1], Argb(255, 2, 2, 2));
}

TEST(MemoryImageStorage, StorageOptionsApplyOnRequest)
{
    DisplayImage image(NativeDisplay::Format888());
    uint32_t pixels[3] = {Argb(255, 1, 2, 3), Argb(255, 4, 5, 6), Argb(255, 1, 2, 3)};
    image.SetBits(pixels, 3, 1);
    image.mWantPal = true;
    image.mPurgeBits = true;
    // With both options set on a display image, applying them palettizes and drops the pixel
    // array, while the pixels still read back.
    image.ApplyStorageOptions();
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_NE(image.mColorIndices, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{pixels[0], pixels[1], pixels[2]}));
}

TEST(MemoryImageStorage, CopiesAreIndependentInEveryForm)
{
    MemoryImage plain = FromPixels(2, 1, {Argb(255, 1, 2, 3), Argb(0, 0, 0, 0)});
    plain.BuildRLAlpha();
    MemoryImage copy(plain);
    // A copy gets its own pixel array and run table, so clearing it leaves the original as it was.
    EXPECT_NE(copy.mBits.get(), plain.mBits.get());
    EXPECT_EQ(Pixels(copy), Pixels(plain));
    ASSERT_NE(copy.mRLAlphaData, nullptr);
    EXPECT_EQ(copy.mRLAlphaData[0], 1);
    EXPECT_TRUE(copy.mHasTrans);
    copy.ClearBits();
    EXPECT_EQ(At(plain, 0, 0), Argb(255, 1, 2, 3));
    EXPECT_EQ(At(copy, 0, 0), 0u);

    MemoryImage palettized = FromPixels(2, 1, {Argb(255, 1, 2, 3), Argb(255, 9, 9, 9)});
    ASSERT_TRUE(palettized.Palettize());
    MemoryImage paletteCopy(palettized);
    // A copy of a palettized image stays palettized.
    EXPECT_EQ(paletteCopy.mBits, nullptr);
    EXPECT_EQ(Pixels(paletteCopy), (std::vector<uint32_t>{Argb(255, 1, 2, 3), Argb(255, 9, 9, 9)}));

    DisplayImage purged(NativeDisplay::Format888());
    uint32_t pixel = Argb(255, 7, 8, 9);
    purged.SetBits(&pixel, 1, 1);
    purged.PurgeBits();
    MemoryImage purgedCopy(purged);
    // A copy of a purged image reads its pixels from the table while the original stays purged.
    EXPECT_EQ(purged.mBits, nullptr);
    EXPECT_EQ(At(purgedCopy, 0, 0), pixel);
}

TEST(MemoryImageAlphaBounds, HoldsEveryTexelThatIsNotClearAndFollowsChanges)
{
    // 6 x 4, clear but for (1,1), a nearly clear (4,2) and an opaque (2,3); the colour of a clear
    // texel does not count.
    std::vector<uint32_t> pixels(24, 0x00FFFFFF);
    pixels[1 * 6 + 1] = Argb(255, 1, 2, 3);
    pixels[2 * 6 + 4] = Argb(1, 0, 0, 0);
    pixels[3 * 6 + 2] = Argb(200, 9, 9, 9);
    // Bounds cover every texel with alpha above 0 inside the area: (1, 1), (4, 2) and (2, 3) give
    // (1, 1, 4, 3); the top row has none, giving an empty Rect; the last area is cut to rows 2 and
    // 3, leaving (4, 2) and (2, 3), so (2, 2, 3, 2).
    struct Case {
        Rect area, bounds;
    } cases[] = {
        {Rect(0, 0, 6, 4), Rect(1, 1, 4, 3)},   {Rect(0, 0, 3, 2), Rect(1, 1, 1, 1)},
        {Rect(3, 0, 3, 4), Rect(4, 2, 1, 1)},   {Rect(0, 0, 6, 1), Rect()},
        {Rect(-5, 2, 20, 9), Rect(2, 2, 3, 2)}, // only the picture's part of the area
    };
    MemoryImage argb;
    argb.SetBits(pixels.data(), 6, 4);
    MemoryImage palette;
    palette.SetBits(pixels.data(), 6, 4);
    ASSERT_TRUE(palette.Palettize());
    for (MemoryImage* image : {&argb, &palette})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "palette " << image->IsPalettized() << ", area " << c.area.mX << ","
                                            << c.area.mY << " " << c.area.mWidth << "x" << c.area.mHeight);
            EXPECT_EQ(image->AlphaBounds(c.area), c.bounds);
            EXPECT_EQ(image->AlphaBounds(c.area), c.bounds); // asked again, from what it kept
        }
    EXPECT_TRUE(palette.IsPalettized()); // asking does not unpack the palette

    // Pixels changed through the image are seen at the next question.
    argb.GetBits()[0] = Argb(7, 1, 1, 1);
    argb.BitsChanged();
    // Pixel (0, 0) now has alpha 7, which widens the bounds to (0, 0, 5, 4).
    EXPECT_EQ(argb.AlphaBounds(Rect(0, 0, 6, 4)), Rect(0, 0, 5, 4));
    pixels.assign(24, 0);
    argb.SetBits(pixels.data(), 6, 4);
    // An all-clear picture set afresh gives the empty rectangle.
    EXPECT_EQ(argb.AlphaBounds(Rect(0, 0, 6, 4)), Rect());
}
