// The water's drawing passes, surface and saved row.
#include "world/scenery/CWater.h"

#include <algorithm>
#include <cmath>

#include "data/SaveRanges.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

std::function<Olvarn::Image*(const std::string&)>& PictureLookup()
{
    static std::function<Olvarn::Image*(const std::string&)> lookup;
    return lookup;
}

Olvarn::Image* FindWavePicture(const std::string& id)
{
    if (PictureLookup())
        return PictureLookup()(id);
    return services::FindImage(id);
}

// More heights than the three rows of the passes means the rows are being drawn at changing sizes;
// the oldest is dropped rather than letting the cache grow.
constexpr size_t kMaxScaledRows = 6;

constexpr const char* kAttributes[] = {"amplitude", "y", "time"};

// The passes' rows run through the cels a little apart in time.
constexpr float kFarRowMs = 400, kNearRowMs = 0, kFrontRowMs = 800;

} // namespace

CWater::CWater() = default;
CWater::~CWater() = default;

void CWater::SetPictureLookup(std::function<Olvarn::Image*(const std::string& id)> lookup)
{
    PictureLookup() = std::move(lookup);
}

Olvarn::Image* CWater::Picture() const
{
    if (mNight)
        if (Olvarn::Image* image = FindWavePicture(kNightImageId))
            return image;
    return FindWavePicture(kWaterImageId);
}

const CWater::CScaledRow& CWater::ScaledRow(Olvarn::Image* image, int destH, int alpha) const
{
    const int w = image->GetCellWidth();
    const int h = image->GetCellHeight();
    for (const CScaledRow& row : mScaledRows)
        if (row.mSource == image && row.mCelW == w && row.mCelH == h && row.mDestH == destH && row.mAlpha == alpha)
            return row;
    if (mScaledRows.size() >= kMaxScaledRows)
        mScaledRows.erase(mScaledRows.begin());
    CScaledRow row{image, w, h, destH, alpha, std::make_unique<Olvarn::MemoryImage>(), 0, 0};
    row.mStrip->Create(w * kCels, destH);
    {
        Olvarn::Graphics g(row.mStrip.get());
        for (int cel = 0; cel < kCels; ++cel)
            g.DrawImageRegionScaled(image, Olvarn::Rect(w * cel, 0, w, destH), Olvarn::Rect(w * cel, 0, w - 1, h));
    }
    // The row's opacity in the pixels themselves: drawn untinted, the blit takes its plainest path.
    uint32_t* bits = row.mStrip->GetBits();
    const int stripW = w * kCels;
    for (int i = 0, n = stripW * destH; i < n; ++i)
        bits[i] = (bits[i] & 0x00FFFFFFu) | uint32_t((bits[i] >> 24) * uint32_t(alpha) / 255u) << 24;
    auto clearRow = [&](int y) {
        return std::all_of(bits + size_t(y) * size_t(stripW), bits + size_t(y + 1) * size_t(stripW),
                           [](uint32_t p) { return (p >> 24) == 0; });
    };
    row.mBottom = destH;
    while (row.mBottom > 0 && clearRow(row.mBottom - 1))
        --row.mBottom;
    while (row.mTop < row.mBottom && clearRow(row.mTop))
        ++row.mTop;
    row.mStrip->BitsChanged();
    mScaledRows.push_back(std::move(row));
    return mScaledRows.back();
}

int CWater::StartCel(float offsetMs) const
{
    return int((time + offsetMs) / float(kCelMs)) % kCels;
}

void CWater::DrawRow(Olvarn::Graphics& g, Olvarn::Image* image, int alpha, int startX, int destY, int destH,
                     int cel) const
{
    const int w = image->GetCellWidth();
    if (w <= 0 || destH <= 0 || startX > 1024)
        return;
    const CScaledRow& scaled = ScaledRow(image, destH, alpha);
    const int top = scaled.mTop, height = scaled.mBottom - scaled.mTop;
    if (height <= 0)
        return;
    g.SetColor(Olvarn::Color(255, 255, 255, 255));
    // The cels follow each other in the strip as along the row, so a row is one blend per wrap.
    int count = (1024 - startX) / w + 1;
    for (int x = startX; count > 0; cel = 0) {
        const int run = std::min(count, kCels - cel);
        g.DrawPictureRegion(scaled.mStrip.get(), x, destY + top, Olvarn::Rect(w * cel, top, w * run, height));
        x += w * run;
        count -= run;
    }
}

const CWater::CRowSpec CWater::kBackRows[2] = {{120, -100, -5, 0.7f, kFarRowMs}, {200, -252, 0, 0.85f, kNearRowMs}};

void CWater::DrawBack(Olvarn::Graphics& g) const
{
    Olvarn::Image* image = Picture();
    if (!image)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    g.SetModulateImages(true);
    const int h = image->GetCellHeight();
    for (const CRowSpec& row : kBackRows)
        DrawRow(g, image, row.alpha, row.startX, y + row.top, int(float(h) * row.height), StartCel(row.offsetMs));
    g.SetModulateImages(false);
}

int CWater::BackTop() const
{
    return y + std::min(kBackRows[0].top, kBackRows[1].top);
}

int CWater::BackBottom() const
{
    Olvarn::Image* image = Picture();
    if (!image)
        return BackTop();
    const int h = image->GetCellHeight();
    int bottom = BackTop();
    for (const CRowSpec& row : kBackRows)
        bottom = std::max(bottom, y + row.top + int(float(h) * row.height));
    return bottom;
}

void CWater::DrawFront(Olvarn::Graphics& g) const
{
    Olvarn::Image* image = Picture();
    if (!image)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    g.SetModulateImages(true);
    DrawRow(g, image, 120, 0, y + 10, image->GetCellHeight(), StartCel(kFrontRowMs));
    g.SetModulateImages(false);
}

CWater::Look CWater::DrawnLook() const
{
    Look look;
    look.picture = Picture();
    look.y = y;
    look.cels[0] = StartCel(kBackRows[0].offsetMs);
    look.cels[1] = StartCel(kBackRows[1].offsetMs);
    look.cels[2] = StartCel(kFrontRowMs);
    return look;
}

int CWater::GetSurfaceY(int x) const
{
    Olvarn::Image* image = Picture();
    if (!image || image->GetCellWidth() <= 0)
        return -1;
    const int w = image->GetCellWidth();
    const int k = (x / w + int(time) / kCelMs) % kCels;
    const float a = float(amplitude) * std::cos(float(k) * 6.283f / 22.0f);
    const float b = std::cos(float(x - 48 % w) / float(w) * 12.566f);
    return y + amplitude + 10 - int(b * a);
}

int CWater::Save()
{
    return save::SaveWriter().WriteRow(kElement, amplitude, y, time);
}

void CWater::Load(int row)
{
    save::SaveReader().GetRow(kElement, row, amplitude, y, time);
    // The surface is y plus and minus the amplitude, in whole pixels. The waves repeat every kCels
    // cels, and a clock that only runs forward picks the cel: one below 0 is taken into the first round.
    save::RequireRange(amplitude, 0, 1000, "water amplitude");
    save::RequireRange(y, -save::kMaxPixel, save::kMaxPixel, "water line");
    save::RequireNumbers("water time", time);
    if (time < 0)
        time = save::WrapClock(time, float(kCels * kCelMs));
}

void CWater::DeclareReaderSchema(CXmlDataReader& reader)
{
    reader.DeclareRow(kElement, kAttributes);
}

void CWater::DeclareWriterSchema(CXmlDataWriter& writer)
{
    writer.DeclareRow(kElement, kAttributes);
}

} // namespace tilvan
