// Installs the world's effects as the board's and the level's makers.
#include "world/effects/LevelEffectMakers.h"

#include "board/CElement.h"
#include "board/CElementEffect.h"
#include "board/CLevelEffect.h"
#include "data/CDataError.h"
#include "data/CLevelInfo.h"
#include "world/effects/CBlinkEffect.h"
#include "world/effects/CBonusClockEffect.h"
#include "world/effects/CBonusEffect.h"
#include "world/effects/CDelayedEffect.h"
#include "world/effects/CFadeElementEffect.h"
#include "world/effects/CFadeImageEffect.h"
#include "world/effects/CFloatingScoreEffect.h"
#include "world/effects/CLevelComplete.h"
#include "world/effects/COnInsertEffect.h"
#include "world/effects/CPearlEffect.h"
#include "world/effects/CSpreadEffect.h"
#include "world/effects/CStartLevel.h"
#include "world/effects/CTitleDrop.h"
#include "world/particles/CTextDropEffect.h"

namespace tilvan
{

namespace
{

// The level's titles as letters of the animated text.
class CTextDropTitle : public CTitleDrop
{
public:
    explicit CTextDropTitle(Olvarn::Font* font) : mDrop(font) {}
    void AddText(const std::string& text, Olvarn::OlvarnVector2 position, float targetY, Olvarn::Color color,
                 float startSpeed, int duration, int step) override
    {
        mDrop.AddText(text, position, targetY, color, startSpeed, duration, step);
    }
    int DropOut(float startSpeed, int duration, int step) override { return mDrop.DropOut(startSpeed, duration, step); }
    void Update(float ms) override { mDrop.Update(ms); }

private:
    CTextDropEffect mDrop;
};

} // namespace

// Level makers are written straight into the registry that LevelEffectMakers returns, while the
// piece makers are first gathered in a local set and then handed over in one call to
// SetEffectMakers.
void InstallEffectMakers()
{
    using namespace level_effects;
    CLevelEffectMakers& level = LevelEffectMakers();
    level.mStartLevel = [](CLevelView& view) { return std::make_shared<CStartLevel>(view); };
    level.mLevelComplete = [](CLevelView& view) { return std::make_shared<CLevelComplete>(view); };
    level.mFloatingScore = [](int score, FPoint pos) { return std::make_shared<CFloatingScoreEffect>(score, pos); };
    level.mBonusClock = [](CLevelView& view, int ms) { return std::make_shared<CBonusClockEffect>(view, ms); };
    level.mFadeElement = [](const CElement& e, int ms) { return std::make_shared<CFadeElementEffect>(e, ms); };
    level.mFadeImage = [](const CImage& image, FPoint pos, int ms) {
        return std::make_shared<CFadeImageEffect>(image, pos, ms);
    };
    level.mPearl = [](FPoint pos) { return std::make_shared<CPearlEffect>(pos); };
    // The score-pearl maker ignores its integer argument, so each score pearl is built the same
    // way.
    level.mScorePearl = [](int) { return std::make_shared<CScorePearlEffect>(); };
    level.mSpread = [](const CElement& e, int lifeMs, float factor, int maxCount) {
        return std::make_shared<CSpreadEffect>(e, lifeMs, factor, maxCount);
    };
    // The title drop is built from the font by the adapter above, so the level's titles fall as
    // letters of a CTextDropEffect.
    SetTitleDropMaker([](Olvarn::Font* font) { return std::make_shared<CTextDropTitle>(font); });

    using namespace element_effects;
    CEffectMakers piece;
    piece.mBonus = [](CElement& e) { return std::make_shared<CBonusEffect>(e); };
    piece.mOnInsert = [](CElement& e) { return std::make_shared<COnInsertEffect>(e); };
    // The blink time arrives as a float and is cut to whole milliseconds, so 16.7 becomes 16.
    piece.mBlink = [](CElement& e, float ms) { return std::make_shared<CBlinkEffect>(e, int(ms)); };
    // A delayed insert is the same COnInsertEffect as mOnInsert, wrapped in a CDelayedEffect that
    // holds it back for the delay.
    piece.mDelayedOnInsert = [](CElement& e, float delay) {
        return std::make_shared<CDelayedEffect>(delay, std::make_shared<COnInsertEffect>(e));
    };
    SetEffectMakers(std::move(piece));
}

void CheckBonusLevelTimes()
{
    // Every level definition is checked, and the first bonus level whose time is 0 or negative
    // throws, naming its file and row. A time of 0 therefore fails, while a time of 1 passes.
    for (const CLevelInfo& level : CLevelDefinitions::Instance().mLevels)
        if (level.mBonus && level.time <= 0)
            throw CDataError(level.mSourceFile, "level", level.mSourceRow, "time",
                             "a bonus level's time must be above 0");
}

} // namespace tilvan
