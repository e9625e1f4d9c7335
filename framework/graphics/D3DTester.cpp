// The graphics card's acceptance test.
#include "graphics/D3DTester.h"

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/StringUtils.h"
#include "graphics/D3DCardProbe.h"
#include "graphics/DirectXErrors.h"
#include "graphics/GraphicsHost.h"
#include "platform/Process.h"
#include "platform/files/SettingsStore.h"

namespace Olvarn
{

namespace
{

// Limit on the squared RGB distance that Distance returns. A channel off by 27 gives 729 and still
// matches, while one off by 28 gives 784 and counts as wrong; 16 off in all three channels gives
// exactly 768 and passes, because the tests use "greater than".
constexpr int kTolerance = 768;
// ReadCache compares this with the stored "Version". Any other stored value makes the whole cache
// count as absent, so the scenes are rendered again.
constexpr uint32_t kCacheVersion = 2;
// ReadCache rejects the whole cache when a stored text is longer than this.
constexpr size_t kMaxCachedText = 4096;
constexpr size_t kMaxListLine = 3999;

// Squared distance over red, green and blue only; the alpha byte never counts.
int Distance(uint32_t a, uint32_t b)
{
    const int dr = int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF);
    const int dg = int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

std::vector<uint8_t> Dword(uint32_t v)
{
    // Little-endian byte order: 0x12345678 becomes 78 56 34 12. ReadCache's dword reader puts the
    // bytes back together in this order.
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A string value is stored with its terminating zero.
std::vector<uint8_t> Text(const std::string& s)
{
    std::vector<uint8_t> v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

} // namespace

// --- The read-back image ---------------------------------------------------------------------------

void D3DTestImage::Resize(int width, int height)
{
    // A zero or negative size gives an empty image. Otherwise every pixel starts at 0.
    mBits.clear();
    mWidth = width > 0 ? width : 0;
    mHeight = height > 0 ? height : 0;
    if (width > 0 && height > 0)
        mBits.assign(size_t(width) * size_t(height), 0);
}

void D3DTestImage::FillStripes()
{
    for (int y = 0; y < mHeight; ++y)
        for (int x = 0; x < mWidth; ++x)
            mBits[size_t(y) * size_t(mWidth) + size_t(x)] = (x & 1) ? 0xFFFFFFFF : 0xFF000000;
}

// The block is clipped to the image first. An empty block returns true with a count of 0, before
// mBits[0] is read.
bool D3DTestImage::Compare(uint32_t color, int& count, int width, int height) const
{
    count = 0;
    width = std::min(width, mWidth);
    height = std::min(height, mHeight);
    if (width <= 0 || height <= 0)
        return true;
    const uint32_t first = mBits[0];
    bool uniform = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = mBits[size_t(y) * size_t(mWidth) + size_t(x)];
            if (Distance(p, color) > kTolerance)
                ++count;
            if (p != first)
                uniform = false;
        }
    return uniform;
}

// Columns are counted from the block's own left edge. For a block at x = 1, image column 1 is
// therefore expected black. Rows and columns past the image are not counted.
int D3DTestImage::CountStripeErrors(int width, int height, int x, int y) const
{
    int errors = 0;
    for (int j = 0; j < height && y + j < mHeight; ++j)
        for (int i = 0; i < width && x + i < mWidth; ++i) {
            const uint32_t expected = (i & 1) ? 0xFFFFFF : 0;
            if (Distance(mBits[size_t(y + j) * size_t(mWidth) + size_t(x + i)], expected) > kTolerance)
                ++errors;
        }
    return errors;
}

// --- The test --------------------------------------------------------------------------------------

D3DTester::D3DTester(GraphicsHost* host) : mHost(host) {}

D3DTester::~D3DTester()
{
    Release();
}

void D3DTester::Release()
{
    // Clearing mProbeOpened also stops WriteIdentity until a probe opens again.
    mProbe.reset();
    mProbeOpened = false;
}

bool D3DTester::OpenProbe(D3DCardIdentity& card, std::string& error)
{
    // An existing probe is replaced. The error text is filled by the probe; callers here discard
    // it.
    if (mHelperCommand.empty())
        mProbe = D3DCardProbe::MakeLocal();
    else
        mProbe = D3DCardProbe::MakeHelper(mHelperCommand);
    mProbeOpened = mProbe->Open(card, error);
    return mProbeOpened;
}

const char* D3DTester::Verdict(const D3DTester* tester)
{
    // A null tester counts as unsupported.
    if (!tester || !tester->mFailureReason.empty())
        return "Unsupported";
    return tester->mWarning.empty() ? "Recommended" : "Supported";
}

void D3DTester::DXError(DisplayResult result, const std::string& step)
{
    // Successful results return without throwing. The message reads "DXError - step: name".
    if (DisplayFailed(result))
        throw TestException("DXError - " + step + ": " + GetDirectXErrorName(result));
}

void D3DTester::Run(const D3DCardFacts& facts, bool identityFromFacts)
{
    // While a demo plays, nothing is tested or written; the findings come only from the demo sync
    // below. Without a host the test runs.
    if (!(mHost && mHost->IsPlayingDemo())) {
        // Only Setup sets this to true, once it passes the cache check; the branch below sets it
        // for every other false return. A cache hit also lands there and rewrites the values just
        // read.
        mWriteResults = false;
        if (Setup(facts, identityFromFacts))
            RunRenderTests();
        else if (!mWriteResults) {
            // The test stopped before the cache was looked at: fresh when nothing was stored before.
            std::vector<uint8_t> data;
            uint32_t type = 0;
            // The result is fresh only when no failure reason was stored before.
            mFreshResult = !(mHost && mHost->ReadSetting("Test3D\\FailureReason", type, data));
            mWriteResults = true;
        }
        // A test cut short by a termination request found nothing about the card: it is not stored,
        // so the next start tests again instead of holding the card unfit.
        if (!Process::TerminationPending()) {
            // The outcome and the identity are one settings write.
            if (mHost)
                mHost->BeginSettingsBatch();
            // The identity is written whatever the cache decision was. WriteIdentity itself
            // requires an opened probe.
            if (mWriteResults)
                WriteCache();
            WriteIdentity();
            if (mHost)
                mHost->EndSettingsBatch();
        }
        // This comes after the writes because WriteIdentity reads mProbeOpened, which Release
        // clears.
        Release();
    }
    // The findings are outside values: a recorded demo replays them.
    if (mHost) {
        // These run whether or not the test ran above.
        mFailureReason = mHost->SyncTextWithDemo(mFailureReason);
        mWarning = mHost->SyncTextWithDemo(mWarning);
        mFreshResult = mHost->SyncFlagWithDemo(mFreshResult);
    }
}

bool D3DTester::Setup(const D3DCardFacts& facts, bool identityFromFacts)
{
    try {
        // Drops a probe left from an earlier Run, so each run opens its own.
        Release();
        mDriverYear = 0;
        D3DCardFacts card = facts;
        mDeviceVideoMemory = 0;
        // An empty driver key turns off both TakeStoredIdentity and WriteIdentity.
        mDriverKey = identityFromFacts ? std::string() : Device3D::DriverFingerprint();
        // A stored identity for an unchanged driver saves opening the device. Only without one is
        // a probe opened here.
        if (!identityFromFacts && !TakeStoredIdentity(card)) {
            std::string why;
            D3DCardIdentity seen;
            if (!OpenProbe(seen, why))
                throw TestException("DXError - DirectDrawCreateEx: " + GetDirectXErrorName(Device3DError::InitFailed));
            card.mDescription = seen.mVendor + " " + seen.mRenderer;
            // The GUID is built from the hash: byte i takes hash byte i mod sizeof(size_t), XORed
            // with the low 8 bits of i*37. With an 8-byte size_t, byte 8 reuses hash byte 0 XOR
            // 40, since 296 is truncated to 40.
            const size_t hash = std::hash<std::string>()(card.mDescription + "/" + seen.mVersion);
            for (size_t i = 0; i < card.mGuid.size(); ++i)
                card.mGuid[i] = uint8_t(hash >> ((i % sizeof(size_t)) * 8)) ^ uint8_t(i * 37);
            // The device's figure replaces the facts' figure only when the device gave one.
            mDeviceVideoMemory = seen.mVideoMemory;
            if (mDeviceVideoMemory != 0)
                card.mVideoMemory = mDeviceVideoMemory;
        }
        // This GUID is the key that ReadCache checks the cached findings against.
        mDisplayGuid = card.mGuid;

        // Without a memory figure, both memory checks are skipped and only this warning remains.
        if (!card.mVideoMemoryError.empty()) {
            mWarning = "GetAvailableVidMem failed: " + card.mVideoMemoryError;
        } else {
            // Summed in 64 bits: cards with 4 GB and more would otherwise wrap to next to nothing.
            const uint64_t mb = (card.mVideoMemory + card.mDesktopBytes) >> 20;
            // Returns before the cache is read with mWriteResults still false. Run then decides
            // freshness from the stored failure reason.
            if (mb < mMinVidMemory) {
                mFailureReason = "Not enough video memory.";
                return false;
            }
            if (mb < mRecVidMemory)
                mWarning = "Low video memory.";
        }

        mFreshResult = true;
        // A matching cache supplies the findings, and no scene is rendered.
        if (ReadCache()) {
            mFreshResult = false;
            return false;
        }
        // From here on, every outcome, including a caught exception, is written to the cache.
        mWriteResults = true;

        // CheckCard reads mDriverYear, so it is set first.
        mDriverYear = card.mDriverYear;
        if (!CheckCard(card.mDescription))
            mWarning = "Unsupported video card: " + card.mDescription;

        // Reached without an open probe when a stored identity was taken. A failure throws through
        // DXError and is caught below.
        if (!mProbeOpened) {
            std::string why;
            D3DCardIdentity seen;
            if (!OpenProbe(seen, why))
                DXError(Device3DError::InitFailed, "CreateDevice");
        }
        // Replaces any earlier warning such as "Low video memory.".
        if (mForce16BitTextures)
            mWarning = "A8R8G8B8 texture format not supported.";
        return true;
    } catch (const TestException& e) {
        // Every TestException ends the test as a failure. Whether it is cached depends on whether
        // mWriteResults was already set.
        mFailureReason = e.mMessage;
        return false;
    }
}

bool D3DTester::TakeStoredIdentity(D3DCardFacts& card)
{
    // Needs a driver key equal to the stored string. It also needs a GUID of the card's length and
    // an 8-byte binary memory value; any mismatch keeps the facts untouched.
    if (!mHost || !mUseRegistry || mDriverKey.empty())
        return false;
    std::vector<uint8_t> key, guid, memory;
    uint32_t type = 0;
    if (!mHost->ReadSetting("Test3D\\DriverKey", type, key) || type != SettingsStore::kString ||
        std::string(key.begin(), key.end()) != mDriverKey)
        return false;
    if (!mHost->ReadSetting("Test3D\\DisplayGUID", type, guid) || guid.size() != card.mGuid.size() ||
        !mHost->ReadSetting("Test3D\\DeviceVideoMemory", type, memory) || type != SettingsStore::kBinary ||
        memory.size() != 8)
        return false;
    std::copy(guid.begin(), guid.end(), card.mGuid.begin());
    mDeviceVideoMemory = 0;
    // Little-endian: bytes 00 00 00 80 00 00 00 00 give 0x80000000, which is 2 GB.
    for (int i = 7; i >= 0; --i)
        mDeviceVideoMemory = mDeviceVideoMemory << 8 | memory[size_t(i)];
    if (mDeviceVideoMemory != 0)
        card.mVideoMemory = mDeviceVideoMemory;
    return true;
}

bool D3DTester::ReadCache()
{
    // Every check must pass. A changed minimum or recommended memory, or another GUID, discards
    // the cache and forces a new test.
    if (!mHost || !mUseRegistry)
        return false;
    std::vector<uint8_t> data;
    uint32_t type = 0;
    // Both readers share type and data, so each call overwrites the previous value.
    auto dword = [&](const char* name, uint32_t& out) {
        if (!mHost->ReadSetting(std::string("Test3D\\") + name, type, data) || type != SettingsStore::kDWord ||
            data.size() != 4)
            return false;
        out = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        return true;
    };
    auto text = [&](const char* name, std::string& out) {
        // Text values are not type-checked. They are cut at the first zero, so stored bytes
        // "abc\0" give "abc".
        if (!mHost->ReadSetting(std::string("Test3D\\") + name, type, data) || data.size() > kMaxCachedText)
            return false;
        out.assign(data.begin(), data.end());
        const size_t zero = out.find('\0');
        if (zero != std::string::npos)
            out.resize(zero);
        return true;
    };
    uint32_t version = 0, minMem = 0, recMem = 0;
    if (!dword("Version", version) || version != kCacheVersion || !dword("MinVidMemory", minMem) ||
        minMem != mMinVidMemory || !dword("RecVidMemory", recMem) || recMem != mRecVidMemory)
        return false;
    if (!mHost->ReadSetting("Test3D\\DisplayGUID", type, data) || data.size() != mDisplayGuid.size() ||
        !std::equal(data.begin(), data.end(), mDisplayGuid.begin()))
        return false;
    std::string failure, warning;
    // Both texts are read before either is assigned, so a partly readable cache leaves the
    // findings untouched.
    if (!text("FailureReason", failure) || !text("Warning", warning))
        return false;
    mFailureReason = failure;
    mWarning = warning;
    return true;
}

void D3DTester::WriteCache()
{
    if (!mHost || !mUseRegistry)
        return;
    // Writes every value ReadCache checks. TakeStoredIdentity also reads DisplayGUID.
    mHost->WriteSetting("Test3D\\Version", SettingsStore::kDWord, Dword(kCacheVersion));
    mHost->WriteSetting("Test3D\\MinVidMemory", SettingsStore::kDWord, Dword(mMinVidMemory));
    mHost->WriteSetting("Test3D\\RecVidMemory", SettingsStore::kDWord, Dword(mRecVidMemory));
    mHost->WriteSetting("Test3D\\DisplayGUID", SettingsStore::kBinary,
                        std::vector<uint8_t>(mDisplayGuid.begin(), mDisplayGuid.end()));
    mHost->WriteSetting("Test3D\\FailureReason", SettingsStore::kString, Text(mFailureReason));
    mHost->WriteSetting("Test3D\\Warning", SettingsStore::kString, Text(mWarning));
}

void D3DTester::WriteIdentity()
{
    // Only an identity a device of this driver saw may stand in for the device next time.
    if (!mHost || !mUseRegistry || mDriverKey.empty() || !mProbeOpened)
        return;
    std::vector<uint8_t> memory;
    // Little-endian, the reverse of TakeStoredIdentity's reassembly.
    for (int i = 0; i < 8; ++i)
        memory.push_back(uint8_t(mDeviceVideoMemory >> (8 * i)));
    // TakeStoredIdentity compares the raw bytes with the key, so the key is stored without the
    // zero that Text would add.
    mHost->WriteSetting("Test3D\\DriverKey", SettingsStore::kString,
                        std::vector<uint8_t>(mDriverKey.begin(), mDriverKey.end()));
    mHost->WriteSetting("Test3D\\DeviceVideoMemory", SettingsStore::kBinary, memory);
}

bool D3DTester::ListMatches(const std::string& file, const std::string& description, bool& opened) const
{
    // An empty folder reads the file from the current directory.
    const std::string path = mCardListFolder.empty() ? file : mCardListFolder + "/" + file;
    std::ifstream in(path, std::ios::binary);
    opened = bool(in);
    std::string line;
    // A file that did not open yields no lines and so no match.
    while (in && std::getline(in, line)) {
        // An over-long line is cut to kMaxListLine characters before it is trimmed.
        if (line.size() > kMaxListLine)
            line.resize(kMaxListLine);
        line = TrimWhitespace(line);
        // Blank lines are skipped. A line matches when it occurs anywhere in the description,
        // ignoring case: a line "GeForce" matches "NVIDIA GeForce 2".
        if (!line.empty() && FindIgnoreCase(description, line) >= 0)
            return true;
    }
    return false;
}

bool D3DTester::CheckCard(const std::string& description) const
{
    bool opened = false;
    // A match in the first list rejects the card, whatever the second list says.
    if (ListMatches("vhwb.dat", description, opened))
        return false;
    // This call overwrites opened, so only the second file's presence decides whether the lists
    // rule.
    const bool accepted = ListMatches("vhw.dat", description, opened);
    if (opened)
        return accepted;
    // A driver whose date cannot be known is taken as a current one.
    if (mDriverYear != 0 && mDriverYear < 2002 && FindIgnoreCase(description, "nvidia") < 0 &&
        FindIgnoreCase(description, "radeon") < 0)
        return FindIgnoreCase(description, "ati ") >= 0;
    return true;
}

// --- Rendering -------------------------------------------------------------------------------------

void D3DTester::RunRenderTests()
{
    std::string failure, warning;
    // Setup returned true only with an opened probe, so mProbe is set here.
    mProbe->RenderScenes(mForce16BitTextures, failure, warning);
    // A scene's warning stays beside a later scene's failure, as each scene leaves its finding.
    if (!warning.empty())
        mWarning = warning;
    // A scene failure replaces any earlier failure reason; a scene warning replaces the memory or
    // card warning.
    if (!failure.empty())
        mFailureReason = failure;
}

} // namespace Olvarn
