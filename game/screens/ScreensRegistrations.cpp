// The screens folder's registrations: the info panel's, the level map's and the main menu's rows,
// the panel and map makers of play, and the main menu as the first screen after loading and after every game.
#include "screens/ScreensRegistrations.h"

#include <algorithm>

#include "core/HashMix.h"
#include "data/CPropertyLoader.h"
#include "data/StartupRegistrations.h"
#include "records/CCreateProfileDialog.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "records/CRecordsWindow.h"
#include "records/CUserManagementDialog.h"
#include "screens/CGameScreen.h"
#include "screens/CInfoPanel.h"
#include "screens/CMainMenu.h"
#include "screens/CMainMenuScene.h"
#include "screens/CMapWindow.h"
#include "screens/ScreensSave.h"
#include "shell/CHintRegistry.h"
#include "shell/CScreenHolder.h"
#include "shell/help/CHelpWindow.h"
#include "world/particles/CParticleSystem.h"
#include "world/particles/CSnowEffect.h"

namespace tilvan
{

namespace
{

// A snowfall has hundreds of flakes: room for all of them is made at once.
template <typename Groups, typename Count, typename Area>
void ReserveReach(const Groups& groups, Count count, std::vector<Area>& areas)
{
    size_t total = areas.size();
    for (const auto& group : groups)
        total += count(group.second);
    if (total > areas.capacity())
        areas.reserve(std::max(total, 2 * areas.capacity()));
}

// A flake is drawn unturned at its point (a picture flipped by a negative scale is left the whole
// reach); a particle may be turned.
void AddEffectReach(const CSnowEffect& snow, std::vector<Olvarn::Rect>& areas)
{
    ReserveReach(
        snow.Groups(), [](const auto& flakes) { return flakes.size(); }, areas);
    for (const auto& group : snow.Groups())
        for (const CSnowflake& flake : group.second)
            areas.push_back(flake.image.GetScale() >= 0 ? ImageRect(flake.image, int(flake.x), int(flake.y))
                                                        : ImageReach(flake.image, int(flake.x), int(flake.y)));
}

// Where a particle's draw can touch: unturned, its own rectangle (a picture flipped by a negative scale
// is left the whole reach); turned, what a turn can reach.
Olvarn::Rect ParticleReach(const CParticle& p)
{
    const int x = int(p.x + p.tremble_offset), y = int(p.y);
    if (p.angle == 0)
        return p.image.GetScale() >= 0 ? ImageRect(p.image, x, y) : ImageReach(p.image, x, y);
    return TurnedImageReach(p.image, x, y);
}

void AddEffectReach(const CParticleSystem& system, std::vector<Olvarn::Rect>& areas)
{
    ReserveReach(
        system.Groups(), [](const auto& g) { return g.mParticles.size(); }, areas);
    for (const auto& group : system.Groups())
        for (const CParticle& p : group.second.mParticles)
            if (p.color.mAlpha != 0)
                areas.push_back(ParticleReach(p));
}

void DrawEffect(CSnowEffect& snow, Olvarn::Graphics& g)
{
    snow.Draw(g);
}

// The scene draws by changed areas, and most particles lie outside any one of them: those are left out
// before their turned draw is set up.
void DrawEffect(CParticleSystem& system, Olvarn::Graphics& g)
{
    const Olvarn::Rect clip = g.GetClipRect();
    // A draw's place is truncated after the translation: a pixel more on each side takes that.
    const int dx = int(g.GetTranslateX()), dy = int(g.GetTranslateY());
    system.DrawWhere(g, [&](const CParticle& p) {
        const Olvarn::Rect reach = ParticleReach(p);
        return Olvarn::Rect(reach.mX + dx - 1, reach.mY + dy - 1, reach.mWidth + 2, reach.mHeight + 2).Overlaps(clip);
    });
}

// The flakes are told by their reach alone: nearly all of them move every update.
bool AddEffectParts(const CSnowEffect&, std::vector<CWatchedPart>&)
{
    return false;
}

// Over a kept picture a flake that neither moved nor changed its look is left as the screen shows it.
bool AddEffectDrawnParts(const CSnowEffect& snow, std::vector<Olvarn::PaintPart>& parts)
{
    ReserveReach(
        snow.Groups(), [](const auto& flakes) { return flakes.size(); }, parts);
    for (const auto& group : snow.Groups())
        for (const CSnowflake& flake : group.second) {
            const int x = int(flake.x), y = int(flake.y);
            const Olvarn::Rect area =
                flake.image.GetScale() >= 0 ? ImageRect(flake.image, x, y) : ImageReach(flake.image, x, y);
            const uint64_t look = Olvarn::HashMix(ImageLook(flake.image), uint64_t(uint32_t(x)) << 32 | uint32_t(y));
            parts.push_back({area, Olvarn::HashMix(look, uint64_t(uint32_t(flake.Alpha())))});
        }
    return true;
}

bool AddEffectDrawnParts(const CParticleSystem&, std::vector<Olvarn::PaintPart>&)
{
    return false;
}

void DrawChosenEffect(CSnowEffect& snow, Olvarn::Graphics& g, const std::vector<uint8_t>& chosen)
{
    snow.Draw(g, &chosen);
}

void DrawChosenEffect(CParticleSystem& system, Olvarn::Graphics& g, const std::vector<uint8_t>&)
{
    DrawEffect(system, g);
}

// A particle shows the same while its picture, its place, its turn and its tint do.
bool AddEffectParts(const CParticleSystem& system, std::vector<CWatchedPart>& parts)
{
    for (const auto& group : system.Groups())
        for (const CParticle& p : group.second.mParticles) {
            if (p.color.mAlpha == 0)
                continue;
            const int x = int(p.x + p.tremble_offset), y = int(p.y);
            uint64_t look = Olvarn::HashMix(ImageLook(p.image), uint64_t(uint32_t(x)) << 32 | uint32_t(y));
            look = Olvarn::HashMix(look, Olvarn::FloatBits(p.angle) << 32 | p.color.ToInt());
            parts.push_back({ParticleReach(p), look});
        }
    return true;
}

// The world's snow and particle system, seen by the main menu's scene as its effects.
template <typename Effect> class CWorldSceneEffect : public CSceneEffect
{
public:
    explicit CWorldSceneEffect(std::unique_ptr<Effect> effect) : mEffect(std::move(effect)) {}
    void Update(float ms) override { mEffect->Update(ms); }
    void Draw(Olvarn::Graphics& g) override { DrawEffect(*mEffect, g); }
    bool AddReach(std::vector<Olvarn::Rect>& areas) const override
    {
        AddEffectReach(*mEffect, areas);
        return true;
    }
    bool AddParts(std::vector<CWatchedPart>& parts) const override { return AddEffectParts(*mEffect, parts); }
    bool AddDrawnParts(std::vector<Olvarn::PaintPart>& parts) const override
    {
        return AddEffectDrawnParts(*mEffect, parts);
    }
    void DrawChosen(Olvarn::Graphics& g, const std::vector<uint8_t>& chosen) override
    {
        DrawChosenEffect(*mEffect, g, chosen);
    }

private:
    std::unique_ptr<Effect> mEffect;
};

void InstallSceneEffects()
{
    CMainMenuSceneMakers& makers = MainMenuSceneMakers();
    makers.mSnow = [](const std::string& scriptPath) -> std::unique_ptr<CSceneEffect> {
        std::unique_ptr<CSnowEffect> snow = CSnowEffect::Create(scriptPath);
        if (!snow)
            return nullptr;
        return std::make_unique<CWorldSceneEffect<CSnowEffect>>(std::move(snow));
    };
    makers.mParticles = [](CScript& host) -> std::unique_ptr<CSceneEffect> {
        auto system = std::make_unique<CParticleSystem>("init", "update", &host, false);
        system->CallScript();
        return std::make_unique<CWorldSceneEffect<CParticleSystem>>(std::move(system));
    };
    makers.mRegisterParticleClasses = &RegisterParticleClasses;
}

} // namespace

void RegisterScreens(CStartupRegistrations& steps)
{
    AddScreensSaveRegistrations(steps);
    steps.Add(EStartupStep::FolderComponents, [] {
        SetPropertyComponent(
            EPropertyComponent::LevelMap,
            {&DeclareMapSchema, [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadMapConfig(r); }});
        SetPropertyComponent(
            EPropertyComponent::MainMenuImages,
            {&DeclareMainMenuImageSchema, [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadImageConfig(r); }});
        SetPropertyComponent(
            EPropertyComponent::MainMenuLogo,
            {&DeclareMainMenuLogoSchema, [](CXmlDataReader& r, Olvarn::ResourceManager*) { LoadLogoConfig(r); }});
        SetPropertyComponent(EPropertyComponent::InfoPanel,
                             {&CInfoPanel::DeclareSchema,
                              [](CXmlDataReader& r, Olvarn::ResourceManager*) { CInfoPanel::LoadConfig(r); },
                              &CInfoPanel::CheckConfig});
        PlayMakers().mPanel = [](CPlay& play) { return std::make_unique<CInfoPanel>(play); };
        PlayMakers().mMap = [](CGameStateHost* host, bool newGame) -> CGameState* {
            return new CMapWindow(host, newGame);
        };
        CScreenHolder::SetFirstScreenMaker([]() -> CScreen* { return new CMainMenu(); });
        CGameScreen::SetMainMenuMaker([]() -> CScreen* { return new CMainMenu(); });
        CMainMenuWindows& windows = MainMenuWindows();
        windows.mRecords = []() -> Olvarn::Dialog* {
            return new CRecordsWindow(true, CRecords::Instance(), CProfiles::Instance());
        };
        windows.mHelp = [](CScreen* owner) -> Olvarn::Dialog* { return new CHelpWindow(owner, true); };
        windows.mUserManagement = []() -> Olvarn::Dialog* { return new CUserManagementDialog(CProfiles::Instance()); };
        windows.mCreateProfile = [](const std::string& name) -> Olvarn::Dialog* {
            return new CCreateProfileDialog(CProfiles::Instance(), true, name);
        };
        InstallSceneEffects();
        // Hints are offered or not as the current player chose; without a player they are.
        CHintRegistry::Instance().SetShowHintsAccess(
            [] {
                CProfile* profile = CProfiles::Instance().GetCurrentProfile();
                return !profile || profile->show_hints;
            },
            [](bool show) {
                if (CProfile* profile = CProfiles::Instance().GetCurrentProfile())
                    profile->show_hints = show;
            });
    });
}

} // namespace tilvan
