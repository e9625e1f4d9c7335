// A playing piece: rotation, the timed motions, effects, hit tests and drawing with its lights.
#include "board/CElement.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "board/BonusKinds.h"
#include "core/Color.h"
#include "core/Random.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "shell/CHintRegistry.h"

namespace tilvan
{

namespace
{
// Set by SetUse3D; when on, GetAngle adds the tremble angle and Draw draws the board lights over
// each piece.
bool g3D = false;
bool gTurnCache = true;
// Not owned: SetLights keeps the caller's pointer, so the vector has to stay alive for as long as
// pieces are drawn with it.
const std::vector<CBoardLight>* gLights = nullptr;
// Used by HitTest as the slope of the slanted cell edges.
const double kSqrt3 = std::sqrt(3.0);
// A picture turned by one of the five rotation steps, rendered once: pieces at rest are drawn at these
// angles every frame, and a plain blit of the turned copy costs a fraction of turning it each time.
// The copy is drawn at a whole-pixel shift of the turned draw, so it samples the same source pixels.
struct TurnedPicture {
    // The turned copy of the whole picture.
    std::unique_ptr<Olvarn::MemoryImage> mImage;
    // Offset from the unturned picture's top-left corner to the copy's top-left corner; Draw adds
    // it to the piece's draw position.
    int mDx = 0, mDy = 0;
};

// Keyed by the picture's resource id, not its address: a group unloaded and loaded again gives the
// same picture another address (or its old address to another picture).
std::map<std::tuple<std::string, int, int, int>, TurnedPicture>& TurnedCache()
{
    // A function-local static, so it exists on first use and keeps every entry until
    // ClearTurnedPictures empties it.
    static std::map<std::tuple<std::string, int, int, int>, TurnedPicture> cache;
    return cache;
}

// Returns the cached copy for this picture id, rotation step and turn centre, making it on the
// first request. It turns the picture's four corners about (cx, cy), takes their bounding box with
// a pixel of margin, and renders the picture once into an image of that size.
const TurnedPicture* Turned(Olvarn::Image* picture, const std::string& id, int rotation, int cx, int cy)
{
    auto& cache = TurnedCache();
    auto key = std::make_tuple(id, rotation, cx, cy);
    auto it = cache.find(key);
    if (it != cache.end())
        return &it->second;
    // The same sign convention GetAngle uses at rest (rotation times minus one step), so the copy
    // matches the angle the per-frame path would draw.
    double a = rotation * -static_cast<double>(CElement::kAngleStep);
    double c = std::cos(a), s = std::sin(a);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    const double corners[4][2] = {{0, 0},
                                  {double(picture->GetWidth()), 0},
                                  {double(picture->GetWidth()), double(picture->GetHeight())},
                                  {0, double(picture->GetHeight())}};
    for (const auto& p : corners) {
        double px = p[0] - cx, py = p[1] - cy;
        // Each corner is turned about (cx, cy) by the angle a; only the extremes are kept.
        double X = cx + px * c + py * s, Y = cy - px * s + py * c;
        minX = std::min(minX, X), maxX = std::max(maxX, X);
        minY = std::min(minY, Y), maxY = std::max(maxY, Y);
    }
    TurnedPicture turned;
    turned.mDx = static_cast<int>(std::floor(minX)) - 1;
    turned.mDy = static_cast<int>(std::floor(minY)) - 1;
    // The left margin of one pixel plus two more on the right keeps rounded edge pixels inside the
    // copy.
    int w = static_cast<int>(std::ceil(maxX)) - turned.mDx + 2, h = static_cast<int>(std::ceil(maxY)) - turned.mDy + 2;
    turned.mImage = std::make_unique<Olvarn::MemoryImage>();
    turned.mImage->Create(w, h);
    {
        // The braces end this Graphics on the copy before the copy is moved into the cache.
        Olvarn::Graphics g(turned.mImage.get());
        // Drawing at minus the offset puts the bounding box's top-left corner at the copy's
        // origin.
        g.DrawImageRotatedAroundInt(picture, -turned.mDx, -turned.mDy, a, cx, cy);
    }
    // std::map nodes never move, so the returned pointer stays valid until ClearTurnedPictures.
    return &cache.emplace(key, std::move(turned)).first->second;
}

} // namespace

void CElement::SetUse3D(bool on)
{
    g3D = on;
}

void CElement::SetTurnedPictureCache(bool on)
{
    gTurnCache = on;
}

void CElement::ClearTurnedPictures()
{
    TurnedCache().clear();
}
bool CElement::Uses3D()
{
    return g3D;
}
void CElement::SetLights(const std::vector<CBoardLight>* lights)
{
    gLights = lights;
}

// The bonus is built first; kind 8 draws a random kind there. The bonus effect is added only when
// that gives a real kind and an effect maker is installed. Copies share mControl, so they keep one
// script id.
CElement::CElement(int typeId, int bonusKind)
    : mId(typeId), mBonus(typeId, bonusKind), mControl(std::make_shared<lua_private::control_id>(-1))
{
    if (mBonus.mKind != kBonusNone && element_effects::EffectMakers().mBonus)
        AddEffect(element_effects::EffectMakers().mBonus(*this));
}

CElement::~CElement() = default;

int CElement::GetControlId() const
{
    return mControl->id;
}

// Keeps the float position, but the control and its hint get values truncated toward zero: x =
// 12.7 gives 12, and x = -0.5 gives 0.
void CElement::SetPosition(float x, float y)
{
    mPos = FPoint(x, y);
    const int wholeX = static_cast<int>(x), wholeY = static_cast<int>(y);
    mControl->SetPosition(static_cast<float>(wholeX), static_cast<float>(wholeY));
    mControl->MoveHint(wholeX, wholeY);
}

const CElementType& CElement::RequireType() const
{
    const CElementType* type = GetType();
    if (!type)
        throw std::runtime_error("Element without type");
    return *type;
}

int CElement::FilledCellCount() const
{
    if (!GetType())
        return 0;
    // Counts the covered cells of the first mask only, which is the same count for every position
    // of the piece.
    const CellMask& mask = GetShapes()[0];
    return int(std::count(mask.begin(), mask.end(), true));
}

const std::array<CellMask, 6>& CElement::GetShapes() const
{
    return RequireType().mMasks;
}
const CellMask& CElement::GetShape() const
{
    const auto& t = RequireType();
    // Types with fewer distinct positions repeat their masks: with mPositions = 3, rotation 4 uses
    // mask 1.
    return t.mMasks[mRotation % t.mPositions];
}
const std::array<FPoint, 6>& CElement::GetCenters() const
{
    return RequireType().mCenters;
}
FPoint CElement::GetCenter() const
{
    const auto& t = RequireType();
    return t.mCenters[mRotation % t.mPositions];
}
FPoint CElement::GetImageCenter() const
{
    return RequireType().image_center;
}
FPoint CElement::GetOffset() const
{
    return RequireType().mOffsets[mRotation];
}
int CElement::GetSinkDepth() const
{
    return RequireType().sink_depth;
}

FPoint CElement::GetMaskOrigin() const
{
    if (!GetType())
        return FPoint();
    FPoint c = GetCenter();
    // The mask's top-left corner: the position less the current position's centre, moved down by
    // one row height.
    return FPoint(mPos.x - c.x, mPos.y - c.y + kRowHeight);
}

int CElement::GetWidth() const
{
    return GetType() ? GetType()->width : 0;
}
int CElement::GetPositions() const
{
    return GetType() ? GetType()->mPositions : 0;
}
int CElement::GetPositionIndex() const
{
    return GetType() ? mRotation % GetType()->mPositions : 0;
}
Olvarn::Image* CElement::GetImage() const
{
    return GetType() ? GetType()->Picture() : nullptr;
}

// The speed always has length kMoveSpeed (150 px/s) toward the target. A target 300 px to the
// right gives speed (150, 0) and about 2 s of movement. A target closer than 0.01 uses a length of
// 1, which avoids dividing by zero.
void CElement::MoveTo(FPoint target)
{
    mIsMoving = true;
    mTargetPos = target;
    float dx = target.x - mPos.x, dy = target.y - mPos.y;
    float len = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(len) <= 0.01f)
        len = 1;
    mSpeed = FPoint(dx * kMoveSpeed / len, dy * kMoveSpeed / len);
}

// Does nothing while a turn runs, so a second request is dropped rather than queued. mFAngle
// starts at the current step's angle, the same as kAngleStep times minus mRotation.
void CElement::StartTurn(int sign)
{
    if (!GetType() || mIsRotating)
        return;
    mIsRotating = true;
    mTimeLeft = kTurnTime;
    mRotateSign = sign;
    mFAngle = -mRotation * 3.1415f / 3;
}

void CElement::SetTremble(bool on)
{
    if (on && !mIsTremble) {
        mAddAngle = 0;
        // Each half-swing lasts 450 to 599 ms, and a random sign picks the first direction.
        // Switching on a piece that already trembles keeps its phase.
        float length = static_cast<float>(Olvarn::Rand() % 150 + 450);
        mTrembleTime = (Olvarn::Rand() % 2) ? -length : length;
        mTrembleTimeLeft = std::fabs(mTrembleTime);
    }
    mIsTremble = on;
    if (!on)
        mAddAngle = 0;
}

void CElement::FadeOut(int ms)
{
    mFading = true;
    mFadeTotal = ms;
    // Alpha is derived from mFadeLeft and mFadeTotal in UpdateFade; FadeOut(0) makes the next
    // update set alpha 0 and stop the fade.
    mFadeLeft = static_cast<float>(ms);
    mEffects.clear();
}

float CElement::GetAngle() const
{
    float a = mIsRotating ? mFAngle : mRotation * -kAngleStep;
    if (g3D)
        a += mAddAngle;
    return a;
}

void CElement::UpdateFade(float ms)
{
    if (!mFading)
        return;
    mFadeLeft -= ms;
    if (mFadeLeft > 0 && mFadeTotal > 0) {
        // Linear in the time left: a total of 400 ms with 100 ms left gives alpha 63.
        int a = static_cast<int>(mFadeLeft / mFadeTotal * 255);
        mAlpha = a < 0 ? 0 : (a > 255 ? 255 : a);
    } else {
        mFading = false;
        mAlpha = 0;
    }
}

void CElement::UpdateTurn(float ms)
{
    if (!mIsRotating)
        return;
    mTimeLeft -= ms;
    if (mTimeLeft > 0) {
        // Interpolates between the two steps: with sign +1 from rotation 2 at half time, the angle
        // is 2.5 steps, i.e. -2.5 × π/3.
        mFAngle = ((1 - mTimeLeft / kTurnTime) * mRotateSign + mRotation) * -3.1415f / 3;
        return;
    }
    int r = mRotation + mRotateSign;
    // Wraps to 0..5: 5 + 1 gives 0, and 0 - 1 gives 5.
    mRotation = r >= 6 ? 0 : (r < 0 ? 5 : r);
    mFAngle = -mRotation * 3.1415f / 3;
    mIsRotating = false;
}

void CElement::UpdateMove(float ms)
{
    if (!mIsMoving)
        return;
    // Advances by the speed per second, scaled by ms/1000.
    SetPosition(mPos.x + mSpeed.x * ms / 1000, mPos.y + mSpeed.y * ms / 1000);
    float rx = mTargetPos.x - mPos.x, ry = mTargetPos.y - mPos.y;
    bool done = (rx >= 0 && mSpeed.x <= 0) || (rx <= 0 && mSpeed.x >= 0) || (ry >= 0 && mSpeed.y <= 0) ||
                (ry <= 0 && mSpeed.y >= 0);
    if (done) {
        // On finishing, the piece is placed exactly on the target, dropping any overshoot of the
        // last step.
        SetPosition(mTargetPos);
        mIsMoving = false;
    }
}

void CElement::UpdateTremble(float ms)
{
    if (!mIsTremble)
        return;
    // Counts down the current half-swing; at its end the sign flips. The offset
    // sin(left/time·π)·amplitude therefore swings out and back on one side, then on the other.
    mTrembleTimeLeft -= ms;
    if (mTrembleTimeLeft <= 0) {
        mTrembleTime = -mTrembleTime;
        mTrembleTimeLeft = std::fabs(mTrembleTime);
    }
    if (mTrembleTime != 0)
        mAddAngle = std::sin(mTrembleTimeLeft / mTrembleTime * 3.1415f) * kTrembleAmplitude;
}

// Two clocks: msB drives the picture animation, fade, turn and move; msA drives the script
// control, the tremble and the effects.
void CElement::Update(float msA, float msB)
{
    mAnimTime += msB;
    mControl->Update(msA);
    UpdateFade(msB);
    UpdateTurn(msB);
    UpdateMove(msB);
    UpdateTremble(msA);
    // Finished effects are dropped before this update runs, so an effect that finishes during it
    // is still drawn until the next Update.
    std::vector<element_effects::EffectPtr> live;
    live.reserve(mEffects.size());
    for (auto& e : mEffects)
        if (!e->IsFinished())
            live.push_back(e);
    mEffects.swap(live);
    // An effect may add to the list while it runs; walk a copy of the pointers.
    auto running = mEffects;
    for (auto& e : running)
        e->Update(msA, *this);
}

void CElement::AddEffect(element_effects::EffectPtr effect)
{
    if (effect)
        mEffects.push_back(std::move(effect));
}

void CElement::AddBlink(float ms)
{
    if (element_effects::EffectMakers().mBlink)
        AddEffect(element_effects::EffectMakers().mBlink(*this, ms));
}

void CElement::AddDelayedOnInsertEffect(float delay)
{
    if (element_effects::EffectMakers().mDelayedOnInsert)
        AddEffect(element_effects::EffectMakers().mDelayedOnInsert(*this, delay));
}

void CElement::NotifyCreated()
{
    if (BoardEvents())
        BoardEvents()->OnCreateElement(*this);
}

void CElement::NotifyDropped()
{
    if (BoardEvents())
        BoardEvents()->OnDropElement(*this);
}

void CElement::NotifyPickedUp(bool fits, bool onWater)
{
    if (BoardEvents())
        BoardEvents()->OnPickupElement(*this, fits, onWater);
}

void CElement::NotifyInserted(bool inserted)
{
    if (inserted && element_effects::EffectMakers().mOnInsert)
        AddEffect(element_effects::EffectMakers().mOnInsert(*this));
    if (BoardEvents())
        BoardEvents()->OnInsertElement(*this, inserted);
}

void CElement::AwardInsertion()
{
    if (BoardEvents())
        BoardEvents()->AddScore(GetType() ? GetType()->score : 0);
    CollectBonus();
}

void CElement::CollectBonus()
{
    // What a collected bonus releases (its creature, score and tool) belongs to the bonus itself; here
    // the piece stops carrying it.
    if (mBonus.mKind == kBonusNone || mBonus.mKind == kBonusRandom)
        return;
    // Hands the piece to the bonus code before clearing, so the collector still sees the kind
    // being collected.
    CollectBonusKind(*this);
    mBonus = CBonus(mId, kBonusNone);
}

// Drawing order: effects below, the picture, then in 3D the lights, then effects above. A copy of
// the effect list is walked in case an effect changes it.
void CElement::Draw(Olvarn::Graphics& g)
{
    const CElementType* type = GetType();
    if (!type)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    auto effects = mEffects;
    for (auto& e : effects)
        e->DrawBelow(g, *this);
    float x0 = mPos.x - type->image_center.x, y0 = mPos.y - type->image_center.y;
    float a = GetAngle();
    if (Olvarn::Image* picture = type->Picture()) {
        Olvarn::GraphicsStateSaver pictureState(g);
        // Below full alpha, the picture is modulated by white with the piece's alpha; the inner
        // saver drops this again before the lights are drawn.
        if (mAlpha < 255) {
            g.SetModulateImages(true);
            g.SetColor(Olvarn::Color(255, 255, 255, mAlpha));
        }
        // The animation cell is picked from the time the piece has lived, in whole ms.
        int cell = picture->GetAnimationCell(static_cast<int>(mAnimTime));
        Olvarn::Rect cellRect = picture->GetCellRect(cell);
        bool wholePicture = cellRect.mWidth == picture->GetWidth() && cellRect.mHeight == picture->GetHeight();
        // The cached copy holds the whole picture at an exact step, so it is used only when the
        // piece is at rest on a step and the picture has a single cell. A 3D tremble moves the
        // angle off the step and falls through to rotating every frame.
        bool atStep = !mIsRotating && a == mRotation * -kAngleStep;
        // A near-zero angle is a plain cell blit, with no rotation and no cache.
        if (std::fabs(a) < 0.01f) {
            g.DrawImageCellByIndex(picture, static_cast<int>(x0), static_cast<int>(y0), cell);
        } else if (atStep && wholePicture && gTurnCache) {
            const TurnedPicture* t = Turned(picture, type->mImageId, mRotation, static_cast<int>(type->image_center.x),
                                            static_cast<int>(type->image_center.y));
            g.DrawImage(t->mImage.get(), static_cast<int>(x0) + t->mDx, static_cast<int>(y0) + t->mDy);
        } else {
            Olvarn::Rect src = picture->GetCellRect(cell);
            g.DrawImageRotatedAroundInt(picture, static_cast<int>(x0), static_cast<int>(y0), a,
                                        static_cast<int>(type->image_center.x), static_cast<int>(type->image_center.y),
                                        &src);
        }
    }
    if (g3D && gLights)
        for (const auto& light : *gLights)
            DrawLight(g, light);
    for (auto& e : effects)
        e->DrawAbove(g, *this);
}

// Maps a light direction to one even cell (0, 2, 4, 6) by 90° sectors of A = 270 - d, and one odd
// cell (1, 3, 5, 7) by the same sectors shifted by 45°. Each weight is 1 at the middle of its
// sector and near 0 at its edges. For d = 90: A = 180, so even cell 4 has weight about 0; B = 135,
// so odd cell 3 has weight 1.
CElement::LightCells CElement::LightCellsForDirection(int d)
{
    int A = 270 - d;
    // Brings any direction into 0..359, including negative ones.
    A = ((A % 360) + 360) % 360;
    LightCells out;
    out.mEven = 2 * (A / 90);
    out.mEvenWeight = 1 - std::fabs(static_cast<float>(A % 90) - 45) / 45.01f;
    int B = A - 45;
    if (B < 0)
        B += 360;
    out.mOdd = 2 * (B / 90) + 1;
    out.mOddWeight = 1 - std::fabs(static_cast<float>(B % 90) - 45) / 45.01f;
    return out;
}

void CElement::DrawLight(Olvarn::Graphics& g, const CBoardLight& light)
{
    const CElementType* type = GetType();
    Olvarn::Image* lightPicture = type ? type->LightPicture() : nullptr;
    if (!lightPicture)
        return;
    Olvarn::GraphicsStateSaver saver(g);
    float a = GetAngle();
    float x0 = mPos.x - type->image_center.x, y0 = mPos.y - type->image_center.y;
    // The light's offset is turned by the piece's angle into the piece's own frame, so the lit
    // side follows the turned picture.
    float rx = light.mPos.x - mPos.x, ry = light.mPos.y - mPos.y;
    if (std::fabs(a) > 0.01f) {
        const Olvarn::OlvarnVector2 turned = Olvarn::Rotated(Olvarn::OlvarnVector2(rx, ry), a);
        rx = turned.x, ry = turned.y;
    }
    int d;
    // Nearly vertical offsets skip atan (which would divide by about zero): downward is 90 and
    // upward is 270. Otherwise atan's -90..90 is moved into 0..359; rx = -1, ry = -1 gives 45 +
    // 180 = 225.
    if (std::fabs(rx) <= 0.01f) {
        d = ry >= 0 ? 90 : 270;
    } else {
        d = static_cast<int>(std::atan(ry / rx) / 3.1415f * 180);
        if (rx < 0)
            d += 180;
        if (d < 0)
            d += 360;
    }
    LightCells cells = LightCellsForDirection(d);
    float f = mAlpha / 255.0f;
    // Both weights are scaled by the piece's alpha, so the lights fade out with the piece.
    float wo = std::max(0.0f, cells.mOddWeight * f), we = std::max(0.0f, cells.mEvenWeight * f);
    g.SetDrawMode(1);
    g.SetModulateImages(true);
    auto drawCell = [&](int cell, float weight) {
        g.SetColor(Olvarn::Color(light.mR, light.mG, light.mB, static_cast<int>(light.mA * weight)));
        if (a == 0) {
            g.DrawImageCellByIndex(lightPicture, static_cast<int>(x0), static_cast<int>(y0), cell);
        } else {
            Olvarn::Rect src = lightPicture->GetCellRect(cell);
            g.DrawImageRotatedAroundInt(lightPicture, static_cast<int>(x0), static_cast<int>(y0), a,
                                        static_cast<int>(type->image_center.x), static_cast<int>(type->image_center.y),
                                        &src);
        }
    };
    drawCell(cells.mOdd, wo);
    drawCell(cells.mEven, we);
}

// A non-zero reach first moves the test point toward the piece's position by up to reach pixels;
// if it is within reach, the position itself is tested. Points closer than 1 pixel are left as
// they are.
bool CElement::HitTest(float px, float py, float reach) const
{
    if (!GetType())
        return false;
    if (reach != 0) {
        float dx = mPos.x - px, dy = mPos.y - py;
        float len = std::sqrt(dx * dx + dy * dy);
        if (len >= 1) {
            if (len < reach) {
                px = mPos.x, py = mPos.y;
            } else {
                px += dx * reach / len;
                py += dy * reach / len;
            }
        }
    }
    FPoint centre = GetCenter();
    // Local coordinates over the mask's 5×5 area, whose corner is the position less the current
    // centre.
    float lx = px - (mPos.x - centre.x), ly = py - (mPos.y - centre.y);
    if (lx < 0 || ly < 0)
        return false;
    // Boxes 20 px wide and 35 px high. A slanted edge with slope √3 then decides whether the point
    // belongs to column c or c - 1. For lx = 10, ly = 10: c = 0, r = 0, v ≈ -7.3, so m = -1 and
    // there is no hit.
    int c = static_cast<int>(lx / 20), r = static_cast<int>(ly / 35);
    if (c > 4 || r > 4)
        return false;
    double h = (r % 2 == 0) ? 35.0 * r : 35.0 * (r + 1);
    double l = 40.0 * (c / 2) + 20;
    double k = ((c % 2) == (r % 2)) ? 1 : -1;
    double v = ly - h + k * kSqrt3 * (lx - l);
    int m;
    if (c % 2 == 1)
        m = ((v < 0 && r % 2 == 1) || (v >= 0 && r % 2 == 0)) ? c - 1 : c;
    else
        m = ((v < 0 && r % 2 == 0) || (v >= 0 && r % 2 == 1)) ? c - 1 : c;
    if (m < 0 || m > 4)
        return false;
    // The mask is stored column by column, five cells to a column.
    return GetShape()[m * 5 + r];
}

} // namespace tilvan
