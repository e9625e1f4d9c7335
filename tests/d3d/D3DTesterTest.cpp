// The card's acceptance test: the stored outcome, video memory, the card lists with the driver-year
// rule, and the five scenes on a real OpenGL context.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/display/Device3D.h"

#include "Hardware3DSupport.h"
#include "graphics/D3DTester.h"
#include "platform/files/SettingsStore.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

using namespace Olvarn;

namespace
{

// Megabyte in bytes.
constexpr uint64_t kMB = uint64_t(1) << 20;

D3DCardFacts Card(uint64_t videoMemory = 64 * kMB)
{
    D3DCardFacts facts;
    facts.mDescription = "Example Graphics 3000";
    // Matches StoreOutcome's default guidByte of 7, so a stored outcome names this same card.
    facts.mGuid.fill(7);
    facts.mVideoMemory = videoMemory;
    // The same 3145728-byte desktop as the helper tests: 1024 x 768 at 4 bytes.
    facts.mDesktopBytes = 4 * 1024 * 768;
    return facts;
}

std::vector<uint8_t> Dword(uint32_t v)
{
    // Little-endian, as a DWORD setting holds it: Dword(14) is {14, 0, 0, 0}.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The values a run for the card with 6 and 14 MB would have stored.
void StoreOutcome(d3dtest::MemoryHost& host, const std::string& failure, const std::string& warning,
                  uint8_t guidByte = 7)
{
    host.mValues["Test3D\\Version"] = {SettingsStore::kDWord, Dword(2)};
    host.mValues["Test3D\\MinVidMemory"] = {SettingsStore::kDWord, Dword(6)};
    host.mValues["Test3D\\RecVidMemory"] = {SettingsStore::kDWord, Dword(14)};
    // Another guidByte stores the outcome under another card's GUID.
    host.mValues["Test3D\\DisplayGUID"] = {SettingsStore::kBinary, std::vector<uint8_t>(16, guidByte)};
    // Strings are stored without a terminating NUL; MemoryHost::Text cuts at the first NUL in any
    // case.
    host.mValues["Test3D\\FailureReason"] = {SettingsStore::kString,
                                             std::vector<uint8_t>(failure.begin(), failure.end())};
    host.mValues["Test3D\\Warning"] = {SettingsStore::kString, std::vector<uint8_t>(warning.begin(), warning.end())};
}

struct Tester {
    explicit Tester(d3dtest::MemoryHost& host) : tester(&host)
    {
        tester.mMinVidMemory = 6;
        tester.mRecVidMemory = 14;
    }
    D3DTester tester;
};

TEST(D3DTester, StoredOutcomeIsUsedWithoutRendering)
{
    d3dtest::MemoryHost host;
    StoreOutcome(host, "", "Low video memory.");
    Tester t(host);
    t.tester.Run(Card(), true);
    EXPECT_FALSE(t.tester.mFreshResult);
    EXPECT_EQ(t.tester.mWarning, "Low video memory.");
    // A stored warning with no failure leaves the card supported but not recommended.
    EXPECT_TRUE(t.tester.IsSupported());
    EXPECT_FALSE(t.tester.IsRecommended());
    EXPECT_EQ(host.Text("Test3D\\Warning"), "Low video memory.");
}

void StoreIdentity(d3dtest::MemoryHost& host, const std::string& driverKey, uint64_t videoMemory = 0)
{
    host.mValues["Test3D\\DriverKey"] = {SettingsStore::kString,
                                         std::vector<uint8_t>(driverKey.begin(), driverKey.end())};
    // Eight little-endian bytes, the form in which the tester stores the device's memory; the
    // default 0 stores zero memory.
    std::vector<uint8_t> memory;
    for (int i = 0; i < 8; ++i)
        memory.push_back(uint8_t(videoMemory >> (8 * i)));
    host.mValues["Test3D\\DeviceVideoMemory"] = {SettingsStore::kBinary, memory};
}

TEST(D3DTester, AnUnchangedDriverTakesTheStoredOutcomeWithoutLoadingTheGraphicsLibrary)
{
    d3dtest::MemoryHost host;
    StoreOutcome(host, "", "Unsupported video card: Example");
    // The stored key equals the current fingerprint, so the driver counts as unchanged.
    StoreIdentity(host, Device3D::DriverFingerprint());
    Tester t(host);
    t.tester.Run(Card());
    EXPECT_FALSE(t.tester.mFreshResult);
    EXPECT_EQ(t.tester.mWarning, "Unsupported video card: Example");
    EXPECT_FALSE(Device3D::DriverHeld());
    EXPECT_EQ(d3dtest::GraphicsLibraryInMaps(), "");
}

TEST(D3DTester, TheStoredDeviceMemoryStillDecidesTheMemoryCheck)
{
    // The device once reported 2 MB: the stored figure stands in for it, not the display's 64 MB.
    d3dtest::MemoryHost host;
    StoreOutcome(host, "", "");
    // The stored 2 MB replaces the card's 64 MB and falls below the 6 MB minimum.
    StoreIdentity(host, Device3D::DriverFingerprint(), 2 * kMB);
    Tester t(host);
    t.tester.Run(Card());
    EXPECT_EQ(t.tester.mFailureReason, "Not enough video memory.");
    EXPECT_FALSE(Device3D::DriverHeld());
}

TEST(D3DTester, NotEnoughVideoMemoryFailsBeforeTheStoredOutcome)
{
    d3dtest::MemoryHost host;
    StoreOutcome(host, "", "");
    Tester t(host);
    // 5 * 2^20 - 3145728 leaves 2 MB of card memory; with the 3 MB desktop that sums to 5 MB, one
    // short of the 6 MB minimum.
    D3DCardFacts facts = Card(5 * kMB - 4 * 1024 * 768);
    t.tester.Run(facts, true);
    EXPECT_EQ(t.tester.mFailureReason, "Not enough video memory.");
    // The stored outcome already existed, so even this failure does not count as a fresh result.
    EXPECT_FALSE(t.tester.mFreshResult) << "a failure reason was stored before";
    EXPECT_EQ(host.Text("Test3D\\FailureReason"), "Not enough video memory.");

    d3dtest::MemoryHost empty;
    Tester first(empty);
    first.tester.Run(facts, true);
    // With no stored outcome the same memory failure is a fresh result.
    EXPECT_TRUE(first.tester.mFreshResult);
}

TEST(D3DTester, VideoMemoryBeyondFourGigabytesIsCountedInFull)
{
    d3dtest::MemoryHost host;
    StoreOutcome(host, "", "");
    Tester t(host);
    // Summed in 32 bits, 4 GB and the desktop would come to 3 MB.
    t.tester.Run(Card(uint64_t(4) << 30), true);
    EXPECT_EQ(t.tester.mFailureReason, "");
    EXPECT_EQ(t.tester.mWarning, "");
}

TEST(D3DTester, PlaybackTakesTheRecordedFindingsAndStoresNothing)
{
    // A demo played back gives what the recording kept, in the order it was kept.
    struct ReplayingHost : d3dtest::MemoryHost {
        // Returns the recorded texts in the order they are asked for: first the failure reason
        // (empty), then the warning.
        std::string SyncTextWithDemo(const std::string&) override { return texts.at(next++); }
        bool SyncFlagWithDemo(bool) override { return true; }
        std::vector<std::string> texts{"", "Low video memory."};
        size_t next = 0;
    } host;
    host.mPlayingDemo = true;
    Tester t(host);
    // A 1 MB card would fail the memory check on its own; playback takes the recorded empty
    // failure instead.
    t.tester.Run(Card(uint64_t(1) * kMB), true);
    EXPECT_EQ(host.mWrites, 0);
    EXPECT_EQ(t.tester.mFailureReason, "");
    EXPECT_EQ(t.tester.mWarning, "Low video memory.");
    EXPECT_TRUE(t.tester.mFreshResult);
}

TEST(D3DTester, CardListsAndDriverYear)
{
    testsupport::TempDir dir;
    struct Case {
        const char* description;
        int year;
        const char* rejected; // contents of the rejected list, null for no file
        const char* accepted;
        bool expected;
    };
    // vhwb.dat is the rejected list and vhw.dat the accepted one; the cases show that names match
    // without regard to case or surrounding spaces and as part of the description, that a
    // rejection beats an acceptance, that an accepted list without the card rejects it, and that
    // an accepted card is not held to the driver year.
    const Case cases[] = {
        {"ATI Rage 128", 2001, nullptr, nullptr, true},
        {"S3 Savage4", 2001, nullptr, nullptr, false},
        {"S3 Savage4", 2002, nullptr, nullptr, true},
        {"NVIDIA RIVA TNT2", 1999, nullptr, nullptr, true},
        // A driver year nobody can read is a current driver, not one from year 0.
        {"S3 Savage4", 0, nullptr, nullptr, true},
        {"S3 Savage4", 2005, "  savage \n", "S3 Savage4\n", false},
        {"S3 Savage4", 2005, nullptr, "\n\nradeon\n", false},
        {"ATI Radeon 9000", 1999, nullptr, "\n  RADEON  \n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.description) + " " + std::to_string(c.year));
        // Both lists are removed first so that no case sees the files of the case before it.
        std::remove((dir.Path() + "/vhwb.dat").c_str());
        std::remove((dir.Path() + "/vhw.dat").c_str());
        if (c.rejected)
            std::ofstream(dir.Path() + "/vhwb.dat") << c.rejected;
        if (c.accepted)
            std::ofstream(dir.Path() + "/vhw.dat") << c.accepted;
        // CheckCard is called on a tester without a host.
        D3DTester tester(nullptr);
        tester.mCardListFolder = dir.Path();
        tester.mDriverYear = c.year;
        EXPECT_EQ(tester.CheckCard(c.description), c.expected);
    }
}

TEST(D3DTestImage, ComparesBlocksAndStripes)
{
    D3DTestImage image;
    image.Resize(100, 100);
    // 0xFF7F007F is opaque 0x7F007F; Compare takes the colour without alpha and works in 10 x 10
    // blocks.
    std::fill(image.mBits.begin(), image.mBits.end(), 0xFF7F007F);
    int off = -1;
    EXPECT_TRUE(image.Compare(0x7F007F, off, 10, 10));
    EXPECT_EQ(off, 0);
    // One channel off by one fails the exact comparison, and off stays 0.
    image.mBits[5] = 0xFF80007F; // near enough, but not the same
    EXPECT_FALSE(image.Compare(0x7F007F, off, 10, 10));
    EXPECT_EQ(off, 0);
    // On a 100-pixel-wide image, index 101 is pixel (1, 1); after it is changed, off comes back 1.
    image.mBits[101] = 0xFF000000;
    image.Compare(0x7F007F, off, 10, 10);
    EXPECT_EQ(off, 1);

    image.FillStripes();
    EXPECT_EQ(image.CountStripeErrors(62, 62, 0, 0), 0);
    // Starting the stripes one pixel off makes every one of the 62 * 62 = 3844 pixels an error.
    EXPECT_EQ(image.CountStripeErrors(62, 62, 1, 0), 62 * 62) << "the stripes are counted from the block's edge";
}

class D3DTesterRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        // The render tests need a real context; they are skipped where none can be made.
        if (!d3dtest::GLContextAvailable(why))
            GTEST_SKIP() << "no OpenGL context on this machine: " << why;
    }
};

TEST_F(D3DTesterRenderTest, TheSoftwareDriverPassesAllScenesAndTheOutcomeIsStored)
{
    d3dtest::MemoryHost host;
    Tester t(host);
    t.tester.Run(Card());
    EXPECT_EQ(t.tester.mFailureReason, "");
    EXPECT_EQ(t.tester.mWarning, "");
    EXPECT_TRUE(t.tester.mFreshResult);
    EXPECT_EQ(host.Text("Test3D\\FailureReason"), "");
    // A fresh run stores the card's GUID with its outcome.
    EXPECT_EQ(host.mValues.count("Test3D\\DisplayGUID"), 1u);

    // The same card and requirements next time: taken from the store.
    Tester again(host);
    again.tester.Run(Card());
    EXPECT_FALSE(again.tester.mFreshResult);

    // Another requirement renders again.
    Tester other(host);
    // A recommended requirement of 32 instead of the stored 14 no longer matches, so the scenes
    // run again.
    other.tester.mRecVidMemory = 32;
    other.tester.Run(Card());
    EXPECT_TRUE(other.tester.mFreshResult);
}

TEST_F(D3DTesterRenderTest, OnlyAChangedDriverLoadsTheLibraryAgainAndItsIdentityIsKept)
{
#ifdef TAMBERLO_ASAN
    // Unloading the GL driver unmaps the code that holds its allocations, which the leak checker then
    // reports as lost; the plain build runs this test.
    GTEST_SKIP() << "the GL driver cannot be unloaded under the leak checker";
#endif
    d3dtest::MemoryHost host;
    Tester first(host);
    first.tester.Run(Card());
    ASSERT_TRUE(first.tester.mFreshResult);
    EXPECT_EQ(host.Text("Test3D\\DriverKey"), Device3D::DriverFingerprint());
    // Releasing the driver here means the DriverHeld checks below see only what the later runs
    // load.
    Device3D::ReleaseDriver();

    Tester same(host);
    same.tester.Run(Card());
    EXPECT_FALSE(same.tester.mFreshResult);
    EXPECT_FALSE(Device3D::DriverHeld()) << "the unchanged driver needs no device";

    // Another driver: the card is asked again; the same card keeps the stored outcome and the new
    // driver's key is kept for the next start.
    StoreIdentity(host, "another driver");
    Tester changed(host);
    changed.tester.Run(Card());
    EXPECT_FALSE(changed.tester.mFreshResult);
    EXPECT_TRUE(Device3D::DriverHeld());
    EXPECT_EQ(host.Text("Test3D\\DriverKey"), Device3D::DriverFingerprint());
    Device3D::ReleaseDriver();
}

TEST_F(D3DTesterRenderTest, SixteenBitTexturesStillPassWithAWarning)
{
    d3dtest::MemoryHost host;
    Tester t(host);
    t.tester.mForce16BitTextures = true;
    t.tester.Run(Card());
    EXPECT_EQ(t.tester.mFailureReason, "");
    // Forcing 16-bit textures gives a warning but no failure.
    EXPECT_EQ(t.tester.mWarning, "A8R8G8B8 texture format not supported.");
}

} // namespace
