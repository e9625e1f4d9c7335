// Texts of the help pages.
#include "shell/help/CHelpText.h"

#include "core/Rect.h"
#include "data/CStringTable.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "shell/GameServices.h"

namespace tilvan
{
namespace help
{

// The text is expanded once here. No box is set, so it draws as one line at x, y until SetBox is
// called.
CHelpText::CHelpText(const std::string& text_, const Olvarn::OlvarnVector2& position, const Olvarn::Color& color_,
                     std::string fontId_, int layer_)
    : text(Localize(text_)), x(position.x), y(position.y), color(color_), mFontId(std::move(fontId_)), layer(layer_)
{
}

// The box takes its own copy of the position. A size with a zero width or height leaves HasBox
// false, so the text still draws as a line.
void CHelpText::SetBox(const Olvarn::OlvarnVector2& position, const Olvarn::OlvarnVector2& size)
{
    mBoxX = int(position.x);
    mBoxY = int(position.y);
    mBoxWidth = int(size.x);
    mBoxHeight = int(size.y);
}

Olvarn::Font* CHelpText::FindFont() const
{
    return services::FindFont(mFontId);
}

// The font is looked up on every draw. The state saver restores the font and colour that were set
// on g before the call. A boxed text wraps by the font's line spacing and is left-justified.
void CHelpText::Draw(Olvarn::Graphics& g)
{
    Olvarn::Font* font = FindFont();
    if (!font)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    g.SetFont(font);
    g.SetColor(color);
    if (HasBox())
        g.DrawTextWrapped(Olvarn::Rect(mBoxX, mBoxY, mBoxWidth, mBoxHeight), text, font->LineSpacing(),
                          Olvarn::Graphics::JUSTIFY_LEFT);
    else
        g.DrawString(text, int(x), int(y));
}

// A boxed text has its box origin moved to the new point; the box keeps its size.
void CHelpText::SetPos(const Olvarn::OlvarnVector2& position)
{
    x = position.x;
    y = position.y;
    if (HasBox()) {
        mBoxX = int(x);
        mBoxY = int(y);
    }
}

void CHelpText::SetText(const std::string& value)
{
    // A changed text is expanded again, just as the constructor's is.
    text = Localize(value);
}

} // namespace help
} // namespace tilvan
