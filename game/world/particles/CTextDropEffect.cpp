// The text drop effect: letters laid out, dropped in, hovering and dropped out.
#include "world/particles/CTextDropEffect.h"

#include <exception>
#include <memory>

#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace tilvan
{

CTextDropEffect::CTextDropEffect(Olvarn::Font* font_) : CLayerObject(true, kLayer), font(font_) {}

void CTextDropEffect::Update(float ms)
{
    for (CText& text : mTexts)
        text.Update(ms);
}

void CTextDropEffect::Draw(Olvarn::Graphics& g)
{
    for (CText& text : mTexts)
        text.Draw(g);
}

void CTextDropEffect::AddText(const std::string& text, const Olvarn::OlvarnVector2& position, float targetY,
                              const Olvarn::Color& color, float startSpeed, int duration, int step)
{
    try {
        mTexts.reserve(mTexts.size() + text.size());
        const int width = font ? font->TextWidth(text) : 0;
        // Centred by half the total width. Example: width 101 at x 300 starts the first letter at
        // 250.
        float x = position.x - float(width / 2);
        // Truncated to a whole pixel; the same line is the drop's target and the hover's base.
        const float target = float(int(targetY));
        char previous = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            CText letter(std::string(1, c), x, position.y, color, font);
            auto drop = std::make_shared<CTextAccelerateAction>(target, startSpeed, float(duration));
            letter.AddAction(std::make_shared<CTextDelayedAction>(float(int(i) * step), drop));
            auto hover = std::make_shared<CTextHoverAction>(target, kHoverPeriod, kHoverAmplitude);
            // The hover starts when this letter's drop lands. The landed drop keeps setting y to
            // the target, but the hover sits later in the list, so its y is the one drawn.
            letter.AddAction(std::make_shared<CTextDelayedAction>(float(duration + int(i) * step), hover));
            mTexts.push_back(std::move(letter));
            if (font)
                x += float(font->CharWidthKerned(c, previous));
            previous = c;
        }
    } catch (const std::exception&) {
        // Out of memory part-way: the letters added so far stay.
    }
}

int CTextDropEffect::DropOut(float startSpeed, int duration, int step)
{
    // The fall's rest line is the screen bottom plus one font height.
    const float below = float((font ? font->Height() : 0) + kScreenBottom);
    for (size_t i = 0; i < mTexts.size(); ++i) {
        auto fall = std::make_shared<CTextAccelerateAction>(below, startSpeed, float(duration));
        // The clear, when it fires, ends that letter's drop, hover and any still-pending delays,
        // so the fall alone moves it.
        mTexts[i].AddAction(std::make_shared<CTextDelayedClearAction>(float(int(i) * step), fall));
    }
    // Example: duration 500, step 100 and five letters give 900 ms until the last lands.
    return duration + step * (int(mTexts.size()) - 1);
}

} // namespace tilvan
