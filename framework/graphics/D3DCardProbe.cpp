// The card's device and the acceptance test's scenes, here or in a helper process. The helper speaks
// in lines of "key value": on its start it opens a device and answers "error TEXT" or the card's
// "vendor", "renderer", "version" and "memory" lines and "ready"; asked "render 0|1" (16-bit
// textures) it answers "failure TEXT", "warning TEXT" and "done". Its answers are checked like any
// outside input: bounded lines, known keys, a number that is a number.
#include "graphics/D3DCardProbe.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "graphics/D3DInterface.h"
#include "graphics/D3DTester.h"
#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "platform/display/Device3D.h"
#include "platform/files/Paths.h"

namespace Olvarn
{

namespace
{

// RunHelperIfAsked turns the process into the helper only when this is its sole argument.
constexpr const char* kHelperSwitch = "--olvarn-card-test";
// The target is read back at 100 by 100. The image is drawn in 64 by 64 texture tiles, and Compare
// works in blocks of 10.
constexpr int kTargetSize = 100;
constexpr int kTextureSize = 64;
constexpr int kBlock = 10;
// Bounds on one helper answer line and on the lines of one exchange. Answer cuts values to half
// the line size so that key and value fit.
constexpr size_t kMaxAnswerBytes = 4096;
constexpr int kMaxAnswerLines = 8;
// A device on a slow software driver takes its time; a helper that hangs may not hold the game longer.
constexpr int kAnswerWaitMs = 15000;

// The helper command, set by RunHelperIfAsked to this program's path and the switch. It stays
// empty when the path is not known.
std::vector<std::string> gHelperCommand;

// One scene: blend factors, and two fills each drawn with its own diffuse colour. The result must
// match the expected colour; a failure or a warning message is set otherwise.
struct RenderTest {
    BlendFactor3D mSource;
    BlendFactor3D mDest;
    uint32_t mFirst, mFirstDiffuse;
    uint32_t mSecond, mSecondDiffuse; // 0 with the stripes: one draw only
    bool mStripes;
    uint32_t mExpected;
    const char* mFailure;
    const char* mWarning;
};

// Example, additive row: opaque 0x404040 drawn twice with One/One sums to 0x808080, the expected
// colour. The stripes row has no failure message, because its check can only warn.
const RenderTest kRenderTests[] = {
    {BlendFactor3D::SrcAlpha, BlendFactor3D::InvSrcAlpha, 0xFF0000FF, 0xFFFFFFFF, 0x80FF0000, 0xFFFFFFFF, false,
     0x7F007F, "Alpha blend Not Supported", "Alpha blend test not uniform."},
    {BlendFactor3D::One, BlendFactor3D::One, 0xFF404040, 0xFFFFFFFF, 0xFF404040, 0xFFFFFFFF, false, 0x808080,
     "Additive blend not supported.", "Additive blend test not uniform."},
    {BlendFactor3D::SrcAlpha, BlendFactor3D::One, 0xFF404040, 0xFFFFFFFF, 0x80808080, 0xFFFFFFFF, false, 0x808080,
     "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."},
    {BlendFactor3D::SrcAlpha, BlendFactor3D::InvSrcAlpha, 0xFF0000FF, 0xFFFFFFFF, 0xFFFF0000, 0x80FFFFFF, false,
     0x7F007F, "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."},
    {BlendFactor3D::SrcAlpha, BlendFactor3D::InvSrcAlpha, 0, 0xFFFFFFFF, 0, 0, true, 0, nullptr,
     "Clip problem detected."},
};

// The device in this process.
class LocalProbe : public D3DCardProbe
{
public:
    // The textures are given back only while the device exists. The members are destroyed after
    // this body, so mDevice is still alive here.
    ~LocalProbe() override
    {
        if (mDevice) {
            mDevice->DestroyTexture(mTexture1);
            mDevice->DestroyTexture(mTexture2);
        }
    }

    // The device renders to a 100 by 100 target; the card's identity is copied out for the caller.
    bool Open(D3DCardIdentity& card, std::string& error) override
    {
        mDevice = Device3D::Create(kTargetSize, kTargetSize, error);
        if (!mDevice)
            return false;
        const CardInfo3D& info = mDevice->GetCardInfo();
        card.mVendor = info.mVendor;
        card.mRenderer = info.mRenderer;
        card.mVersion = info.mVersion;
        card.mVideoMemory = mDevice->GetVideoMemoryTotal();
        return true;
    }

    // Setup errors end the test as a failure before any scene is drawn.
    void RenderScenes(bool textures16, std::string& failure, std::string& warning) override
    {
        mTextures16 = textures16;
        try {
            if (!mDevice)
                D3DTester::DXError(Device3DError::InitFailed, "CreateDevice");
            mReadBack.Resize(kTargetSize, kTargetSize);
            D3DTester::DXError(mDevice->CreateTexture(kTextureSize, kTextureSize, mTexture1),
                               "CreateSurface (TextureSurface1)");
            D3DTester::DXError(mDevice->CreateTexture(kTextureSize, kTextureSize, mTexture2),
                               "CreateSurface (TextureSurfacd2)");
        } catch (const D3DTester::TestException& e) {
            failure = e.mMessage;
            return;
        }
        D3DTestImage image;
        image.Resize(kTextureSize, kTextureSize);
        // Scenes run in table order and the first failure stops them. Each warning overwrites the
        // last, so only the latest one is kept.
        for (const RenderTest& t : kRenderTests)
            if (!RenderScene(t, image, failure, warning))
                return;
    }

private:
    // False when the scene found a failure, which ends the test.
    bool RenderScene(const RenderTest& t, D3DTestImage& image, std::string& failure, std::string& warning)
    {
        // Clearing to opaque black gives each scene the same background. Point filtering keeps
        // texels from mixing with their neighbours.
        try {
            D3DTester::DXError(mDevice->Clear(0xFF000000), "Clear");
            mDevice->SetBlend(t.mSource, t.mDest);
            mDevice->SetLinearFilter(false);
            if (t.mStripes) {
                image.FillStripes();
                // The stripes are drawn 2 pixels up and left of the target's corner, so part of
                // the quad lies outside it.
                DrawTestImage(image, -2, -2, t.mFirstDiffuse);
            } else {
                std::fill(image.mBits.begin(), image.mBits.end(), t.mFirst);
                DrawTestImage(image, 0, 0, t.mFirstDiffuse);
                std::fill(image.mBits.begin(), image.mBits.end(), t.mSecond);
                DrawTestImage(image, 0, 0, t.mSecondDiffuse);
            }
            ReadBack();
        } catch (const D3DTester::TestException& e) {
            failure = e.mMessage;
            return false;
        }
        if (t.mStripes) {
            if (mReadBack.CountStripeErrors(kTextureSize - 2, kTextureSize - 2, 0, 0) > 0)
                warning = t.mWarning;
            return true;
        }
        // A positive count from Compare fails the scene; a false return is only a warning.
        int off = 0;
        const bool uniform = mReadBack.Compare(t.mExpected, off, kBlock, kBlock);
        if (off > 0) {
            failure = t.mFailure;
            return false;
        }
        if (!uniform)
            warning = t.mWarning;
        return true;
    }

    // The image is cut into 64-square tiles. Each tile is uploaded to mTexture1 and drawn as its
    // own quad before the next upload. Partial tiles are padded with zeros and their texture
    // coordinates scaled: a 100-wide image gives tiles of 64 (u 1) and 36 (u 0.5625).
    void DrawTestImage(const D3DTestImage& image, int x0, int y0, uint32_t diffuse)
    {
        std::vector<uint32_t> texels(size_t(kTextureSize) * kTextureSize);
        for (int by = 0; by < image.mHeight; by += kTextureSize)
            for (int bx = 0; bx < image.mWidth; bx += kTextureSize) {
                const int w = std::min(kTextureSize, image.mWidth - bx);
                const int h = std::min(kTextureSize, image.mHeight - by);
                std::fill(texels.begin(), texels.end(), 0u);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint32_t c = image.mBits[size_t(by + y) * size_t(image.mWidth) + size_t(bx + x)];
                        // In 16-bit mode the colours are cut to A4R4G4B4, so the scene shows what
                        // such a texture would hold.
                        texels[size_t(y) * kTextureSize + size_t(x)] =
                            mTextures16 ? QuantizeTexel(c, TEXKIND_A4R4G4B4) : c;
                    }
                D3DTester::DXError(mDevice->UploadTexture(mTexture1, texels.data(), kTextureSize), "Lock Texture");
                const float X = float(bx + x0), Y = float(by + y0);
                const float u = float(w) / kTextureSize, v = float(h) / kTextureSize;
                // The half-pixel shift lines texel centres up with pixel centres in Direct3D's
                // rasterisation, so each texel lands on one pixel.
                const Vertex3D quad[4] = {{X - 0.5f, Y - 0.5f, diffuse, 0, 0},
                                          {X - 0.5f, Y + float(h) - 0.5f, diffuse, 0, v},
                                          {X + float(w) - 0.5f, Y - 0.5f, diffuse, u, 0},
                                          {X + float(w) - 0.5f, Y + float(h) - 0.5f, diffuse, u, v}};
                D3DTester::DXError(mDevice->DrawTriangleStrip(mTexture1, quad, 4), "DrawPrimitive");
            }
    }

    // Alpha is forced to opaque so that the comparisons look only at colour.
    void ReadBack()
    {
        D3DTester::DXError(mDevice->ReadTarget(0, 0, kTargetSize, kTargetSize, mReadBack.mBits.data(), kTargetSize),
                           "CopyPrimary Lock");
        for (uint32_t& p : mReadBack.mBits)
            p |= 0xFF000000;
    }

    std::unique_ptr<Device3D> mDevice;
    Texture3D* mTexture1 = nullptr;
    Texture3D* mTexture2 = nullptr;
    bool mTextures16 = false;
    D3DTestImage mReadBack;
};

// One answer line split at its first blank.
bool SplitAnswer(const std::string& line, std::string& key, std::string& value)
{
    // A line with no blank gets an empty value, as "ready" and "done" do. A line with an empty key
    // is refused.
    const size_t blank = line.find(' ');
    key = line.substr(0, blank);
    value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    return !key.empty();
}

// Digits only and at most 19 of them, so std::stoull cannot overflow or throw. Signs and blanks
// are refused.
bool ParseMemory(const std::string& text, uint64_t& bytes)
{
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    bytes = std::stoull(text);
    return true;
}

// The device in a helper process, spoken to over its standard input and output.
class HelperProbe : public D3DCardProbe
{
public:
    explicit HelperProbe(std::vector<std::string> command) : mCommand(std::move(command)) {}

    // At most 8 lines are read, each within 15 seconds and 4096 bytes. The identity goes to the
    // caller only on "ready". An unknown key, a bad memory value, a read error or "error" ends the
    // helper.
    bool Open(D3DCardIdentity& card, std::string& error) override
    {
        mChild = ChildProcess::Start(mCommand, error);
        if (!mChild)
            return false;
        D3DCardIdentity answered;
        std::string line, key, value;
        for (int i = 0; i < kMaxAnswerLines; ++i) {
            if (!mChild->ReadLine(line, kAnswerWaitMs, kMaxAnswerBytes, error) || !SplitAnswer(line, key, value))
                break;
            if (key == "ready") {
                card = answered;
                return true;
            }
            if (key == "error") {
                error = value;
                mChild.reset();
                return false;
            }
            if (key == "vendor")
                answered.mVendor = value;
            else if (key == "renderer")
                answered.mRenderer = value;
            else if (key == "version")
                answered.mVersion = value;
            else if (key != "memory" || !ParseMemory(value, answered.mVideoMemory))
                break;
        }
        // An error from ReadLine is kept; otherwise the answer was a line that did not belong.
        if (error.empty())
            error = "the helper answered out of turn";
        mChild.reset();
        return false;
    }

    // One request goes out, and failure and warning lines are gathered until "done". A write
    // failure, a read failure or an unknown key falls through to the failure below.
    void RenderScenes(bool textures16, std::string& failure, std::string& warning) override
    {
        std::string error, line, key, value;
        if (mChild && mChild->WriteLine(textures16 ? "render 1" : "render 0")) {
            std::string answeredFailure, answeredWarning;
            for (int i = 0; i < kMaxAnswerLines; ++i) {
                if (!mChild->ReadLine(line, kAnswerWaitMs, kMaxAnswerBytes, error) || !SplitAnswer(line, key, value))
                    break;
                if (key == "done") {
                    failure = answeredFailure;
                    warning = answeredWarning;
                    return;
                }
                if (key == "failure")
                    answeredFailure = value;
                else if (key == "warning")
                    answeredWarning = value;
                else
                    break;
            }
        }
        // A helper that dies drawing the scenes speaks for the driver: the card is not fit to draw with.
        failure = "The scenes could not be drawn: " + (error.empty() ? std::string("no answer") : error);
    }

private:
    std::vector<std::string> mCommand;
    std::unique_ptr<ChildProcess> mChild;
};

// Line breaks become blanks so a value stays on one line, and the value is cut to fit the reader's
// bound.
void Answer(const char* key, std::string value)
{
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    if (value.size() > kMaxAnswerBytes / 2)
        value.resize(kMaxAnswerBytes / 2);
    std::printf("%s %s\n", key, value.c_str());
    std::fflush(stdout);
}

// The lines follow the order HelperProbe::Open reads them, then one render request is served. The
// exit code is 0 on every path.
int ServeAsHelper()
{
    LocalProbe probe;
    D3DCardIdentity card;
    std::string error;
    if (!probe.Open(card, error)) {
        Answer("error", error);
        return 0;
    }
    Answer("vendor", card.mVendor);
    Answer("renderer", card.mRenderer);
    Answer("version", card.mVersion);
    Answer("memory", std::to_string(card.mVideoMemory));
    Answer("ready", "");
    std::string request;
    // Any request but the two known ones ends the helper without an answer.
    if (!std::getline(std::cin, request) || (request != "render 0" && request != "render 1"))
        return 0;
    std::string failure, warning;
    probe.RenderScenes(request == "render 1", failure, warning);
    Answer("failure", failure);
    Answer("warning", warning);
    Answer("done", "");
    return 0;
}

} // namespace

std::unique_ptr<D3DCardProbe> D3DCardProbe::MakeLocal()
{
    return std::make_unique<LocalProbe>();
}

std::unique_ptr<D3DCardProbe> D3DCardProbe::MakeHelper(std::vector<std::string> command)
{
    return std::make_unique<HelperProbe>(std::move(command));
}

// In the helper, the process ends here with the exit code of ServeAsHelper. Otherwise the command
// for starting a helper is recorded.
void D3DCardProbe::RunHelperIfAsked(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == kHelperSwitch)
        // No teardown: the driver's own exit handlers would only hold the game up waiting.
        Process::Exit(ServeAsHelper());
    const std::string self = Paths::ExecutablePath();
    if (!self.empty())
        gHelperCommand = {self, kHelperSwitch};
}

// Empty until RunHelperIfAsked has found the program's path.
const std::vector<std::string>& D3DCardProbe::HelperCommand()
{
    return gHelperCommand;
}

} // namespace Olvarn
