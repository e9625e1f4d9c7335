// The hardware path draws what the software path draws: a table of drawing operations, each done on
// a display device with 3D off and on one with 3D on, compared pixel by pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Hardware3DSupport.h"
#include "graphics/D3DInterface.h"
#include "graphics/DDTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Matrix3.h"
#include "graphics/MemoryImage.h"
#include "platform/display/Device3D.h"
#include "swtri/TriVertex.h"

using namespace Olvarn;

namespace
{

// Every draw happens on a screen of this size. The comparison loop turns pixel index p into (p %
// kWidth, p / kWidth), so it reads RawPixels as rows of exactly kWidth pixels with no padding.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// This colour is filled over the whole screen before each case. In cases with mSoftwareDropsEdges,
// pixel 0 is taken to still hold it, and every pixel matching pixel 0's colour is skipped.
constexpr uint32_t kBackground = 0x28466E;

// Each pixel (x, y) gets the colour f(x, y). The texture flags are set before CommitBits, which is
// the last step. Since f is a plain function pointer, only lambdas without captures can be passed.
std::unique_ptr<MemoryImage> MakeImage(int w, int h, uint32_t (*f)(int, int), int texFlags = 0)
{
    auto image = std::make_unique<MemoryImage>();
    std::vector<uint32_t> bits = ddtest::Picture(w, h, f);
    image->SetBits(bits.data(), w, h);
    image->mTextureFlags = texFlags;
    image->CommitBits();
    return image;
}

// All cases and both devices draw from these same objects. Each member is built once, when the
// fixture is made.
struct Images {
    // The display image drawn on, for what the drawing context does not offer.
    Image* screen = nullptr;
    // Opaque, but kept at full precision on the card.
    std::unique_ptr<MemoryImage> opaque = MakeImage(
        40, 30, [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40; },
        MemoryImage::TEXFLAG_A8R8G8B8);
    // Soft alpha from left to right, a transparent corner.
    std::unique_ptr<MemoryImage> sprite = MakeImage(32, 32, [](int x, int y) {
        // The 4 by 4 corner at the top left is all zero. Elsewhere alpha is x * 8 + 7: 7 at x = 0,
        // rising to 255 at x = 31, the last column.
        if (x < 4 && y < 4)
            return 0u;
        return uint32_t(x * 8 + 7) << 24 | 0xE0u << 16 | uint32_t(y * 7) << 8 | 0x20;
    });
    // Wider and taller than one texture piece.
    std::unique_ptr<MemoryImage> large = MakeImage(
        150, 100,
        [](int x, int y) {
            // The 0xFF masks make the gradients wrap. x * 3 passes 255 after x = 85 (86 * 3 =
            // 258), so red starts over. y * 5 wraps at y = 52 (260).
            return 0xFF000000u | uint32_t((x * 3) & 0xFF) << 16 | uint32_t((y * 5) & 0xFF) << 8 | 0x80;
        },
        MemoryImage::TEXFLAG_A8R8G8B8);
    // At most 256 colours, kept as indices and a palette.
    std::unique_ptr<MemoryImage> palette = [] {
        // A checkerboard of 4-column by 5-row blocks in two colours. The colours differ in the
        // alpha byte too, so Palettize keeps translucency in the palette.
        auto image = MakeImage(20, 20, [](int x, int y) { return ((x / 4 + y / 5) & 1) ? 0xFFC02040u : 0x8020C0F0u; });
        image->Palettize();
        return image;
    }();
    // Opaque without a flag: the card keeps it at 16 bits.
    std::unique_ptr<MemoryImage> quantised = MakeImage(
        24, 24, [](int x, int y) { return 0xFF000000u | uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 0x99; });
};

// mTolerance is the largest difference, on the 0 to 255 scale, allowed in any one colour channel
// at a compared pixel.
struct DrawCase {
    const char* mName;
    std::function<void(Graphics&, Images&)> mDraw;
    int mTolerance;
    // The software path leaves the outermost pixels of a filtered transformed draw out; the card draws
    // them. Where the software shows the bare background, the card is not compared.
    bool mSoftwareDropsEdges = false;
};

// Each lambda gets a Graphics built fresh in Device::Draw for that case on that device. A mode set
// inside one case is set on that object only.
const DrawCase kCases[] = {
    {"opaque fill",
     [](Graphics& g, Images&) {
         g.SetColor(Color(200, 30, 60));
         g.FillRect(10, 12, 50, 40);
     },
     1},
    {"translucent fill",
     [](Graphics& g, Images&) {
         g.SetColor(Color(20, 200, 60, 128));
         g.FillRect(30, 20, 70, 50);
     },
     2},
    {"additive fill",
     [](Graphics& g, Images&) {
         g.SetColor(Color(90, 60, 200, 200));
         // With additive mode the fill adds its colour onto the background rather than blending
         // over it.
         g.SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
         g.FillRect(5, 5, 60, 60);
     },
     2},
    {"opaque image", [](Graphics& g, Images& i) { g.DrawImage(i.opaque.get(), 13, 9); }, 1},
    {"alpha sprite", [](Graphics& g, Images& i) { g.DrawImage(i.sprite.get(), 21, 17); }, 3},
    {"additive sprite",
     [](Graphics& g, Images& i) {
         g.SetDrawMode(Graphics::DRAWMODE_ADDITIVE);
         g.DrawImage(i.sprite.get(), 40, 30);
     },
     2},
    {"tinted sprite",
     [](Graphics& g, Images& i) {
         g.SetModulateImages(true);
         g.SetColor(Color(255, 128, 64, 192));
         g.DrawImage(i.sprite.get(), 8, 50);
     },
     3},
    {"clipped image",
     [](Graphics& g, Images& i) {
         // The clip at 20,15, 25 by 20, lies inside the 40 by 30 image drawn at 10,10, which
         // reaches 50,40. Only that window of the image is compared against the background.
         g.IntersectClip(20, 15, 25, 20);
         g.DrawImage(i.opaque.get(), 10, 10);
     },
     1},
    {"image across pieces", [](Graphics& g, Images& i) { g.DrawImage(i.large.get(), 3, 7); }, 1},
    {"16-bit texture", [](Graphics& g, Images& i) { g.DrawImage(i.quantised.get(), 60, 40); }, 8},
    {"image region", [](Graphics& g, Images& i) { g.DrawImageRegion(i.large.get(), 50, 20, Rect(60, 50, 70, 45)); }, 1},
    {"region past the image",
     [](Graphics& g, Images& i) { g.DrawImageRegion(i.opaque.get(), 30, 30, Rect(20, 10, 40, 40)); }, 1},
    {"scaled twice",
     [](Graphics& g, Images& i) {
         g.SetFastScaling(true);
         // The 40 by 30 image is drawn at exactly twice its size, 80 by 60, with fast scaling on.
         // Each texel should cover a 2 by 2 block, which allows the tight tolerance.
         g.DrawImageScaled(i.opaque.get(), 10, 10, 80, 60);
     },
     1},
    {"mirrored",
     [](Graphics& g, Images& i) {
         // The whole image is mirrored into a rect of the same 40 by 30 size at 30,30.
         g.DrawImageMirrored(i.opaque.get(), Rect(30, 30, 40, 30), Rect(0, 0, 40, 30), true);
     },
     1},
    {"horizontal and vertical lines",
     [](Graphics& g, Images&) {
         g.SetColor(Color(250, 250, 0));
         g.DrawRect(20, 25, 60, 40);
     },
     1},
    {"rotated sprite", [](Graphics& g, Images& i) { g.DrawImageRotated(i.sprite.get(), 50.0f, 40.0f, 0.5); }, 16, true},
    {"sprite at a fraction",
     [](Graphics& g, Images& i) { g.DrawImageAtFloat(i.sprite.get(), 20.5f, 30.25f, Rect(0, 0, 32, 32)); }, 6, true},
    {"palette image", [](Graphics& g, Images& i) { g.DrawImage(i.palette.get(), 70, 50); }, 3},
    {"diagonal lines",
     [](Graphics& g, Images& i) {
         // The second line has alpha 160, so blending along a diagonal is compared as well as the
         // plain opaque line.
         i.screen->DrawLine(10, 10, 90, 50, Color(250, 250, 0), Graphics::DRAWMODE_NORMAL);
         i.screen->DrawLine(100, 80, 20, 110, Color(0, 250, 250, 160), Graphics::DRAWMODE_NORMAL);
     },
     2},
    {"triangles across pieces",
     [](Graphics& g, Images& i) {
         // The large image is cut into pieces; its quad's two triangles each span several.
         const float x0 = 5.25f, y0 = 5.25f, x1 = 155.25f, y1 = 105.25f;
         // The quad spans 150 by 100 pixels, the size of the large image. Vertices 0 to 2 and 3 to
         // 5 are the two triangles, sharing the diagonal from (x1, y0) to (x0, y1), hence the
         // count 2.
         TriVertex v[6];
         v[0] = {x0, y0, 0, 0, 0};
         v[1] = {x1, y0, 1, 0, 0};
         v[2] = {x0, y1, 0, 1, 0};
         v[3] = {x1, y0, 1, 0, 0};
         v[4] = {x1, y1, 1, 1, 0};
         v[5] = {x0, y1, 0, 1, 0};
         g.DrawTexturedTriangles(i.large.get(), v, 2);
     },
     2},
    {"matrix translation",
     [](Graphics& g, Images& i) {
         // With the matrix left as constructed, this case checks the position arguments alone.
         // They sit a quarter pixel off the grid, as in the triangle cases.
         Matrix3 m;
         g.DrawImageMatrix(i.opaque.get(), m, Rect(0, 0, 40, 30), 60.25f, 50.25f);
     },
     1},
    {"matrix scale",
     [](Graphics& g, Images& i) {
         Matrix3 m;
         m.Scale(2, 2);
         g.DrawImageMatrix(i.opaque.get(), m, Rect(0, 0, 40, 30), 60.25f, 50.25f);
     },
     1},
    {"matrix draw",
     [](Graphics& g, Images& i) {
         Matrix3 m;
         m.Scale(1.5f, 1.25f);
         // Scaling plus rotation makes a tilted, filtered draw. Its edges differ between paths,
         // hence tolerance 16 and skipping the background.
         m.Rotate(0.3f);
         g.DrawImageMatrix(i.sprite.get(), m, Rect(0, 0, 32, 32), 60.0f, 50.0f);
     },
     16, true},
    {"smooth scaling",
     [](Graphics& g, Images& i) {
         g.SetFastScaling(false);
         // The 150 by 100 image becomes 151 by 99: one column wider and one row shorter. Smooth
         // scaling therefore blends neighbours in both directions.
         g.DrawImageScaled(i.large.get(), 4, 4, 151, 99);
     },
     16, true},
    {"textured triangles",
     [](Graphics& g, Images& i) {
         TriVertex v[6];
         // A quarter pixel off the grid: at whole pixels nearest sampling is a tie that the two
         // paths break differently.
         const float x0 = 30.25f, y0 = 20.25f, x1 = 70.25f, y1 = 50.25f;
         v[0] = {x0, y0, 0, 0, 0};
         v[1] = {x1, y0, 1, 0, 0};
         v[2] = {x0, y1, 0, 1, 0};
         v[3] = {x1, y0, 1, 0, 0};
         v[4] = {x1, y1, 1, 1, 0};
         v[5] = {x0, y1, 0, 1, 0};
         // The quad is 40 by 30 pixels, the opaque image's size, so each texel maps to one pixel.
         g.DrawTexturedTriangles(i.opaque.get(), v, 2);
     },
     2},
};

// The software and hardware paths are two instances of this type. Only SetUp tells them apart, by
// turning 3D on for one before it starts.
struct Device {
    ddtest::FakeDevice fake{SurfaceFormat::Xrgb8888(), kWidth, kHeight};
    std::vector<uint32_t> Draw(const DrawCase& c, Images& images)
    {
        DDImage* screen = fake.dd->GetScreenImage();
        Graphics g(screen);
        // Cases that draw on the screen image directly, such as the diagonal lines, read it from
        // here.
        images.screen = screen;
        // The background is split into its three bytes, high to low, as red, green and blue.
        g.SetColor(Color(int(kBackground >> 16), int(kBackground >> 8 & 0xFF), int(kBackground & 0xFF)));
        g.FillRect(0, 0, kWidth, kHeight);
        c.mDraw(g, images);
        // Any scene the case left open on the 3D interface is ended before the surface is read.
        // This is so the compared pixels include those draws.
        if (fake.dd->mD3DInterface && fake.dd->mD3DInterface->IsSceneOpen())
            fake.dd->mD3DInterface->EndScene();
        // The top byte of each pixel is read but never compared. The loop below looks at bits 0 to
        // 23 only.
        return ddtest::RawPixels(*fake.dd->mDrawSurface);
    }
};

class Render3DTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        // Machines without an OpenGL context skip the test instead of failing it.
        if (!d3dtest::GLContextAvailable(why))
            GTEST_SKIP() << "no OpenGL context on this machine: " << why;
        ASSERT_EQ(soft.fake.Start(), DDInterface::RESULT_OK);
        // 3D is switched on before Start. If Start fails, the device's error string is printed
        // with the failure.
        hard.fake.dd->Set3DEnabled(true);
        ASSERT_EQ(hard.fake.Start(), DDInterface::RESULT_OK) << hard.fake.dd->mErrorString;
    }

    // Images outlive both devices: the renderer keeps textures of them until it is cleaned up.
    Images images;
    // These are declared after images. C++ destroys members in reverse order, which is what keeps
    // images alive past both devices, so moving these fields above images would break that.
    Device soft;
    Device hard;
};

TEST_F(Render3DTest, EveryOperationMatchesTheSoftwarePath)
{
    // Both devices draw every case, in table order, from the same image objects. A size mismatch
    // stops the whole test, since the indices below would run past actual.
    for (const DrawCase& c : kCases) {
        SCOPED_TRACE(c.mName);
        const std::vector<uint32_t> expected = soft.Draw(c, images);
        const std::vector<uint32_t> actual = hard.Draw(c, images);
        ASSERT_EQ(expected.size(), actual.size());
        int off = 0, firstX = -1, firstY = -1, worst = 0;
        uint32_t firstWant = 0, firstGot = 0;
        for (size_t p = 0; p < expected.size(); ++p) {
            // Pixels whose red, green and blue equal pixel 0's are taken as bare background and
            // not compared, e.g. an edge the software path left out.
            if (c.mSoftwareDropsEdges && (expected[p] & 0xFFFFFF) == (expected[0] & 0xFFFFFF))
                continue;
            int diff = 0;
            // Shifts 0, 8 and 16 take blue, green and red. diff is the largest absolute channel
            // difference, e.g. 0x102030 against 0x10202C gives 4.
            for (int shift = 0; shift < 24; shift += 8)
                diff = std::max(diff, std::abs(int(expected[p] >> shift & 0xFF) - int(actual[p] >> shift & 0xFF)));
            if (diff > c.mTolerance) {
                // off counts every pixel over tolerance, but only the first one's place and
                // colours are kept for the message.
                if (off++ == 0) {
                    firstX = int(p % kWidth);
                    firstY = int(p / kWidth);
                    firstWant = expected[p];
                    firstGot = actual[p];
                }
                worst = std::max(worst, diff);
            }
        }
        EXPECT_EQ(off, 0) << "first at (" << firstX << ", " << firstY << "): software " << std::hex << firstWant
                          << ", hardware " << firstGot << std::dec << "; worst channel difference " << worst;
    }
}

} // namespace
