// Every vector pixel kernel against its scalar formula, pixel for pixel: random pixels, row lengths
// around the register widths, start addresses off the vector alignment, and alpha mixes that take
// each branch (transparent, opaque, partial, runs of one destination alpha).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/PixelKernels.h"
#include "support/Lcg.h"

using namespace Olvarn;
using namespace Olvarn::kernels;

namespace
{

using testsupport::Lcg;

// How the alpha bytes of a test row are drawn.
enum class Alphas { Random, Opaque, Edges, Blocks };

// Builds one test pixel: 24 random colour bits first, then an alpha chosen by the mode. Opaque and
// Blocks take no further draw while Edges and Random take one more, so the mode decides how far
// the shared generator advances and with it every later pixel drawn from it.
uint32_t Pixel(Lcg& rng, Alphas alphas, int index)
{
    uint32_t rgb = rng.Next() & 0xFFFFFF, a;
    switch (alphas) {
    case Alphas::Opaque:
        a = 255;
        break;
    case Alphas::Edges: {
        // Alphas at and just inside both ends of the range plus the middle: 1 and 254 sit one step
        // inside clear and opaque.
        static const uint32_t kEdges[] = {0, 1, 254, 255, 128};
        a = kEdges[rng.Below(5)];
        break;
    }
    case Alphas::Blocks: // long stretches of one alpha, as on real screens and sprites
        // Stretches of eleven pixels cycle 255, 0, 77 by index: index 5 gives 255, index 12 gives
        // 0, index 25 gives 77 and index 33 gives 255 again.
        a = (index / 11) % 3 == 0 ? 255 : ((index / 11) % 3 == 1 ? 0 : 77);
        break;
    default:
        a = rng.Below(256);
    }
    return a << 24 | rgb;
}

// A source alpha of 1 to 254 stored premultiplied in the screen layout, as display tables hold it.
uint32_t Premultiplied32(uint32_t p)
{
    // Each channel is scaled by alpha plus one and shifted down by eight, with alpha kept in the
    // top byte. With alpha 254 a channel of 255 becomes 255*255>>8 = 254; with alpha 1 it becomes
    // 1.
    uint32_t a = p >> 24, m = a + 1;
    return a << 24 | ((((p >> 16) & 0xFF) * m) >> 8) << 16 | ((((p >> 8) & 0xFF) * m) >> 8) << 8 |
           (((p & 0xFF) * m) >> 8);
}
uint32_t Premultiplied16(uint32_t p, bool is565)
{
    uint32_t a = p >> 24, m = a + 1;
    // Premultiplies as in the 32-bit form, then packs the top bits of each channel into the low 16
    // bits (5-6-5 or 5-5-5) under the untouched alpha byte. Bits 16 to 23 stay zero, so truncating
    // to 16 bits leaves a packed premultiplied pixel.
    uint32_t r = (((p >> 16) & 0xFF) * m) >> 8, g = (((p >> 8) & 0xFF) * m) >> 8, b = ((p & 0xFF) * m) >> 8;
    return is565 ? (a << 24 | (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
                 : (a << 24 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

// Red, green and blue masks of the 5-6-5 and 5-5-5 layouts, handed to the 16-bit kernels.
const Format16 k565{{0xF800, 0x07E0, 0x001F}};
const Format16 k555{{0x7C00, 0x03E0, 0x001F}};

// One kernel call on a row; the same call is made with the scalar table and with a vector one.
using Call = std::function<void(const Table&, uint32_t* dest32, uint16_t* dest16, const uint32_t* src, int count)>;

// One kernel under test. The name heads failure messages, sixteen picks whether the 16-bit or the
// 32-bit destination is compared, and src reshapes each random source pixel before either table
// sees it.
struct KernelCase {
    std::string name;
    Call call;
    bool sixteen;                          // the destination is 16-bit
    std::function<uint32_t(uint32_t)> src; // shapes a source pixel (premultiplying, for instance)
};

// Identity shaping for kernels that take source pixels as drawn.
uint32_t Same(uint32_t p)
{
    return p;
}

// The cases draw from one generator in a fixed order, so each group is appended in turn.
void AddFillAndBlendCases(std::vector<KernelCase>& cases, Lcg& rng)
{
    const auto same = Same;
    // Translucent fills at partial alphas only, from just above clear to just below opaque. Each
    // case takes three random colour bytes and ignores the source row.
    for (int a : {1, 77, 128, 254}) {
        FillColor k{int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256)), a};
        cases.push_back(
            {"fill a=" + std::to_string(a),
             [k](const Table& t, uint32_t* d, uint16_t*, const uint32_t*, int n) { t.fillTranslucent(d, n, k); }, false,
             same});
    }
    // The white and tinted paths of composeOver, each with a random colour whose alpha may be any
    // byte, 0 and 255 included.
    for (bool white : {true, false}) {
        FillColor k{int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256))};
        cases.push_back({white ? "compose over, white" : "compose over, tinted",
                         [white, k](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) {
                             t.composeOver(d, s, n, white, k);
                         },
                         false, same});
    }
    // Two row blends that take no settings, so neither draws from the generator.
    cases.push_back(
        {"blend onto opaque",
         [](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) { t.blendOntoOpaque(d, s, n); }, false,
         same});
    cases.push_back(
        {"blend row onto opaque",
         [](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) { t.blendRowOntoOpaque(d, s, n); }, false,
         same});
    // Bits 0, 1 and 2 of mode fill the three flags of AddMode, so the eight values cover every
    // combination: mode 5 (binary 101) sets the first and third and clears the second. Three
    // random bytes follow.
    for (int mode = 0; mode < 8; ++mode) {
        AddMode m{(mode & 1) != 0, (mode & 2) != 0, (mode & 4) != 0, rng.Below(256), rng.Below(256), rng.Below(256)};
        cases.push_back(
            {"add argb mode " + std::to_string(mode),
             [m](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) { t.addArgb(d, s, n, m); }, false,
             same});
    }
    // Sources pass through Premultiplied32 first, so this kernel is only fed premultiplied pixels.
    cases.push_back({"blend premultiplied 32",
                     [](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) { t.blendPremul32(d, s, n); },
                     false, Premultiplied32});
    // The row as two rows of half its width, so that the pitches are stepped.
    cases.push_back({"blend premultiplied 32 rectangle",
                     [](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) {
                         // Two or more pixels split into two rows of n/2. With n = 7 that is two
                         // rows of 3, so the seventh pixel is left alone by both tables and still
                         // compared. An n of 0 or 1 stays one row.
                         const int rows = n >= 2 ? 2 : 1, width = n / rows;
                         // The destination step is width*4 bytes and the source step width pixels,
                         // so the second row follows the first directly in both buffers.
                         t.blendPremulRect32(d, std::ptrdiff_t(width) * 4, s, width, width, rows);
                     },
                     false, Premultiplied32});
    // Narrows 32-bit sources into the 16-bit buffer, so sixteen is set and only d16 is compared.
    cases.push_back({"narrow to 16",
                     [](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) { t.narrow16(d, s, n); },
                     true, same});
}

void AddAdditiveCases(std::vector<KernelCase>& cases, Lcg& rng)
{
    const auto same = Same;
    for (bool white : {true, false}) {
        // The third tint value is fixed at 255 and the first two are random. Copying them into a
        // vector captured by value keeps tint.data() valid for as long as the case lives.
        uint32_t cm[3] = {rng.Below(256), rng.Below(256), 255};
        std::vector<uint32_t> tint(cm, cm + 3);
        std::string w = white ? " white" : " tinted";
        cases.push_back({"add 32" + w,
                         [white, tint](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) {
                             t.add32(d, s, n, white, tint.data());
                         },
                         false, same});
        // Each tint also runs the 16-bit kernels in both layouts, with sources premultiplied and
        // packed to match.
        for (bool is565 : {true, false}) {
            const Format16 f = is565 ? k565 : k555;
            auto pre16 = [is565](uint32_t p) { return Premultiplied16(p, is565); };
            std::string fn = is565 ? " 565" : " 555";
            cases.push_back({"add 16" + fn + w,
                             [white, tint, f](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) {
                                 t.add16(d, s, n, white, tint.data(), f);
                             },
                             true, pre16});
            // The row as two rows of half its width, so that the pitches are stepped.
            cases.push_back({"add 16 rows" + fn + w,
                             [white, tint, f](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) {
                                 const int rows = n >= 2 ? 2 : 1, width = n / rows;
                                 // Same two-row split as the 32-bit rectangle, with a destination
                                 // step of width*2 bytes for 16-bit pixels.
                                 t.add16Rows(d, std::ptrdiff_t(width) * 2, s, width, width, rows, white, tint.data(),
                                             f);
                             },
                             true, pre16});
            // Added only once, for white and 5-6-5, since this kernel takes neither tint nor
            // format.
            if (white && is565)
                cases.push_back({"add 565 rows from 16-bit source",
                                 [](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) {
                                     const int rows = n >= 2 ? 2 : 1, width = n / rows;
                                     // Converting each 32-bit source to uint16_t keeps its low
                                     // half, the packed premultiplied pixel, and drops the alpha
                                     // byte.
                                     std::vector<uint16_t> low(s, s + n);
                                     t.add565Rows16(d, std::ptrdiff_t(width) * 2, low.data(), width, width, rows);
                                 },
                                 true, pre16});
            // Only on the white pass, since this kernel takes no tint, so it runs once per layout.
            if (white)
                cases.push_back({"blend premultiplied 16" + fn,
                                 [f](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) {
                                     t.blendPremul16(d, s, n, f);
                                 },
                                 true, pre16});
        }
    }
}

void AddFillKeepAndTintCases(std::vector<KernelCase>& cases, Lcg& rng)
{
    const auto same = Same;
    // Keep values 1, 128, 255 and 256, one past a byte's range. Both the 24-bit and the 16-bit
    // colour are drawn on every pass, so the generator advances the same way whichever fills use
    // them.
    for (uint32_t keep : {1u, 128u, 255u, 256u}) {
        const uint32_t src32 = rng.Next() & 0xFFFFFF, src16 = rng.Next() & 0xFFFF;
        // Byte masks of the 32-bit screen layout, in the same form as the 16-bit masks.
        const Format16 x8888{{0xFF0000, 0xFF00, 0xFF}};
        cases.push_back({"fill 32 keep " + std::to_string(keep),
                         [=](const Table& t, uint32_t* d, uint16_t*, const uint32_t*, int n) {
                             t.fill32(d, n, src32, keep, x8888, 0);
                         },
                         false, same});
        for (const Format16& f : {k565, k555})
            cases.push_back({"fill 16 keep " + std::to_string(keep),
                             [=](const Table& t, uint32_t*, uint16_t* d, const uint32_t*, int n) {
                                 t.fill16(d, n, src16, keep, f, 1);
                             },
                             true, same});
    }
    // Three alphas, each with tintOnly on and off. The second tint value is fixed at 255, the
    // others random.
    for (int alpha : {255, 128, 1})
        for (bool tintOnly : {true, false}) {
            uint32_t cm[3] = {rng.Below(256), 255, rng.Below(256)};
            std::vector<uint32_t> tint(cm, cm + 3);
            std::string what = " alpha " + std::to_string(alpha) + (tintOnly ? " tint only" : " blended");
            cases.push_back({"tint 32" + what,
                             [alpha, tint, tintOnly](const Table& t, uint32_t* d, uint16_t*, const uint32_t* s, int n) {
                                 t.tint32(d, s, n, alpha, tint.data(), tintOnly);
                             },
                             false, same});
            for (const Format16& f : {k565, k555})
                cases.push_back(
                    {"tint 16" + what + (f.mask[0] == k565.mask[0] ? " 565" : " 555"),
                     [alpha, tint, tintOnly, f](const Table& t, uint32_t*, uint16_t* d, const uint32_t* s, int n) {
                         t.tint16(d, s, n, alpha, tint.data(), tintOnly, f);
                     },
                     true, same});
        }
}

// The groups are appended in a fixed order from one generator, so a given seed rebuilds the same
// cases with the same colours and modes.
std::vector<KernelCase> Cases(Lcg& rng)
{
    std::vector<KernelCase> cases;
    AddFillAndBlendCases(cases, rng);
    AddAdditiveCases(cases, rng);
    AddFillKeepAndTintCases(cases, rng);
    return cases;
}

// 0 to 17 covers every remainder modulo 4, 8 and 16; 31 to 33 and 63 to 65 straddle 32 and 64; 100
// and 257 are long rows. There are 26 lengths in all.
std::vector<int> Lengths()
{
    std::vector<int> lengths;
    for (int n = 0; n <= 17; ++n)
        lengths.push_back(n);
    for (int n : {31, 32, 33, 63, 64, 65, 100, 257})
        lengths.push_back(n);
    return lengths;
}

void CompareLevel(Level level)
{
    // ForLevel gives null for a level this processor cannot run. GTEST_SKIP leaves this helper and
    // marks the calling test skipped.
    const Table* vector = ForLevel(level);
    if (!vector)
        GTEST_SKIP() << "this processor cannot run the level";
    const Table& reference = *ForLevel(Level::Scalar);
    // A fixed seed makes every run, and any failure it reports, the same.
    Lcg rng{12345};
    // Each case runs against 4 source and 3 destination alpha mixes, 26 lengths and 4 start
    // offsets, which is 1,248 rows per case.
    for (const KernelCase& kc : Cases(rng)) {
        for (Alphas srcAlphas : {Alphas::Random, Alphas::Edges, Alphas::Blocks, Alphas::Opaque}) {
            for (Alphas destAlphas : {Alphas::Opaque, Alphas::Random, Alphas::Blocks}) {
                for (int n : Lengths()) {
                    // Offsets 0 to 3 place the row's first pixel 4 to 16 bytes into its buffers,
                    // so the starts fall at varied positions against any vector alignment.
                    for (int offset = 0; offset < 4; ++offset) {
                        // A guard pixel on each side catches writes past the row.
                        std::vector<uint32_t> src(size_t(n + offset + 2)), d32(src.size());
                        std::vector<uint16_t> d16(size_t(n + offset + 2));
                        for (size_t i = 0; i < src.size(); ++i) {
                            // Source and destination pixels are drawn in turn from the one
                            // generator, and d16 takes a random 16-bit value. Both tables then
                            // start from identical copies.
                            src[i] = kc.src(Pixel(rng, srcAlphas, int(i)));
                            d32[i] = Pixel(rng, destAlphas, int(i));
                            d16[i] = uint16_t(rng.Next());
                        }
                        std::vector<uint32_t> want32 = d32, got32 = d32;
                        std::vector<uint16_t> want16 = d16, got16 = d16;
                        // The row starts at offset+1, leaving that many guard pixels before it and
                        // one after. With n = 5 and offset 2 the buffers hold 9 pixels, the row is
                        // 3 to 7 and 8 is the guard.
                        const size_t at = size_t(offset) + 1;
                        kc.call(reference, want32.data() + at, want16.data() + at, src.data() + at, n);
                        kc.call(*vector, got32.data() + at, got16.data() + at, src.data() + at, n);
                        // Only the buffer this kernel writes is compared; the other stays as
                        // filled.
                        bool same = kc.sixteen ? want16 == got16 : want32 == got32;
                        if (!same) {
                            // The loop must stop, because the buffers are known to differ. The
                            // index is reported from the row start, so a negative index, or one of
                            // n or more, points at a guard written outside the row.
                            size_t i = 0;
                            while (kc.sixteen ? want16[i] == got16[i] : want32[i] == got32[i])
                                ++i;
                            ADD_FAILURE() << kc.name << ", " << n << " pixels at offset " << offset << ": pixel "
                                          << int(i) - int(at) << " source " << std::hex << src[i] << " is "
                                          << (kc.sixteen ? got16[i] : got32[i]) << ", formula gives "
                                          << (kc.sixteen ? want16[i] : want32[i]);
                            // Stops at the first mismatch, so the later cases of this level go
                            // unchecked in that run.
                            return;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

TEST(PixelKernels, Sse2GivesTheFormulasPixels)
{
    CompareLevel(Level::Sse2);
}

TEST(PixelKernels, Avx2GivesTheFormulasPixels)
{
    CompareLevel(Level::Avx2);
}

// The 16-bit copy of a sprite must add exactly what the sprite's own premultiplied pixels add.
TEST(PixelKernels, AddingFromTheLowHalvesGivesTheWholePixelsSum)
{
    // Checks that add565Rows16 on truncated 16-bit copies gives exactly what add16Rows gives on
    // the full 32-bit premultiplied sources, white and 5-6-5.
    Lcg rng{777};
    const Table& reference = *ForLevel(Level::Scalar);
    for (Level level : {Level::Scalar, Level::Sse2, Level::Avx2}) {
        const Table* table = ForLevel(level);
        // Levels this processor cannot run are passed over rather than skipping the test. The
        // scalar level runs too, and the generator carries on across levels and widths.
        if (!table)
            continue;
        for (int width : {1, 7, 16, 31, 32, 45}) {
            SCOPED_TRACE("level " + std::to_string(int(level)) + ", width " + std::to_string(width));
            // The pitch is width plus 5, so the five pixels past each row's end lie outside the
            // drawn area and must still match.
            const int height = 3, pitch = width + 5;
            std::vector<uint32_t> src(size_t(pitch) * height);
            // Random 32-bit values, premultiplied and packed. Their alpha may be any byte, 0 and
            // 255 included.
            for (uint32_t& p : src)
                p = Premultiplied16(rng.Next(), true);
            std::vector<uint16_t> low(src.begin(), src.end()), want(size_t(pitch) * height);
            for (uint16_t& p : want)
                p = uint16_t(rng.Next());
            std::vector<uint16_t> got = want;
            const uint32_t white[3] = {255, 255, 255};
            // The destination step is pitch*2 bytes for 16-bit pixels and the source step is pitch
            // pixels.
            reference.add16Rows(want.data(), pitch * 2, src.data(), pitch, width, height, true, white, k565);
            table->add565Rows16(got.data(), pitch * 2, low.data(), pitch, width, height);
            EXPECT_EQ(got, want);
        }
    }
}

// Rotated rows: random sources (clear, soft and opaque stretches), turned rows of every length through
// them in any direction, the three screen layouts, white and tinted.
void CompareRotation(Level level)
{
    const Table* vector = ForLevel(level);
    if (!vector)
        GTEST_SKIP() << "this processor cannot run the level";
    const Table& reference = *ForLevel(Level::Scalar);
    struct Layout {
        const char* name;
        RotateBlend blend;
        bool sixteen;
    };
    // The first two triples give each channel's shift and bit count: 16, 8, 0 with 8 bits each;
    // 11, 5, 0 with 5, 6, 5 bits; 10, 5, 0 with 5 bits each. White, alpha and colour are replaced
    // each round.
    const Layout layouts[] = {{"xrgb", {{16, 8, 0}, {8, 8, 8}, true, 255, {}}, false},
                              {"565", {{11, 5, 0}, {5, 6, 5}, true, 255, {}}, true},
                              {"555", {{10, 5, 0}, {5, 5, 5}, true, 255, {}}, true}};
    Lcg rng{777};
    for (const Layout& layout : layouts) {
        // 400 rounds per layout. A round%4 of 0 uses Blocks, 1 uses Edges, and 2 and 3 use Random.
        for (int round = 0; round < 400; ++round) {
            // Sides of 2 to 41, so each axis has at least one pair of neighbouring source pixels.
            const int w = 2 + int(rng.Below(40)), h = 2 + int(rng.Below(40));
            const Alphas alphas = round % 4 == 0 ? Alphas::Blocks : (round % 4 == 1 ? Alphas::Edges : Alphas::Random);
            std::vector<uint32_t> src(size_t(w) * h);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = Pixel(rng, alphas, int(i));
            RotateBlend blend = layout.blend;
            // White half the time, alpha 1 to 255 (never 0), and a random byte for each colour
            // channel.
            blend.white = rng.Below(2) == 0;
            blend.alpha = 1 + rng.Below(255);
            for (uint32_t& c : blend.color)
                c = rng.Below(256);
            // A start inside the taps' area and a step in any direction; the row ends before a tap leaves it.
            RotateRow row{src.data(),
                          w,
                          int32_t(rng.Below(uint32_t(w - 1) << 16)),
                          int32_t(rng.Below(uint32_t(h - 1) << 16)),
                          int32_t(rng.Below(131072)) - 65536,
                          int32_t(rng.Below(131072)) - 65536};
            // Counts destination pixels while the integer parts of u and v (16.16 fixed point,
            // with steps of at most one source pixel either way) stay in [0, w-1) and [0, h-1). It
            // is capped at 300 for zero or tiny steps. For w = 5, u = 3.5, du = 0.5: 3.5 counts,
            // then 4.0 is not below 4, so count is 1.
            int count = 0;
            for (int32_t u = row.u, v = row.v;
                 count < 300 && (u >> 16) >= 0 && (u >> 16) < w - 1 && (v >> 16) >= 0 && (v >> 16) < h - 1;
                 u += row.du, v += row.dv)
                ++count;
            // The row starts 1 to 4 pixels in, and one guard pixel follows it.
            const size_t at = 1 + rng.Below(4);
            std::vector<uint32_t> d32(size_t(count) + at + 1);
            std::vector<uint16_t> d16(d32.size());
            for (size_t i = 0; i < d32.size(); ++i) {
                // Destinations are random in every byte, alpha included.
                d32[i] = rng.Next();
                d16[i] = uint16_t(rng.Next());
            }
            std::vector<uint32_t> want32 = d32, got32 = d32;
            std::vector<uint16_t> want16 = d16, got16 = d16;
            if (layout.sixteen) {
                reference.rotate16(want16.data() + at, count, row, blend);
                vector->rotate16(got16.data() + at, count, row, blend);
            } else {
                reference.rotate32(want32.data() + at, count, row, blend);
                vector->rotate32(got32.data() + at, count, row, blend);
            }
            // Whole buffers are compared, guards included. The first failing round stops the test.
            const bool same = layout.sixteen ? want16 == got16 : want32 == got32;
            ASSERT_TRUE(same) << layout.name << ", round " << round << ": " << count << " pixels from a " << w << "x"
                              << h << " source, " << (blend.white ? "white" : "tinted");
        }
    }
}

TEST(PixelKernels, Sse2RotatesAsTheFormula)
{
    CompareRotation(Level::Sse2);
}

TEST(PixelKernels, Avx2RotatesAsTheFormula)
{
    CompareRotation(Level::Avx2);
}

TEST(PixelKernels, ReverseCopyReversesEveryLength)
{
    for (int n : Lengths()) {
        // Source values are distinct, since an odd multiplier never maps two indices to one value
        // mod 2^32. The destination is filled with a marker, so any write outside the row shows.
        std::vector<uint32_t> src(size_t(n) + 2), dest(size_t(n) + 2, 0xEEEEEEEE);
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint32_t(i * 2654435761u);
        ReverseCopy(dest.data() + 1, src.data() + 1, n);
        // dest[i+1] must hold src[n-i]: dest[1] takes src[n] and dest[n] takes src[1]. An n of 0
        // writes nothing.
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(dest[size_t(i) + 1], src[size_t(n - i)]) << n << " pixels, pixel " << i;
        EXPECT_EQ(dest.front(), 0xEEEEEEEEu);
        EXPECT_EQ(dest.back(), 0xEEEEEEEEu) << "no pixel past the row";
    }
}

TEST(PixelKernels, ActiveLevelIsTheBestThisProcessorRuns)
{
    const Table& active = Active();
    // The default table is expected to be Avx2 where the processor runs it and Sse2 otherwise. The
    // last line restores that level so later tests run with it.
    EXPECT_EQ(active.level, ForLevel(Level::Avx2) ? Level::Avx2 : Level::Sse2);
    ASSERT_TRUE(UseLevel(Level::Scalar));
    EXPECT_EQ(Active().level, Level::Scalar);
    ASSERT_TRUE(UseLevel(active.level));
}

// --- Through the drawing calls ------------------------------------------------------------------------
// The same random scene drawn with the scalar formulas and with each vector level must give the same
// pixels: sprites of widths 1 to 17 and wider, odd row lengths on both sides, positions that clip on
// every edge, tinted and white, normal and additive, and translucent fills.

#include "DDTestSupport.h"
#include "graphics/MemoryImage.h"

namespace
{

// A sprite with runs of clear, soft and opaque pixels, and a few single odd pixels.
std::vector<uint32_t> RunSprite(Lcg& rng, int w, int h)
{
    std::vector<uint32_t> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i) {
        // Each pixel's run is its index divided by a divisor drawn afresh from 1 to 9, then taken
        // modulo 3: i = 20 with divisor 4 gives 5 % 3 = 2. Run 0 is clear, 1 opaque, and 2 an
        // alpha of 1 to 254.
        uint32_t run = (uint32_t(i) / (1 + rng.Below(9))) % 3;
        uint32_t a = run == 0 ? 0 : (run == 1 ? 255 : 1 + rng.Below(254));
        // A draw of 0 out of 13 overrides the run with any alpha.
        if (rng.Below(13) == 0)
            a = rng.Below(256);
        px[i] = a << 24 | (rng.Next() & 0xFFFFFF);
    }
    return px;
}

Color RandomColor(Lcg& rng)
{
    // Half the draws use plain white; the rest a random colour with alpha 1 to 255.
    if (rng.Below(2) == 0)
        return Color::White;
    return Color(int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256)), int(1 + rng.Below(255)));
}

std::vector<uint32_t> DrawMemoryScene(Level level, uint32_t seed, bool destHasAlpha)
{
    // UseLevel switches the kernels every draw goes through. The same seed replays the same draws
    // on each level, so scenes can differ only by the kernels' results.
    EXPECT_TRUE(UseLevel(level));
    Lcg rng{seed};
    // Widths are forced odd: 19 + 11 = 30 becomes 31, so rows end off every even multiple.
    const int w = (19 + int(rng.Below(30))) | 1, h = 9 + int(rng.Below(20));
    std::vector<uint32_t> bg(size_t(w) * h);
    for (uint32_t& p : bg)
        p = (destHasAlpha ? rng.Below(256) << 24 : 0xFF000000u) | (rng.Next() & 0xFFFFFF);
    MemoryImage dest;
    dest.SetBits(bg.data(), w, h);
    for (int draw = 0; draw < 24; ++draw) {
        // The first 17 sprites are 1 to 17 pixels wide, the rest 18 to 57.
        const int sw = draw < 17 ? draw + 1 : 18 + int(rng.Below(40)), sh = 1 + int(rng.Below(12));
        std::vector<uint32_t> px = RunSprite(rng, sw, sh);
        MemoryImage sprite;
        sprite.SetBits(px.data(), sw, sh);
        // Positions run from half a sprite before the image to half a sprite past its far edge, so
        // sprites are cut on every side.
        const int x = int(rng.Below(uint32_t(w + sw))) - sw / 2, y = int(rng.Below(uint32_t(h + sh))) - sh / 2;
        // The part starts at column 0 or 1, and its width is the sprite's or one less.
        const Rect part(int(rng.Below(2)), 0, sw - int(rng.Below(2)), sh);
        const auto mode = rng.Below(2) == 0 ? Graphics::DRAWMODE_NORMAL : Graphics::DRAWMODE_ADDITIVE;
        dest.BlitImage(&sprite, x, y, part, RandomColor(rng), mode);
        // Draws 5, 11, 17 and 23 also lay a translucent fill of alpha 1 to 254, which may start
        // left of or above the image.
        if (draw % 6 == 5) {
            Color fill(int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256)), int(1 + rng.Below(254)));
            dest.FillRect(Rect(int(rng.Below(uint32_t(w))) - 3, int(rng.Below(uint32_t(h))) - 2, 1 + int(rng.Below(40)),
                               1 + int(rng.Below(10))),
                          fill, Graphics::DRAWMODE_NORMAL);
        }
    }
    // Copies the pixels out before dest is destroyed.
    const uint32_t* bits = dest.GetBits();
    return std::vector<uint32_t>(bits, bits + size_t(w) * h);
}

std::vector<uint32_t> DrawScreenScene(Level level, uint32_t seed, const SurfaceFormat& format)
{
    EXPECT_TRUE(UseLevel(level));
    Lcg rng{seed};
    const int w = 37 + int(rng.Below(30)), h = 9 + int(rng.Below(20));
    ddtest::FakeDevice dev(format, w, h);
    EXPECT_EQ(dev.Start(), DDInterface::RESULT_OK);
    DDImage* screen = dev.dd->GetScreenImage();
    std::vector<uint32_t> bg(size_t(w) * h);
    for (uint32_t& p : bg)
        p = 0xFF000000u | (rng.Next() & 0xFFFFFF);
    MemoryImage background;
    background.SetBits(bg.data(), w, h);
    // An opaque random background is blitted first, so every later draw lands on varied pixels.
    screen->BlitImage(&background, 0, 0, Rect(0, 0, w, h), Color::White, Graphics::DRAWMODE_NORMAL);
    for (int draw = 0; draw < 24; ++draw) {
        const int sw = draw < 17 ? draw + 1 : 18 + int(rng.Below(40)), sh = 1 + int(rng.Below(12));
        std::vector<uint32_t> px = RunSprite(rng, sw, sh);
        MemoryImage sprite;
        sprite.SetBits(px.data(), sw, sh);
        const int x = int(rng.Below(uint32_t(w + sw))) - sw / 2, y = int(rng.Below(uint32_t(h + sh))) - sh / 2;
        const auto mode = rng.Below(2) == 0 ? Graphics::DRAWMODE_NORMAL : Graphics::DRAWMODE_ADDITIVE;
        screen->BlitImage(&sprite, x, y, Rect(0, 0, sw, sh), RandomColor(rng), mode);
        // Every third draw with a sprite of at least 2x2 also draws it turned by 0 to 6.282
        // radians about its middle, half a pixel to the right, clipped to the whole screen.
        if (sw >= 2 && sh >= 2 && draw % 3 == 2) {
            // Turned about its middle, across the edges as often as not.
            const double angle = double(rng.Below(6283)) / 1000.0;
            screen->BlitImageRotated(&sprite, float(x) + 0.5f, float(y), Rect(0, 0, sw, sh), Rect(0, 0, w, h),
                                     RandomColor(rng), mode, angle, float(sw) / 2, float(sh) / 2);
        }
        if (draw % 6 == 5) {
            // These fills may be up to 60 wide, with alpha 1 to 255.
            Color fill(int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256)), int(1 + rng.Below(255)));
            screen->FillRect(Rect(int(rng.Below(uint32_t(w))) - 3, int(rng.Below(uint32_t(h))) - 2,
                                  1 + int(rng.Below(60)), 1 + int(rng.Below(10))),
                             fill, Graphics::DRAWMODE_NORMAL);
        }
    }
    // Returns the raw surface pixels while the local device still exists.
    return ddtest::RawPixels(*screen->GetSurface());
}

// best is read from Active when the fixture is built, before SetUp. TearDown restores it, since
// the scene helpers leave the last level they used in place.
class KernelLevels : public ::testing::TestWithParam<Level>
{
protected:
    void SetUp() override
    {
        if (!ForLevel(GetParam()))
            GTEST_SKIP() << "this processor cannot run the level";
    }
    void TearDown() override { UseLevel(best); }
    Level best = Active().level;
};

TEST_P(KernelLevels, MemoryImagesMatchTheFormulas)
{
    // Scalar is drawn first as the reference, then the parameter's level, for 40 seeds with and
    // without destination alpha.
    for (uint32_t seed = 1; seed <= 40; ++seed)
        for (bool alpha : {false, true}) {
            std::vector<uint32_t> want = DrawMemoryScene(Level::Scalar, seed, alpha);
            ASSERT_EQ(DrawMemoryScene(GetParam(), seed, alpha), want) << "seed " << seed << " alpha " << alpha;
        }
}

TEST_P(KernelLevels, ScreenSurfacesMatchTheFormulas)
{
    for (const SurfaceFormat& format : {SurfaceFormat::Xrgb8888(), SurfaceFormat::Rgb565(), SurfaceFormat::Rgb555()})
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            std::vector<uint32_t> want = DrawScreenScene(Level::Scalar, seed, format);
            // Rules out two empty results passing as equal.
            ASSERT_FALSE(want.empty());
            // The red mask tells 5-6-5 from 5-5-5 in the message, as both are 16 bits.
            ASSERT_EQ(DrawScreenScene(GetParam(), seed, format), want)
                << "seed " << seed << " bits " << format.mBitsPerPixel << " red " << format.mRedMask;
        }
}

// Only the vector levels are parameters, since each test draws its own scalar reference. The name
// function labels the runs Sse2 and Avx2.
INSTANTIATE_TEST_SUITE_P(Vector, KernelLevels, ::testing::Values(Level::Sse2, Level::Avx2),
                         [](const ::testing::TestParamInfo<Level>& info) {
                             return info.param == Level::Sse2 ? std::string("Sse2") : std::string("Avx2");
                         });

} // namespace
