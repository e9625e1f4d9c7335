// The game's push button.
#include "shell/CGameButton.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "shell/GameTiming.h"

namespace tilvan
{

// Colour index 2 is the one LabelColorIndex picks for a disabled button, so this gives a disabled
// label opaque white unless a later colour table replaces it.
CGameButton::CGameButton(int id, Olvarn::ButtonListener* listener, bool flag_)
    : Olvarn::ButtonWidget(id, listener), mFlag(flag_)
{
    SetColor(2, Olvarn::Color(255, 255, 255, 255));
}

void CGameButton::Update()
{
    Olvarn::ButtonWidget::Update();
    // The layers' pictures advance in whole updates only, so a replay draws what its recording drew.
    normalLayer.Update(kUpdateStepMs);
    pressLayer.Update(kUpdateStepMs);
    overLayer.Update(kUpdateStepMs);
    // Only bit 0 of blinkFlags turns the blink on; without it the button never lights itself.
    if (!(blinkFlags & 1))
        return;
    // Hovering or pressing shows the over face anyway, and resets the timer to 1000: the next
    // update leaves it at 990, so the blink resumes with 50 unlit updates.
    if (mIsHovered || mIsPressed) {
        blinkTimer = 1000;
        return;
    }
    bool wasLit = lit;
    // Each update takes 10 off a 1000 cycle: 100 updates a cycle, lit for the 50 where the timer
    // is below 500.
    blinkTimer -= 10;
    if (blinkTimer < 0)
        blinkTimer += 1000;
    lit = blinkTimer < 500;
    if (lit != wasLit)
        Invalidate();
}

// Replays Update's timer steps on a copy and returns how many updates pass before lit would flip.
// For example, blinkTimer 510 with lit false gives 500 after the first step and 490 after the
// second, so it returns 1.
int CGameButton::QuietUpdates() const
{
    const int quiet = Olvarn::ButtonWidget::QuietUpdates();
    // The layers' pictures are not drawn again when they advance, only the blink is.
    if (quiet <= 0 || !(blinkFlags & 1) || mIsHovered || mIsPressed)
        return quiet;
    int timer = blinkTimer;
    for (int n = 0; n < quiet && n < 1000; ++n) {
        timer -= 10;
        if (timer < 0)
            timer += 1000;
        if ((timer < 500) != lit)
            return n;
    }
    return quiet;
}

// A nonzero rect is a region of mButtonImage, nine-grid drawn at its own size; otherwise the whole
// state image is nine-grid stretched over the full button.
void CGameButton::DrawStateImage(Olvarn::Graphics& g, Olvarn::Image* image, const Olvarn::Rect& rect, int x, int y)
{
    if (rect.mWidth != 0) {
        if (mButtonImage)
            g.DrawNineGridRegion(rect, Olvarn::Rect(x, y, rect.mWidth, rect.mHeight), mButtonImage);
    } else if (image) {
        g.DrawNineGrid(Olvarn::Rect(x, y, mWidth, mHeight), image);
    }
}

void CGameButton::DrawLayer(Olvarn::Graphics& g)
{
    if (mIsDisabled) {
        g.SetModulateImages(true);
        g.SetColor(Olvarn::Color(255, 255, 255, 128));
    }
    // Pressed wins over hovered, and either falls back to the normal layer when its own layer has
    // no picture.
    CImage* layer = &normalLayer;
    if (mIsPressed && pressLayer.GetImage())
        layer = &pressLayer;
    else if (mIsHovered && overLayer.GetImage())
        layer = &overLayer;
    if (layer->GetImage()) {
        const Olvarn::OlvarnVector2& size = layer->GetDimensions();
        // Centres the picture: a 200-wide button with a 64-wide picture draws it at x 68.
        layer->DrawAt(g, int(float(mWidth) / 2 - size.x / 2), int(float(mHeight) / 2 - size.y / 2));
    }
    g.SetModulateImages(false);
}

void CGameButton::Draw(Olvarn::Graphics& g)
{
    if (mNoDraw)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    Olvarn::ButtonWidget::Draw(g);
    DrawLayer(g);
}

} // namespace tilvan
