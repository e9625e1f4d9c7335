// The new-record badge.
#include "records/NewRecordBadge.h"

#include <algorithm>
#include <cmath>

#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "records/RecordsConstants.h"
#include "shell/GameServices.h"

namespace tilvan
{

CNewRecordBadge::CNewRecordBadge() = default;
CNewRecordBadge::~CNewRecordBadge() = default;

// Renders the text once, in opaque white, into an offscreen image the width of the text and as
// tall as the line spacing plus the font height. The text is drawn at a y of the font height. The
// std::max calls keep empty text from asking for a zero-sized image. Returns false only when no
// font has that id, and an earlier image then stays.
bool CNewRecordBadge::Make(const std::string& fontId, const std::string& text)
{
    Olvarn::Font* font = services::FindFont(fontId);
    if (!font)
        return false;
    auto image = std::make_unique<Olvarn::DDImage>();
    image->Create(std::max(font->TextWidth(text), 1), std::max(font->LineSpacing() + font->Height(), 1));
    std::unique_ptr<Olvarn::Graphics> g(image->CreateGraphics());
    g->SetFont(font);
    g->SetColor(Olvarn::Color(255, 255, 255, 255));
    g->DrawString(text, 0, font->Height());
    // The graphics object is destroyed before the image is handed to mImage, so drawing has ended
    // before the badge holds the image.
    g.reset();
    mImage = std::move(image);
    return true;
}

int CNewRecordBadge::Alpha(float timeMs, int periodMs, int base, int swing)
{
    // A period of 0 would divide by zero: the badge then stays at its middle brightness.
    if (periodMs <= 0)
        return base;
    // Roughly one sine turn per period. For example, timeMs 250, period 1000, base 180 and swing
    // 60 give a phase of 1.57 and an alpha of about 240.
    double phase = double(int(timeMs) % periodMs) / periodMs * 6.28;
    return int(std::sin(phase) * swing + base);
}

void CNewRecordBadge::Draw(Olvarn::Graphics& g, const CStatisticsLayout& layout, float timeMs, int base, int swing)
{
    if (!mImage || mImage->GetHeight() <= 0)
        return;
    // The scale makes the drawn height equal new_record_height and keeps the aspect ratio. For
    // example, a 200x40 image with a height of 20 gives s = 0.5 and is drawn at 100x20, centred on
    // new_record_pos.
    double s = double(layout.new_record_height) / mImage->GetHeight();
    int w = int(mImage->GetWidth() * s), h = int(mImage->GetHeight() * s);
    // The saver restores the modulation and colour after the badge is drawn. Modulation lets the
    // colour's alpha fade the white image.
    Olvarn::GraphicsStateSaver saver(g);
    g.SetModulateImages(true);
    g.SetColor(Olvarn::Color(255, 255, 255, Alpha(timeMs, layout.new_record_period, base, swing)));
    g.DrawImageScaled(mImage.get(), int(layout.new_record_pos.mX) - w / 2, int(layout.new_record_pos.mY) - h / 2, w, h);
}

} // namespace tilvan
