// Image files: finding a file by extension, alpha companions, TGA, and PNG and JPEG both ways.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "resources/GifTestWriter.h"
#include "resources/ImageLib.h"
#include "support/TempDir.h"

namespace
{

using ImageLib::Image;

// Tests ImageLib's readers and writers on files made in a scratch folder: TGA built byte by byte,
// PNG both through SavePng and directly through libpng in many colour types and depths, JPEG
// through SaveJpeg and libjpeg, and GIF from the test writer. Most tests write a file, read it
// back and compare ARGB pixels, exactly for the lossless forms and within a tolerance for JPEG;
// damaged, truncated or oversized input must give null. Many inputs are also stored with
// SaveFuzzSeed as seeds for fuzz targets. The loader tests check which file a name without an
// extension, or with an oddly-cased one, resolves to, and how an underscore companion file
// supplies alpha.
std::unique_ptr<Image> MakeImage(int width, int height, uint32_t seed = 1)
{
    auto image = std::make_unique<Image>();
    EXPECT_TRUE(image->Create(width, height));
    for (int i = 0; i < width * height; ++i) {
        // A linear congruential step per pixel, so a given seed always yields the same full 32-bit
        // values, alpha included, and every channel varies.
        seed = seed * 1664525u + 1013904223u;
        image->GetBits()[i] = seed;
    }
    return image;
}

std::vector<uint32_t> Pixels(const Image& image)
{
    // Copies width x height pixels in row order, so whole images compare as vectors.
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.GetWidth() * image.GetHeight());
}

// An uncompressed 32-bit TGA of the given pixels.
std::string Tga(int width, int height, const std::vector<uint32_t>& pixels, int bits = 32, int descriptor = 0x28,
                const std::string& id = "")
{
    // The 18-byte header: byte 0 holds the ID length, byte 2 image type 2 (uncompressed true
    // colour), bytes 12-15 width and height little-endian, 16 the bits per pixel and 17 the
    // descriptor. The default 0x28 sets the top-left origin bit and 8 alpha bits.
    std::string s(18, '\0');
    s[0] = char(id.size());
    s[2] = 2;
    s[12] = char(width), s[13] = char(width >> 8);
    s[14] = char(height), s[15] = char(height >> 8);
    s[16] = char(bits);
    s[17] = char(descriptor);
    s += id;
    // Pixels are appended as the host stores uint32_t; on a little-endian machine that is the B,
    // G, R, A byte order TGA uses, so the ARGB values read back unchanged.
    s.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    return s;
}

// A one-pixel GIF, PNG or TGA (an 8x8 JPEG) of one colour, so a test can tell which file was read.
void WriteMarker(const testsupport::TempDir& dir, const std::string& name, uint32_t color)
{
    // The extension is everything from the last dot, so the name must contain one.
    std::string ext = name.substr(name.rfind('.'));
    if (ext == ".tga") {
        dir.WriteFile(name, Tga(1, 1, {color}));
    } else if (ext == ".jpg") {
        // An 8x8 JPEG rather than one pixel, because JPEG is lossy and its colour is only checked
        // roughly.
        Image image;
        image.Create(8, 8);
        std::fill(image.GetBits(), image.GetBits() + 64, color);
        ASSERT_TRUE(ImageLib::SaveJpeg(dir.File(name), image));
    } else if (ext == ".gif") {
        giftest::GifSpec spec;
        spec.mWidth = spec.mHeight = 1;
        spec.mIndices = {0};
        // Palette entry 0 is the colour without its alpha byte, and the single pixel uses index 0.
        spec.mPalette = {color & 0xFFFFFF, 0};
        spec.mMinCodeSize = 2;
        dir.WriteFile(name, giftest::WriteGif(spec));
    } else {
        Image image;
        image.Create(1, 1);
        image.GetBits()[0] = color;
        ASSERT_TRUE(ImageLib::SavePng(dir.File(name), image));
    }
}

uint32_t FirstPixel(const std::unique_ptr<Image>& image)
{
    // A null image gives a fixed sentinel, so the comparison fails with a printable value instead
    // of dereferencing null.
    return image ? image->GetBits()[0] : 0xDEADBEEF;
}

TEST(ImageLibTga, ReadsTopLeftThirtyTwoBit)
{
    std::vector<uint32_t> pixels = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0x12345678, 0xFFFFFFFF, 0};
    testsupport::TempDir dir;
    // The same pixels with and without an 8-byte image ID, which the reader must skip; the alphas
    // 0x80, 0x00 and 0x12 must all survive.
    std::string plain = Tga(3, 2, pixels);
    std::string withId = Tga(3, 2, pixels, 32, 0x28, "image id");
    testsupport::SaveFuzzSeed("tga", "plain", plain);
    testsupport::SaveFuzzSeed("tga", "with_id", withId);
    for (const std::string& bytes : {plain, withId}) {
        dir.WriteFile("a.tga", bytes);
        std::unique_ptr<Image> image = ImageLib::ReadTga(dir.File("a.tga"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), 3);
        EXPECT_EQ(image->GetHeight(), 2);
        EXPECT_EQ(Pixels(*image), pixels);
    }
}

TEST(ImageLibTga, RejectsOtherFormsAndShortFiles)
{
    std::vector<uint32_t> pixels(4, 0xFF112233);
    std::string whole = Tga(2, 2, pixels);
    // Each must be refused: 24 bits per pixel, a bottom-left origin (descriptor 0x08 lacks the
    // top-left bit), pixel data one byte short, a header cut at 10 bytes, a 65535 x 65535 claim
    // backed by 16 bytes of pixels, and a zero width.
    struct Case {
        const char* mName;
        std::string mBytes;
    } cases[] = {
        {"bits24", Tga(2, 2, pixels, 24)},
        {"bottom_left", Tga(2, 2, pixels, 32, 0x08)},
        {"short_pixels", whole.substr(0, whole.size() - 1)},
        {"short_header", whole.substr(0, 10)},
        {"huge_claim", Tga(65535, 65535, pixels)},
        {"zero_size", Tga(0, 5, {})},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        testsupport::SaveFuzzSeed("tga", c.mName, c.mBytes);
        dir.WriteFile("a.tga", c.mBytes);
        EXPECT_EQ(ImageLib::ReadTga(dir.File("a.tga")), nullptr) << c.mName;
    }
}

TEST(ImageLibPng, SaveAndReadBack)
{
    testsupport::TempDir dir;
    // 37 x 23 pseudo-random pixels must come back bit for bit, alpha included.
    std::unique_ptr<Image> image = MakeImage(37, 23);
    ASSERT_TRUE(ImageLib::SavePng(dir.File("out.png"), *image));
    testsupport::SaveFuzzSeed("png", "rgba", dir.ReadFile("out.png"));
    std::unique_ptr<Image> back = ImageLib::ReadPng(dir.File("out.png"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 37);
    EXPECT_EQ(back->GetHeight(), 23);
    EXPECT_EQ(Pixels(*back), Pixels(*image));
}

TEST(ImageLibPng, WritesEightBitRgbaWithSignificantBits)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(ImageLib::SavePng(dir.File("out.png"), *MakeImage(5, 3)));
    std::FILE* file = std::fopen(dir.File("out.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The file is opened with libpng itself, to check the header SavePng wrote rather than only
    // that ImageLib can read it back.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(png_get_interlace_type(png, info), PNG_INTERLACE_NONE);
    png_color_8p significant = nullptr;
    // The sBIT chunk must be present and give 8 significant bits in all four channels.
    ASSERT_TRUE(png_get_sBIT(png, info, &significant));
    EXPECT_EQ(significant->red, 8);
    EXPECT_EQ(significant->green, 8);
    EXPECT_EQ(significant->blue, 8);
    EXPECT_EQ(significant->alpha, 8);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

TEST(ImageLibPng, WriteFailuresAreReported)
{
    std::unique_ptr<Image> image = MakeImage(2, 2);
    EXPECT_FALSE(ImageLib::SavePng("/nonexistent/dir/out.png", *image));
    EXPECT_FALSE(ImageLib::SaveJpeg("/nonexistent/dir/out.jpg", *image));
    // On Linux /dev/full opens but fails every write for lack of space, so this reaches write
    // errors after a successful open; where it cannot be opened the check is skipped.
    if (std::FILE* full = std::fopen("/dev/full", "wb")) {
        std::fclose(full);
        EXPECT_FALSE(ImageLib::SavePng("/dev/full", *MakeImage(64, 64)));
        EXPECT_FALSE(ImageLib::SaveJpeg("/dev/full", *MakeImage(64, 64)));
    }
    Image empty;
    // An Image that was never created has no pixels, so saving it fails.
    EXPECT_FALSE(ImageLib::SavePng(std::string(testsupport::TempDir().Path()) + "/x.png", empty));
}

// Writes a PNG of any colour type and depth with libpng, from rows of raw sample bytes.
void WriteRawPng(const std::string& path, int width, int height, int depth, int colorType, bool interlaced,
                 const std::vector<std::vector<uint8_t>>& rows, const std::vector<png_color>& palette = {},
                 const std::vector<png_byte>& trans = {})
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // Writes exactly the given depth, colour type and interlace from rows of raw samples, so that
    // forms SavePng never makes can be read back.
    png_set_IHDR(png, info, width, height, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // For a palette, tRNS gives one alpha per leading entry; {0} makes entry 0 fully transparent.
    if (!trans.empty())
        png_set_tRNS(png, info, trans.data(), int(trans.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
        pointers.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

namespace
{

using PngRows = std::vector<std::vector<uint8_t>>;

// One PNG form: how it is written and the ARGB pixel each position must read back as.
struct PngForm {
    const char* mName;
    int mDepth, mColorType;
    bool mInterlaced;
    PngRows mRows;
    // Maps (x, y) to the ARGB pixel the reader must return.
    std::function<uint32_t(int, int)> mExpected;
    std::vector<png_color> mPalette;
    std::vector<png_byte> mTrans;
};

constexpr int kFormWidth = 19, kFormHeight = 11;

// A byte that varies with position: (1, 0) gives 13, (0, 1) gives 7, and values wrap at 256.
uint8_t FormSample(int x, int y)
{
    return uint8_t((x * 13 + y * 7) & 0xFF);
}

template <typename Fill> PngRows BuildFormRows(int bytesPerPixel, Fill fill)
{
    // One row per line of the form, each kFormWidth x bytesPerPixel bytes; fill writes the bytes
    // of one pixel.
    PngRows rows(kFormHeight, std::vector<uint8_t>(size_t(kFormWidth) * bytesPerPixel));
    for (int y = 0; y < kFormHeight; ++y)
        for (int x = 0; x < kFormWidth; ++x)
            fill(&rows[y][size_t(x) * bytesPerPixel], x, y);
    return rows;
}

// Whole-byte samples: 16-bit colour and alpha, 8-bit grey, with and without interlacing.
std::vector<PngForm> ByteForms()
{
    auto grey = [](int x, int y) {
        uint32_t v = FormSample(x, y);
        // The grey value v spreads to all three channels, opaque.
        return 0xFF000000u | v << 16 | v << 8 | v;
    };
    std::vector<PngForm> cases;
    for (bool interlaced : {false, true}) {
        cases.push_back(
            {interlaced ? "rgb16_interlaced" : "rgb16",
             16,
             PNG_COLOR_TYPE_RGB,
             interlaced,
             BuildFormRows(6,
                           [](uint8_t* p, int x, int y) {
                               // 16-bit samples are big-endian pairs, and the expected pixel keeps
                               // each high byte: red is the sample, green 0x10, blue y, so the low
                               // bytes 0x55, 0x20 and 9 must be dropped.
                               p[0] = FormSample(x, y), p[1] = 0x55, p[2] = 0x10, p[3] = 0x20, p[4] = uint8_t(y),
                               p[5] = 9;
                           }),
             [](int x, int y) { return 0xFF000000u | uint32_t(FormSample(x, y)) << 16 | 0x10u << 8 | uint32_t(y); },
             {},
             {}});
        cases.push_back({interlaced ? "grey8_interlaced" : "grey8",
                         8,
                         PNG_COLOR_TYPE_GRAY,
                         interlaced,
                         BuildFormRows(1, [](uint8_t* p, int x, int y) { p[0] = FormSample(x, y); }),
                         grey,
                         {},
                         {}});
    }
    cases.push_back({"rgba16",
                     16,
                     PNG_COLOR_TYPE_RGB_ALPHA,
                     false,
                     BuildFormRows(8,
                                   [](uint8_t* p, int x, int y) {
                                       // Colour samples 1, 2 and 3, and alpha FormSample, all in
                                       // the high bytes, each with a low byte of 0.
                                       p[0] = 1, p[1] = 0, p[2] = 2, p[3] = 0, p[4] = 3, p[5] = 0,
                                       p[6] = FormSample(x, y), p[7] = 0;
                                   }),
                     [](int x, int y) { return uint32_t(FormSample(x, y)) << 24 | 0x010203u; },
                     {},
                     {}});
    // Grey 0x40 repeated into red, green and blue, with the second byte as alpha.
    cases.push_back({"grey_alpha",
                     8,
                     PNG_COLOR_TYPE_GRAY_ALPHA,
                     false,
                     BuildFormRows(2, [](uint8_t* p, int x, int y) { p[0] = 0x40, p[1] = FormSample(x, y); }),
                     [](int x, int y) { return uint32_t(FormSample(x, y)) << 24 | 0x404040u; },
                     {},
                     {}});
    return cases;
}

// Samples narrower than a byte: a two-bit palette with a transparent entry (four pixels a byte) and
// one-bit grey.
std::vector<PngForm> PackedForms()
{
    const int w = kFormWidth, h = kFormHeight;
    std::vector<PngForm> cases;
    // Four 2-bit indices per byte, with the first pixel in the top bits: x 0 shifts by 6 and x 3
    // by 0; (19 + 3) / 4 = 5 bytes per row.
    PngRows packed(h, std::vector<uint8_t>((w + 3) / 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            packed[y][x / 4] |= uint8_t(((x + y) % 4) << (6 - 2 * (x % 4)));
    cases.push_back({"palette2_trns",
                     2,
                     PNG_COLOR_TYPE_PALETTE,
                     true,
                     packed,
                     [](int x, int y) {
                         // Entry 0 is red but made transparent by the tRNS below, so it reads as
                         // 0x00FF0000.
                         static const uint32_t colors[4] = {0x00FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
                         return colors[(x + y) % 4];
                     },
                     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}},
                     {0}});
    // Eight pixels per byte, most significant bit first; (19 + 7) / 8 = 3 bytes per row.
    PngRows bits1(h, std::vector<uint8_t>((w + 7) / 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x ^ y) & 1)
                bits1[y][x / 8] |= uint8_t(0x80 >> (x % 8));
    cases.push_back({"grey1",
                     1,
                     PNG_COLOR_TYPE_GRAY,
                     false,
                     bits1,
                     [](int x, int y) { return ((x ^ y) & 1) ? 0xFFFFFFFFu : 0xFF000000u; },
                     {},
                     {}});
    return cases;
}

} // namespace

TEST(ImageLibPng, EveryFormArrivesAsArgb)
{
    testsupport::TempDir dir;
    const int w = kFormWidth, h = kFormHeight;
    std::vector<PngForm> cases = ByteForms();
    for (PngForm& packed : PackedForms())
        cases.push_back(std::move(packed));

    for (const PngForm& c : cases) {
        SCOPED_TRACE(c.mName);
        std::string path = dir.File(std::string(c.mName) + ".png");
        WriteRawPng(path, w, h, c.mDepth, c.mColorType, c.mInterlaced, c.mRows, c.mPalette, c.mTrans);
        testsupport::SaveFuzzSeed("png", c.mName, dir.ReadFile(std::string(c.mName) + ".png"));
        std::unique_ptr<Image> image = ImageLib::ReadPng(path);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), w);
        ASSERT_EQ(image->GetHeight(), h);
        // At most three wrong pixels are reported per form, so one broken conversion does not
        // flood the output.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (image->GetBits()[y * w + x] != c.mExpected(x, y) && wrong++ < 3)
                    ADD_FAILURE() << std::hex << "pixel " << x << "," << y << " is " << image->GetBits()[y * w + x]
                                  << " not " << c.mExpected(x, y);
    }
}

TEST(ImageLibPng, DamagedFilesGiveNull)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(ImageLib::SavePng(dir.File("good.png"), *MakeImage(30, 30)));
    std::string good = dir.ReadFile("good.png");
    std::string badCrc = good;
    // Index 40 falls in the type field of the chunk after the signature and IHDR, which that
    // chunk's CRC covers, so the flipped byte leaves a stored CRC wrong.
    badCrc[40] ^= 0x55;
    for (const std::string& bytes : {good.substr(0, good.size() / 2), std::string("\x89PNG\r\n\x1a\n"), badCrc}) {
        dir.WriteFile("bad.png", bytes);
        EXPECT_EQ(ImageLib::ReadPng(dir.File("bad.png")), nullptr);
    }
}

// Peak resident memory in kB since the last reset, or -1 where the system does not tell.
long ResetPeakMemory()
{
    // Writing 5 to /proc/self/clear_refs resets the peak resident size on Linux; the function
    // returns -1 where the file cannot be opened or written.
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear)
        return -1;
    bool ok = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && ok ? 0 : -1;
}
long PeakMemoryKb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    // Scans for the VmHWM line, the peak resident size in kB; gives -1 if the line is absent.
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// A PNG chunk whose big-endian length may differ from the data actually given, followed by type
// and data and then the zlib CRC-32 of type and data, so only the length can lie.
std::string PngChunk(const char* type, const std::string& data, uint32_t statedLength)
{
    std::string body = std::string(type, 4) + data;
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size())));
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(statedLength >> shift);
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(crc >> shift);
    return out;
}

TEST(ImageLibPng, AChunkThatStatesAHugeLengthIsNotAllocated)
{
    // A few dozen bytes whose suggested-palette chunk claims 1.2 GB must neither decode nor make
    // the reader take that memory.
    std::string ihdr("\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 13);
    std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr, 13) +
                       PngChunk("sPLT", std::string("a\0\x08", 3) + std::string(20, '\0'), 1200000000u);
    testsupport::SaveFuzzSeed("png", "splt-bomb", bomb);
    // The memory check runs only where the peak could be reset and read; the rise must stay under
    // 64 MB (64 x 1024 kB), far below the claimed length.
    bool measured = ResetPeakMemory() == 0;
    long before = PeakMemoryKb();
    // The in-memory parser and the file reader are both tried on the same bytes.
    EXPECT_EQ(ImageLib::ParsePng(reinterpret_cast<const uint8_t*>(bomb.data()), bomb.size()), nullptr);
    testsupport::TempDir dir;
    dir.WriteFile("bomb.png", bomb);
    EXPECT_EQ(ImageLib::ReadPng(dir.File("bomb.png")), nullptr);
    if (measured && before > 0) {
        EXPECT_LT(PeakMemoryKb() - before, 64 * 1024);
    }
}

TEST(ImageLibParse, BytesAndFilesGiveTheSameImage)
{
    testsupport::TempDir dir;
    std::unique_ptr<Image> source = MakeImage(7, 5);
    ASSERT_TRUE(ImageLib::SavePng(dir.File("a.png"), *source));
    ASSERT_TRUE(ImageLib::SaveJpeg(dir.File("a.jpg"), *source));
    struct Case {
        const char* file;
        std::unique_ptr<Image> (*parse)(const uint8_t*, size_t);
        std::unique_ptr<Image> (*read)(const std::string&);
    };
    const Case cases[] = {{"a.png", ImageLib::ParsePng, ImageLib::ReadPng},
                          {"a.jpg", ImageLib::ParseJpeg, ImageLib::ReadJpeg}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = dir.ReadFile(c.file);
        std::unique_ptr<Image> parsed = c.parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::unique_ptr<Image> read = c.read(dir.File(c.file));
        ASSERT_TRUE(parsed && read);
        ASSERT_EQ(parsed->GetWidth(), 7);
        // The 35 pixels of the whole 7 x 5 image must agree between the two paths.
        EXPECT_TRUE(std::equal(parsed->GetBits(), parsed->GetBits() + 35, read->GetBits()));
        // Every prefix of the file is a damaged file, never a crash.
        for (size_t cut = 0; cut < bytes.size(); cut += 7)
            c.parse(reinterpret_cast<const uint8_t*>(bytes.data()), cut);
    }
}

// A grey-scale JPEG written with libjpeg: one component per pixel.
void WriteGreyJpeg(const std::string& path, int width, int height)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    // One component per pixel, in the grey colour space.
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width));
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = JSAMPLE(x * 255 / (width - 1));
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

int Channel(uint32_t pixel, int shift)
{
    // The byte at the given shift: 16 is red, 8 green, 0 blue and 24 alpha.
    return int((pixel >> shift) & 0xFF);
}

TEST(ImageLibJpeg, SaveAndReadBackOpaque)
{
    testsupport::TempDir dir;
    // Smooth colours, half transparent: the alpha is dropped, the colour kept.
    Image image;
    ASSERT_TRUE(image.Create(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.GetBits()[y * 64 + x] =
                uint32_t((x + y) % 2 ? 0x00 : 0x80) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x60;
    ASSERT_TRUE(ImageLib::SaveJpeg(dir.File("out.jpg"), image));
    testsupport::SaveFuzzSeed("jpeg", "colour", dir.ReadFile("out.jpg"));
    std::unique_ptr<Image> back = ImageLib::ReadJpeg(dir.File("out.jpg"));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWidth(), 64);
    ASSERT_EQ(back->GetHeight(), 48);
    int worst = 0;
    for (int i = 0; i < 64 * 48; ++i) {
        uint32_t got = back->GetBits()[i], want = image.GetBits()[i];
        // JPEG keeps no alpha, so every pixel reads back opaque; each colour channel may be off by
        // at most 12.
        ASSERT_EQ(got >> 24, 0xFFu);
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(Channel(got, shift) - Channel(want, shift)));
    }
    EXPECT_LE(worst, 12);
}

TEST(ImageLibJpeg, WritesAtQualityEighty)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(ImageLib::SaveJpeg(dir.File("q.jpg"), *MakeImage(16, 16)));
    std::FILE* file = std::fopen(dir.File("q.jpg").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Three components, because SaveJpeg writes colour.
    EXPECT_EQ(info.num_components, 3);
    // The first row of the standard luminance table scaled for quality 80 (to 40%).
    ASSERT_NE(info.quant_tbl_ptrs[0], nullptr);
    // Quality 80 scales the table by 200 - 2 x 80 = 40%, with rounding: 16 gives (16 x 40 + 50) /
    // 100 = 6, 11 gives 4, and 61 gives 24.
    const int expected[8] = {6, 4, 4, 6, 10, 16, 20, 24};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[i], expected[i]) << i;
    jpeg_destroy_decompress(&info);
    std::fclose(file);
}

TEST(ImageLibJpeg, GreyScaleComesOutAsGreyPixels)
{
    testsupport::TempDir dir;
    WriteGreyJpeg(dir.File("grey.jpg"), 40, 8);
    testsupport::SaveFuzzSeed("jpeg", "grey", dir.ReadFile("grey.jpg"));
    std::unique_ptr<Image> image = ImageLib::ReadJpeg(dir.File("grey.jpg"));
    ASSERT_NE(image, nullptr);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 40; ++x) {
            uint32_t p = image->GetBits()[y * 40 + x];
            EXPECT_EQ(p >> 24, 0xFFu);
            EXPECT_EQ(Channel(p, 16), Channel(p, 0));
            EXPECT_EQ(Channel(p, 8), Channel(p, 0));
            // Red, green and blue must be equal, opaque, and within 8 of the written ramp x x 255
            // / 39.
            EXPECT_NEAR(Channel(p, 0), x * 255 / 39, 8);
        }
    }
}

TEST(ImageLibJpeg, DamagedFilesGiveNull)
{
    testsupport::TempDir dir;
    // A start marker with nothing after it, and plain text.
    for (const std::string& bytes : {std::string("\xFF\xD8\xFF"), std::string("not a jpeg at all")}) {
        dir.WriteFile("bad.jpg", bytes);
        EXPECT_EQ(ImageLib::ReadJpeg(dir.File("bad.jpg")), nullptr);
    }
}

TEST(ImageLibLoad, ExtensionOrderAndCase)
{
    testsupport::TempDir dir;
    // Each marker file has its own colour, so the pixel that is read identifies the file that was
    // found.
    WriteMarker(dir, "pic.png", 0xFF000001);
    WriteMarker(dir, "pic.gif", 0xFF000002);
    WriteMarker(dir, "both.tga", 0xFF000003);
    WriteMarker(dir, "both.png", 0xFF000004);
    WriteMarker(dir, "up.png", 0xFF000005);
    WriteMarker(dir, "mid.jpg", 0xFFFFFFFF);
    WriteMarker(dir, "mid.png", 0xFF000007);
    WriteMarker(dir, "mid.gif", 0xFF000008);
    // With no extension, pic.png is taken over pic.gif and both.tga over both.png; an upper-case
    // .PNG still finds up.png.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("pic"), false)), 0xFF000001u);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("pic.gif"), false)), 0xFF000002u);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("both"), false)), 0xFF000003u);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("up.PNG"), false)), 0xFF000005u);
    // JPEG comes before PNG and GIF, and ".JPG" reads the ".jpg" file.
    EXPECT_GE(FirstPixel(ImageLib::LoadImageFile(dir.File("mid"), false)), 0xFFF0F0F0u);
    EXPECT_GE(FirstPixel(ImageLib::LoadImageFile(dir.File("mid.JPG"), false)), 0xFFF0F0F0u);
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("mid.Gif"), false)), 0xFF000008u);
    // pic.bmp and pic.jpg name files that do not exist, and the loader does not fall back to
    // pic.png.
    EXPECT_EQ(ImageLib::LoadImageFile(dir.File("pic.bmp"), false), nullptr);
    EXPECT_EQ(ImageLib::LoadImageFile(dir.File("pic.jpg"), false), nullptr);
    EXPECT_EQ(ImageLib::LoadImageFile(dir.File("missing"), false), nullptr);
    // A dot in a folder name is no extension.
    testsupport::TempDir other;
    other.WriteFile("v1.2/.keep", "");
    WriteMarker(other, "v1.2/pic.png", 0xFF000006);
    // A backslash also counts as a separator, and the dot in v1.2 before it is not taken as an
    // extension.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(other.File("v1.2\\pic"), false)), 0xFF000006u);
}

TEST(ImageLibLoad, AlphaCompanions)
{
    testsupport::TempDir dir;
    Image color;
    color.Create(2, 1);
    color.GetBits()[0] = 0xFF112233;
    color.GetBits()[1] = 0x40445566;
    dir.WriteFile("d/sub/.keep", "");
    ASSERT_TRUE(ImageLib::SavePng(dir.File("d/sub/pic.png"), color));
    Image alpha;
    alpha.Create(2, 1);
    // The companion's blue bytes, 0xAA and 0x07, become the alphas of the colour pixels, replacing
    // the colour file's own 0xFF and 0x40.
    alpha.GetBits()[0] = 0xFF0000AA;
    alpha.GetBits()[1] = 0xFFFFFF07;
    ASSERT_TRUE(ImageLib::SavePng(dir.File("d/sub/_pic.png"), alpha));

    // The companion of dir\sub/pic.png is dir\sub/_pic.png: the later separator counts.
    std::unique_ptr<Image> merged = ImageLib::LoadImageFile(dir.Path() + "/d\\sub/pic.png", true);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(Pixels(*merged), (std::vector<uint32_t>{0xAA112233, 0x07445566}));
    // Without the alpha flag the companion is ignored and the colour file comes back as saved.
    EXPECT_EQ(Pixels(*ImageLib::LoadImageFile(dir.Path() + "/d\\sub/pic.png", false)), Pixels(color));
    // The image search fuzz target reads: a byte picking the extensions (PNG and PNG), the length of
    // the colour file in two bytes, the colour file, the companion.
    const std::string colourBytes = dir.ReadFile("d/sub/pic.png"), alphaBytes = dir.ReadFile("d/sub/_pic.png");
    // 2 | 2 << 2 = 10, and the colour file's size follows high byte first.
    testsupport::SaveFuzzSeed("imagesearch", "png-with-companion",
                              std::string(1, char(2 | 2 << 2)) + char(colourBytes.size() >> 8) +
                                  char(colourBytes.size() & 0xFF) + colourBytes + alphaBytes);

    // The second form: the path without extension + "_".
    WriteMarker(dir, "x.tga", 0xFF123456);
    Image alpha2;
    alpha2.Create(1, 1);
    alpha2.GetBits()[0] = 0xFF000033;
    ASSERT_TRUE(ImageLib::SavePng(dir.File("x_.png"), alpha2));
    // x.tga gives the colour 0x123456 and x_.png the alpha 0x33.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("x"), true)), 0x33123456u);

    // A companion of another size is dropped; one alone makes a white image.
    Image big;
    big.Create(3, 3);
    ASSERT_TRUE(ImageLib::SavePng(dir.File("_odd.png"), big));
    WriteMarker(dir, "odd.png", 0xFF010203);
    // The 3x3 companion does not match the 1x1 odd.png, so odd.png keeps its own opaque pixel.
    EXPECT_EQ(FirstPixel(ImageLib::LoadImageFile(dir.File("odd.png"), true)), 0xFF010203u);
    ASSERT_TRUE(ImageLib::SavePng(dir.File("_lonely.png"), alpha));
    std::unique_ptr<Image> lonely = ImageLib::LoadImageFile(dir.File("lonely.png"), true);
    ASSERT_NE(lonely, nullptr);
    // With no lonely.png, the companion alone gives white pixels that carry its alphas, 0xAA and
    // 0x07.
    EXPECT_EQ(Pixels(*lonely), (std::vector<uint32_t>{0xAAFFFFFF, 0x07FFFFFF}));
}

TEST(ImageLibImage, CreateBoundsTheSize)
{
    Image image;
    // Zero, a negative value, anything above kMaxDimension and a square of kMaxDimension all fail.
    // A failed Create leaves no bits and width 0, and a successful one starts with every pixel 0.
    EXPECT_FALSE(image.Create(0, 10));
    EXPECT_FALSE(image.Create(-1, 10));
    EXPECT_FALSE(image.Create(Image::kMaxDimension + 1, 1));
    EXPECT_FALSE(image.Create(Image::kMaxDimension, Image::kMaxDimension));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    ASSERT_TRUE(image.Create(3, 2));
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(6, 0));
}

} // namespace
