// A window's icon: the picture given reaches the window system as given (on a real X server, the
// window's _NET_WM_ICON holds its size and pixels), and a picture of no size or far too large is
// refused. The X case starts an Xvfb of its own and skips without one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Window.h"
#include "platform/display/X11Window.h"

// Last: Xlib's macros (None, Status) would rename the platform's own names.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/OwnXServer.h"

namespace
{

// A 3 x 2 picture whose every pixel differs, some of them see-through.
const std::vector<uint32_t> kPicture = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF, 0xFF00FF00, 0x40FF0000};

} // namespace

TEST(WindowIconTest, APictureOfNoSizeOrTooLargeIsRefused)
{
    std::string error;
    const std::unique_ptr<Olvarn::Window> window = testsupport::ShowSmallWindow(error);
    ASSERT_TRUE(window) << error;
    EXPECT_TRUE(window->SetIcon(kPicture.data(), 3, 2));
    const std::vector<uint32_t> large(size_t(Olvarn::Window::kMaxIconSide + 1) * 2, 0xFF000000);
    struct Case {
        const char* name;
        const uint32_t* pixels;
        int width, height;
    };
    for (const Case& c : {Case{"no pixels", nullptr, 3, 2}, Case{"no width", kPicture.data(), 0, 2},
                          Case{"a negative height", kPicture.data(), 3, -2},
                          Case{"too wide", large.data(), Olvarn::Window::kMaxIconSide + 1, 2}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(window->SetIcon(c.pixels, c.width, c.height));
    }
}

TEST(WindowIconTest, TheWindowSystemHoldsTheIconAsGiven)
{
    if (!testsupport::HaveXvfb())
        GTEST_SKIP() << "no Xvfb";
    testsupport::WindowOnOwnServer shown;
    const std::string why = shown.Open();
    ASSERT_TRUE(why.empty()) << why;
    ASSERT_TRUE(shown.Window()->SetIcon(kPicture.data(), 3, 2));
    XSync(shown.ProgramConnection(), False);

    Display* desktop = shown.Server().Connection();
    const Atom iconAtom = XInternAtom(desktop, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(desktop, shown.XWindow(), iconAtom, 0, 1024, False, XA_CARDINAL, &type, &format,
                                 &count, &after, &data),
              Success);
    // A 32-bit property comes to the client as longs: the width, the height, then each pixel.
    std::vector<uint32_t> icon;
    for (unsigned long i = 0; data && format == 32 && i < count; ++i)
        icon.push_back(uint32_t(reinterpret_cast<const unsigned long*>(data)[i]));
    XFree(data);
    std::vector<uint32_t> expected = {3, 2};
    expected.insert(expected.end(), kPicture.begin(), kPicture.end());
    EXPECT_EQ(icon, expected);
}
