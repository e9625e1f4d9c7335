// The fire and wood: burning carried pieces, going out for the level's delay, buying fire levels.
#include "play/CFire.h"

#include <algorithm>
#include <cmath>

#include "board/BonusKinds.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/CXmlDataReader.h"
#include "play/CCursor.h"
#include "shell/GameServices.h"
#include "world/effects/CMeltEffect.h"

namespace tilvan
{

namespace
{

// Cursor number given to SetAppCursor while the mouse is over the wood; CCursor uses 0 for the
// pointer and 5 for hidden.
constexpr int kHand = 1;

// Half-open test: the right and bottom edges are outside, so a rect at x 10 with width 20 holds x
// 10 through 29.
bool Inside(const Olvarn::Rect& r, int x, int y)
{
    return x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
}

} // namespace

// One config shared by every CFire and filled by LoadConfig; a CFire built before LoadConfig runs
// gets empty pictures and delays.
CFireConfig& FireConfig()
{
    static CFireConfig config;
    return config;
}

// Cost of reaching fire level n. Any n outside 1..3 costs 0, so mCost[0] is never read, and asking
// for level 4 after level 3 would be free; MouseDown stops that by checking fire_level < 3 first.
int get_fire_upgrade_cost(int n)
{
    return n >= 1 && n <= 3 ? FireConfig().mCost[n] : 0;
}

// LoadConfig reads these attributes by position in exactly this order, so adding or moving a name
// means changing the GetRow call as well.
void CFire::DeclareConfig(CXmlDataReader& reader)
{
    reader.DeclareElement("fire");
    for (const char* name : {"image",
                             "image_on",
                             "delay_0",
                             "cost_1",
                             "delay_1",
                             "cost_2",
                             "delay_2",
                             "cost_3",
                             "delay_3",
                             "fireplace_image",
                             "fireplace_offset",
                             "fireplace_image_1",
                             "fireplace_image_2",
                             "fireplace_image_3",
                             "wood_image",
                             "wood_offset",
                             "wood_image_1",
                             "wood_image_2",
                             "wood_image_3",
                             "wood_light"})
        reader.DeclareAttribute("fire", name, "");
}

// Each row overwrites the same config, so the last row wins; with no rows the config keeps its
// earlier values.
void CFire::LoadConfig(CXmlDataReader& reader)
{
    CFireConfig& c = FireConfig();
    for (int i = 0, n = reader.GetRowCount("fire"); i < n; ++i) {
        CFloatPair fo, wo;
        reader.GetRow("fire", i, c.image, c.image_on, c.delay[0], c.mCost[1], c.delay[1], c.mCost[2], c.delay[2],
                      c.mCost[3], c.delay[3], c.fireplace_image[0], fo, c.fireplace_image[1], c.fireplace_image[2],
                      c.fireplace_image[3], c.wood_image[0], wo, c.wood_image[1], c.wood_image[2], c.wood_image[3],
                      c.wood_light);
        c.fireplace_offset = Olvarn::OlvarnVector2(fo.mX, fo.mY);
        c.wood_offset = Olvarn::OlvarnVector2(wo.mX, wo.mY);
    }
}

// The rect starts at the origin with the picture's size, and SetLevel then reapplies the player's
// stored level and recomputes the rect through UpdateLook.
CFire::CFire()
{
    const CFireConfig& c = FireConfig();
    image.SetImage(c.image);
    fireplace.SetImage(c.fireplace_image[0]);
    wood.SetImage(c.wood_image[0]);
    light_wood.SetImage(c.wood_light);
    glow.SetImage("IMAGE_FIREPLACE_GLOW");
    delay = c.delay[0];
    rect = Olvarn::Rect(0, 0, static_cast<int>(image.GetDimensions().x), static_cast<int>(image.GetDimensions().y));
    SetLevel(CPlayerInfo::Instance().fire_level);
    image.AddFlags(CCursor::kCenterPosFlag);
}

// The fade is cleared on every start; a level without a location returns early and keeps the
// position and bonus flag from before.
void CFire::Begin(const CLevelInfo& level)
{
    delay_time_left = 0;
    is_faded = false;
    if (!level.location)
        return;
    pos = Olvarn::OlvarnVector2(level.location->fire_pos.mX, level.location->fire_pos.mY);
    rect.mX = static_cast<int>(pos.x);
    rect.mY = static_cast<int>(pos.y);
    is_bonus = level.mBonus;
    firepos = pos;
    // firepos becomes the bottom centre of the fire picture; UpdateLook hangs the rect above this
    // point and Draw places the flame on it.
    if (image.GetImage())
        firepos = Olvarn::OlvarnVector2(pos.x + image.GetDimensions().x / image.GetScale() / 2,
                                        pos.y + image.GetDimensions().y / image.GetScale());
    // Uses the rect as the constructor and earlier calls left it, before SetLevel recomputes it
    // for this position.
    mFireControl.SetPosition(static_cast<float>(rect.mX + rect.mWidth / 2),
                             static_cast<float>(rect.mY + rect.mHeight / 2));
    SetLevel(CPlayerInfo::Instance().fire_level);
    PlaceWoodControl();
}

void CFire::PlaceWoodControl()
{
    const Olvarn::Rect w = WoodRect();
    mWoodControl.SetPosition(static_cast<float>(w.mX + w.mWidth / 2), static_cast<float>(w.mY + w.mHeight / 2));
}

// The level is clamped to 0..3 and written back to the player, so it carries over to later fires.
// A running delay keeps its proportion: 1000 ms left of 4000, with a new delay of 2000, leaves
// 500.
void CFire::SetLevel(int level)
{
    level = std::clamp(level, 0, 3);
    const CFireConfig& c = FireConfig();
    fireplace.SetImage(c.fireplace_image[level]);
    wood.SetImage(c.wood_image[level]);
    int old = delay;
    delay = c.delay[level];
    if (delay_time_left > 0 && old > 0)
        delay_time_left = delay_time_left * static_cast<float>(delay) / static_cast<float>(old);
    CPlayerInfo::Instance().fire_level = level;
    UpdateLook();
}

// Scale grows 0.1 per level, from 0.85 at level 0 to 1.15 at level 3. Over the first 250 ms of a
// delay f rises from 0 to 1, shrinking, lifting and fading the flame; over the last 250 ms it
// falls back to 0; in between the flame stays half size, 5 up and invisible. Example: a delay of
// 3000 with 2900 left gives f 0.4, scale times 0.8, add_y -2 and alpha 153.
void CFire::UpdateLook()
{
    float scale = 0.85f + 0.1f * static_cast<float>(CPlayerInfo::Instance().fire_level);
    add_y = 0;
    int alpha = 255;
    if (delay_time_left > 0) {
        const float d = static_cast<float>(delay), t = delay_time_left;
        float f = -1;
        if (t > d - 250)
            f = (d - t) / 250;
        else if (t < 250)
            f = t / 250;
        if (f >= 0) {
            scale *= 1 - f / 2;
            add_y = -5 * f;
            alpha = std::clamp(static_cast<int>((1 - f) * 255), 0, 255);
        } else {
            scale *= 0.5f;
            add_y = -5;
            alpha = 0;
        }
    }
    image.SetScale(scale);
    image.SetAlpha(alpha);
    float w = image.GetDimensions().x, h = image.GetDimensions().y;
    rect = Olvarn::Rect(static_cast<int>(firepos.x - w / 2), static_cast<int>(firepos.y - h + add_y),
                        static_cast<int>(w), static_cast<int>(h));
}

// Bonus levels never put the fire out.
void CFire::Use()
{
    if (is_bonus)
        return;
    is_faded = true;
    delay_time_left = static_cast<float>(delay);
    UpdateLook();
}

// The timer counts down and is set to exactly 0 when it runs out, which also ends is_faded.
void CFire::Update(float ms)
{
    if (is_faded || delay_time_left > 0) {
        delay_time_left -= ms;
        if (delay_time_left <= 0) {
            is_faded = false;
            delay_time_left = 0;
        }
        UpdateLook();
    }
    image.Update(ms);
    fireplace.Update(ms);
    glow.Update(ms);
    // The phase wraps once a second, with the integer modulo dropping the fraction, so the glow's
    // alpha swings between 110 and 250 once a second.
    mGlowPhase += ms;
    if (mGlowPhase > 1000)
        mGlowPhase = static_cast<float>(static_cast<int>(mGlowPhase) % 1000);
    glow.SetAlpha(static_cast<int>(std::floor(180 + 70 * std::sin(6.28 * mGlowPhase / 1000))));
    wood.Update(ms);
    mFireControl.Update(ms);
    mWoodControl.Update(ms);
    for (const level_effects::EffectPtr& effect : mEffects)
        effect->Update(ms);
    // Finished effects are dropped after this frame's update, so each one gets its final update
    // before it is removed.
    mEffects.erase(std::remove_if(mEffects.begin(), mEffects.end(),
                                  [](const level_effects::EffectPtr& effect) { return effect->IsFinished(); }),
                   mEffects.end());
}

// Built anew on each call from the configured offset and the current wood picture, so it follows
// the picture that SetLevel chose.
Olvarn::Rect CFire::WoodRect()
{
    const CFireConfig& c = FireConfig();
    return Olvarn::Rect(static_cast<int>(pos.x + c.wood_offset.x), static_cast<int>(pos.y + c.wood_offset.y),
                        static_cast<int>(wood.GetDimensions().x), static_cast<int>(wood.GetDimensions().y));
}

// The glow is drawn over the fireplace at the same point; the lit wood goes under the wood and is
// skipped at level 3, where nothing is left to buy.
void CFire::Draw(Olvarn::Graphics& g)
{
    const CFireConfig& c = FireConfig();
    int fx = static_cast<int>(pos.x + c.fireplace_offset.x), fy = static_cast<int>(pos.y + c.fireplace_offset.y);
    fireplace.DrawAt(g, fx, fy);
    glow.DrawAt(g, fx, fy);
    if (image.GetAlpha() > 0)
        image.DrawAt(g, static_cast<int>(firepos.x), static_cast<int>(firepos.y - image.GetDimensions().y / 2 + add_y));
    Olvarn::Rect w = WoodRect();
    if (is_light_wood && CPlayerInfo::Instance().fire_level < 3)
        light_wood.DrawAt(g, w.mX, w.mY);
    wood.DrawAt(g, w.mX, w.mY);
    for (const level_effects::EffectPtr& effect : mEffects)
        effect->Draw(g);
}

bool CFire::Contains(int x, int y) const
{
    return Inside(rect, x, y);
}

// Only single and double clicks count. mPressed makes the next MouseMove return without work. A
// burn returns false; true comes only from buying a fire level.
bool CFire::MouseDown(int x, int y, int clicks, CCursor& cursor)
{
    if (clicks != 1 && clicks != 2)
        return false;
    mPressed = true;
    CPlayerInfo& player = CPlayerInfo::Instance();
    if (Inside(rect, x, y)) {
        // A piece burns only when the delay is over; while out, the control still gets the click
        // with its disabled flag set.
        const bool burning = delay_time_left <= 0;
        mFireControl.MouseClick(x, y, &cursor, !burning);
        if (burning && cursor.IsCarrying())
            Burn(cursor);
    }
    if (Inside(WoodRect(), x, y) && cursor.GetState() == CCursor::free) {
        mWoodControl.MouseClick(x, y, &cursor, false);
        int next = player.fire_level + 1;
        // The cost is compared with points and then taken through AddPearls with a negative
        // amount.
        if (player.fire_level < 3 && player.points >= get_fire_upgrade_cost(next)) {
            player.AddPearls(-get_fire_upgrade_cost(next));
            SetLevel(next);
            player.flags |= CPlayerInfo::wood_used;
            return true;
        }
    }
    return false;
}

// The melt effect copies the carried piece at its drawn position, so it has to be made before
// EmptyElement clears the cursor.
void CFire::Burn(CCursor& cursor)
{
    CPlayerInfo& player = CPlayerInfo::Instance();
    const bool lifted = cursor.GetState() == CCursor::octopus_element;
    if (CElement::Uses3D()) {
        CElement shown = cursor.Element();
        shown.SetPosition(cursor.DrawnCarriedPosition());
        mEffects.push_back(std::make_shared<CMeltEffect>(shown));
    }
    // The octopus lifts pieces without using the fire up.
    if (!lifted)
        Use();
    player.flags |= CPlayerInfo::fire_used;
    int kind = cursor.Element().GetBonusKind();
    // Burning a piece that carries a specific bonus marks the bonus as lost; plain pieces and
    // random bonuses do not.
    if (kind != kBonusNone && kind != kBonusRandom)
        player.statistic.bonus_lost = true;
    cursor.EmptyElement();
    // A piece lifted by the octopus hands the cursor back to the octopus tool, not to the free
    // state.
    cursor.SetState(lifted ? CCursor::octopus : CCursor::free);
    services::PlaySound("SOUND_FIRE");
}

void CFire::CallMouseEnter(int controlId, CCursor& cursor)
{
    CHintRegistry::Instance().ScriptHost().CallFunction("on_mouse_enter", controlId, &cursor);
}

bool CFire::MouseUp(int, int, int, CCursor&)
{
    mPressed = false;
    return false;
}

// The first move after a press is swallowed and clears mPressed. The enter hint runs only when the
// mouse crosses into the fire while it burns, or into the wood.
bool CFire::MouseMove(int x, int y, CCursor& cursor)
{
    if (mPressed) {
        mPressed = false;
        return false;
    }
    const CFireConfig& c = FireConfig();
    bool overFire = Inside(rect, x, y);
    if (overFire) {
        bool burning = delay_time_left <= 0;
        if (!mFireHovered && burning)
            CallMouseEnter(mFireControl.id, cursor);
        bool wantOn = burning && cursor.IsCarrying() && !c.image_on.empty();
        const std::string& want = wantOn ? c.image_on : c.image;
        // The new picture takes over the old one's animation time, so swapping the flame does not
        // restart its animation.
        if (image.GetId() != want) {
            float t = image.GetTime();
            image.SetImage(want);
            image.SetTime(static_cast<int>(t));
            UpdateLook();
        }
        mFireControl.MouseEnter();
        mFireControl.MouseMove(x, y);
        mFireHovered = true;
    } else {
        if (mFireHovered) {
            image.SetImage(c.image);
            UpdateLook();
        }
        mFireHovered = false;
        mFireControl.MouseLeave();
    }
    // Over the wood with a free cursor the hand cursor shows and the move counts as handled;
    // otherwise the result is whether the mouse is over the fire.
    if (Inside(WoodRect(), x, y) && cursor.GetState() == CCursor::free) {
        is_light_wood = true;
        if (!mWoodHovered)
            CallMouseEnter(mWoodControl.id, cursor);
        services::SetAppCursor(kHand);
        mWoodControl.MouseEnter();
        mWoodControl.MouseMove(x, y);
        mWoodHovered = true;
        return true;
    }
    is_light_wood = false;
    mWoodControl.MouseLeave();
    mWoodHovered = false;
    return overFire;
}

} // namespace tilvan
