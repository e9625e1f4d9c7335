// The bonus sparkle: stars placed at random in the piece's cells, and flashes at random pauses.
#include "world/effects/CBonusEffect.h"

#include <cmath>

#include "board/CElement.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "world/SafeMath.h"
#include "world/effects/CLightenEffect.h"
#include "world/effects/EffectConstants.h"

namespace tilvan::element_effects
{

namespace
{

using Olvarn::Rand;

Olvarn::Color RandomColor(const Olvarn::Color& lo, const Olvarn::Color& hi)
{
    // Each channel is drawn on its own, so the result need not lie on the line between lo and hi.
    const int r = DrawBetween(Rand(), lo.mRed, hi.mRed);
    const int g = DrawBetween(Rand(), lo.mGreen, hi.mGreen);
    const int b = DrawBetween(Rand(), lo.mBlue, hi.mBlue);
    const int a = DrawBetween(Rand(), lo.mAlpha, hi.mAlpha);
    return Olvarn::Color(r, g, b, a);
}

} // namespace

CBonusSparkle::CBonusSparkle(float delay, float minDelay, float maxDelay)
    : delay(delay), minDelay(minDelay), maxDelay(maxDelay), image(CBonusEffect::kStarsImage)
{
    image.AddFlags(CImage::STOP_ANIMATION | CImage::CENTER_POS);
    image.RandomizeTime();
}

void CBonusSparkle::Update(float ms)
{
    image.Update(ms);
    if (active) {
        // A star without a twinkle to play (no picture, or a still one) would never end its
        // appearance; it shows for one step.
        const bool justShown = mFresh;
        mFresh = false;
        // An active star stays while its one-shot animation plays. After that it goes dark, with a
        // new pause drawn between the two limits.
        if (justShown || (image.IsAnimatingOnce() && image.FrameCount() > 0))
            return;
        active = false;
        delay = float(DrawBetween(Rand(), int(minDelay), int(maxDelay)));
        return;
    }
    // Only dark stars count down, never below 0, and ShowSparkle picks them up once the pause is
    // 0.
    delay = std::max(0.0f, delay - ms);
}

FPoint CBonusEffect::PointInCell(int column, int row, int u, int v)
{
    // These are angles of 60 and 120 degrees: u runs along the base and v along a side leaning at
    // 60 degrees.
    const float c60 = std::cos(1.0471667f), s60 = std::sin(1.0471667f), t120 = std::tan(2.0943334f);
    // u=0, v=0 gives (0,0); v=39 with u=0 gives about (19.5, 33.8).
    float px = u + v * c60, py = v * s60;
    // Points beyond the triangle's right edge fold back into it.
    if (t120 * px + (35 - t120 * 20) - py <= 0) {
        // The edge runs from about (40,0) to (20,35); a point on it or beyond it is moved 20 left
        // and mirrored top to bottom.
        px -= 20;
        py = 35 - py;
    }
    // On an even column+row the point is mirrored about the height of 35.
    if ((column + row) % 2 == 0)
        py = 35 - py;
    return FPoint(px, py);
}

CBonusEffect::CBonusEffect(CElement& element) : cellCount(element.FilledCellCount())
{
    const CBonusEffectConstants& c = BonusEffectConstants();
    // The number of stars scales with the filled cells. Their first pauses are drawn below
    // max_delay, so the stars start staggered.
    const int n = int(cellCount * c.size_k);
    for (int i = 0; i < n; ++i)
        sparkles.emplace_back(float(SafeMod(Rand(), c.max_delay)), float(c.min_delay), float(c.max_delay));
}

void CBonusEffect::StartFlash(CElement& element)
{
    const CBonusEffectConstants& c = BonusEffectConstants();
    // The next pause is drawn between the two limits, both included.
    flashTimer = c.min_flash_pause + SafeMod(Rand(), int(c.max_flash_pause - c.min_flash_pause + 1));
    const Olvarn::Color color = RandomColor(c.min_color, c.max_color);
    flash = std::make_shared<CLightenEffect>(element, color.mRed, color.mGreen, color.mBlue,
                                             int(color.mAlpha / 255.0f * 45), int(c.flash_time));
}

void CBonusEffect::ShowSparkle(CBonusSparkle& s, CElement& element)
{
    // A piece with no filled cells gets no stars; this also keeps Rand() % cellCount from dividing
    // by zero.
    if (cellCount <= 0)
        return;
    const CBonusEffectConstants& c = BonusEffectConstants();
    const CellMask& mask = element.GetShapes()[0];
    // This picks the k-th filled cell of the first shape's 25-entry mask, counting in index order.
    int k = Rand() % cellCount, index = 0;
    for (; index < 25; ++index)
        if (mask[index] && k-- == 0)
            break;
    const int column = index / 5, row = index % 5;
    const int u = Rand() % 40, v = Rand() % 40;
    const FPoint p = PointInCell(column, row, u, v);
    const FPoint centre = element.GetCenters()[0];
    const float angle = element.GetAngle();
    // The point, placed at 20 per column and 35 per row, is made relative to the first centre and
    // turned by minus the piece's current angle; that angle is stored with it.
    const FPoint offset = Olvarn::Rotated(FPoint(column * 20 + p.x - centre.x, row * 35 + p.y - centre.y), -angle);
    s.x = offset.x;
    s.y = offset.y;
    s.angle = angle;
    s.color = RandomColor(c.min_color, c.max_color);
    s.image.SetScale(c.min_scale + (Rand() % 100) / 100.0f * (c.max_scale - c.min_scale));
    s.image.PlayAnimationOnce();
    s.active = true;
    s.mFresh = true;
}

void CBonusEffect::Update(float ms, CElement& element)
{
    if (IsFinished())
        return;
    // While the bonus lasts, flashes and stars keep starting. flashTimer keeps running down during
    // a flash, and a new flash waits until the old one is gone.
    if (element.GetBonusKind() != 0) {
        flashTimer -= ms;
        if (flashTimer <= 0 && !flash)
            StartFlash(element);
        if (flash && flash->IsFinished())
            flash.reset();
        for (auto& s : sparkles)
            if (!s.active && s.delay <= 0)
                ShowSparkle(s, element);
    } else {
        // Without the bonus, the effect ends only when no flash is left and every star is dark
        // with its pause spent, checked before this step's updates.
        bool resting = !flash;
        for (const auto& s : sparkles)
            resting = resting && !s.active && s.delay <= 0;
        if (resting)
            Finish();
    }
    for (auto& s : sparkles)
        s.Update(ms);
    if (flash) {
        flash->Update(ms, element);
        // A flash that has run out goes at once, so that a piece without its bonus can finish.
        if (element.GetBonusKind() == 0 && flash->IsFinished())
            flash.reset();
    }
}

void CBonusEffect::DrawAbove(Olvarn::Graphics& g, CElement& element)
{
    if (flash)
        flash->DrawAbove(g, element);
    const FPoint at = element.GetPosition();
    const float now = element.GetAngle();
    for (auto& s : sparkles) {
        if (!s.active)
            continue;
        Olvarn::GraphicsStateSaver saver(g);
        g.SetModulateImages(true);
        g.SetColor(s.color);
        // The stored offset is turned by the angle at show time less the angle now, then placed
        // from the piece's position.
        const FPoint p = Olvarn::Rotated(FPoint(s.x, s.y), s.angle - now);
        s.image.DrawAt(g, int(at.x + p.x), int(at.y + p.y));
    }
}

} // namespace tilvan::element_effects
