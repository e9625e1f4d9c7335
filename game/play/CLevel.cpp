// The level: beginning from a definition, the two-clock update of its parts and the end check.
#include "play/CLevel.h"

#include "board/BoardConfig.h"
#include "board/BonusKinds.h"
#include "data/CLevelInfo.h"
#include "play/CPlay.h"
#include "play/PlayHooks.h"
#include "shell/GameServices.h"
#include "world/environment/CEnvironment.h"

namespace tilvan
{

namespace
{

CPipeline* gCurrentPipeline = nullptr;

} // namespace

CPipeline* CLevel::CurrentPipeline()
{
    return gCurrentPipeline;
}

CLevel::CLevel(CPlay* owner) : CLayerObject(true, 0), owner(owner), pipeline(&water), creator(&pipeline, &grid)
{
    CPlayerInfo::Instance().SetCurrentLevel(this);
    gCurrentPipeline = &pipeline;
    SetCurrentLevelView(this);
    // The pieces draw their lit pass only when the application draws in 3D.
    CElement::SetUse3D(services::Is3DEnabled());
    environment = std::make_unique<CEnvironment>(this, &pipeline, &birds);
}

CLevel::~CLevel()
{
    mEffects.clear();
    environment.reset();
    if (CurrentLevelView() == this)
        SetCurrentLevelView(nullptr);
    // Nothing may reach this level's pipeline or the level through the player once it is gone.
    if (gCurrentPipeline == &pipeline)
        gCurrentPipeline = nullptr;
    CPlayerInfo::Instance().WithdrawCurrentLevel(this);
}

bool CLevel::Begin(int index)
{
    mWinning = false;
    pipeline.Reset();
    definition = GetLevelInfo(index);
    if (!definition)
        return false;
    state = started ? normal : before_start;
    if (definition->location)
        SetLayer(definition->location->level_z);
    water.SetNight(definition->location && definition->location->mNight);
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.is_bonus_level = definition->mBonus;
    time_left = 0;
    if (definition->mBonus) {
        time_left = static_cast<float>(definition->time) * 1000.0f;
        if (auto& make = level_effects::LevelEffectMakers().mBonusClock)
            AddEffect(make(*this, static_cast<int>(time_left)));
    }
    grid.Configure(*definition);
    environment->SetLevel(definition);
    CCreatorPlayer view = player.CreatorView();
    creator.Begin(*definition, view);
    player.TakeCreatorFlags(view);
    fire.Begin(*definition);
    creator.SetTimeLeft(0);
    if (player.IsPearlLevel(index))
        grid.AddPearl();
    // The start sequence belongs to the scenery's effects; without one the level runs at once.
    if (!started) {
        auto& make = level_effects::LevelEffectMakers().mStartLevel;
        if (make)
            AddEffect(make(*this));
        else
            Start();
    }
    return true;
}

void CLevel::StartEnvironment()
{
    environment->Start();
}

void CLevel::MeltScenery(int ms)
{
    environment->Melt(ms);
}

void CLevel::Start()
{
    state = normal;
    started = true;
    creator.SetTimeLeft(0);
}

void CLevel::BringNextElement()
{
    if (!is_bonus())
        creator.SetTimeLeft(0);
}

bool CLevel::is_bonus() const
{
    return definition && definition->mBonus;
}

int CLevel::get_number() const
{
    return definition ? definition->mNumber : -1;
}

void CLevel::AddEffect(level_effects::EffectPtr effect)
{
    if (effect)
        mEffects.push_back(std::move(effect));
}

void CLevel::OnScorePearls(int pearls)
{
    if (auto& make = level_effects::LevelEffectMakers().mScorePearl)
        AddEffect(make(pearls));
}

void CLevel::Update(float scaled, float real)
{
    CElement::SetUse3D(services::Is3DEnabled());
    // This order is part of the game: a seeded game draws its random numbers in it, and the
    // feedback script and the end check see what the steps before them did this frame.
    if (started && state != ending) {
        creator.Update(scaled);
        CPlayerInfo::Instance().AddPlayTime(real);
    }
    for (auto& e : mEffects)
        e->Update(scaled);
    mEffects.remove_if([](const level_effects::EffectPtr& e) { return e->IsFinished(); });
    // The scenery and the fire run on the real clock: a slowed game does not slow the sea or the flames.
    environment->Update(real);
    grid.Update(scaled);
    water.Update(scaled);
    fire.Update(real);
    pipeline.Update(scaled);
    birds.Update(scaled);
    EndCheck(scaled);
}

int CLevel::NextState(int state, int result, bool effectsRunning)
{
    const bool decided = result == win || result == lose;
    switch (state) {
    case normal:
    case danger:
        return decided ? ending : result;
    case ending:
        return decided && !effectsRunning ? result : ending;
    default:
        return state;
    }
}

int CLevel::BoardResult(float scaled)
{
    int result = pipeline.is_nearly_full ? danger : normal;
    if (pipeline.is_full)
        result = lose;
    if (is_bonus()) {
        if (state != ending)
            time_left -= scaled;
        if (time_left <= 0)
            result = lose;
    }
    if (grid.IsFull())
        result = win;
    return result;
}

void CLevel::EndCheck(float scaled)
{
    if (!started || state == win || state == lose)
        return;
    const int result = BoardResult(scaled);
    const int next = NextState(state, result, !mEffects.empty());
    if (next == ending && state != ending)
        EnterEnding(result);
    else
        state = next;
}

void CLevel::EnterEnding(int result)
{
    // The script's hook sees the result the level ended with.
    state = result;
    mWinning = result == win;
    CallPlayHook("on_end_level", this);
    if (owner)
        owner->AddPause(1.0f, 0);
    state = ending;
    // A won level and any end of a bonus level show the level-complete sequence in place of the
    // running effects; the loss of an ordinary level lets them finish first.
    if (mWinning || is_bonus()) {
        if (pipeline.HasBonusElement())
            CPlayerInfo::Instance().statistic.bonus_lost = true;
        mEffects.clear();
        if (auto& make = level_effects::LevelEffectMakers().mLevelComplete)
            AddEffect(make(*this));
    }
}

void CLevel::Draw(Olvarn::Graphics& g)
{
    water.DrawBack(g);
    grid.Draw(g);
    if (mGridOverlay)
        grid.DrawOverlay(g);
    fire.Draw(g);
    birds.Draw(g);
    pipeline.Draw(g);
}

void CLevel::DrawFront(Olvarn::Graphics& g)
{
    water.DrawFront(g);
    for (auto& e : mEffects)
        e->Draw(g);
}

void CLevel::FillGrid()
{
    for (int c = 0; c < CGrid::kColumns; ++c)
        for (int r = 0; r < CGrid::kRows; ++r) {
            CGridCell* cell = grid.GetCell(c, r);
            if (!cell || !cell->mEnabled || !cell->mFree)
                continue;
            CElement e(14, 0);
            // Insertion snaps the shape 35 pixels lower than its anchor.
            e.SetPosition(cell->mCenter.x, cell->mCenter.y - 35);
            if (!cell->mUp)
                e.StepRotation();
            grid.InsertElement(e);
        }
}

} // namespace tilvan
