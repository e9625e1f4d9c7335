// Fuzz target: a profiles file as the game uses it. It is read as the process's profiles, and its
// current profile is taken up by the level map, at the start of a game (dots up to the profile's
// furthest level) and when a game goes on (the player's level as the profile gives it).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzApp.h"
#include "board/CPlayerInfo.h"
#include "data/CLevelInfo.h"
#include "data/CStringTable.h"
#include "records/CProfiles.h"
#include "screens/CMapWindow.h"
#include "shell/GameServices.h"

using namespace tilvan;

namespace
{
class Host : public CGameStateHost
{
public:
    void SetState(CGameState* next) override { delete next; }
    void ReturnToMainMenu() override {}
    bool IsLoaded() const override { return true; }
    bool LoadingFailed() const override { return false; }
    void AbortLoading() override {}
};

// A campaign of 12 levels and the map's 12 dots, every fourth one big.
void MakeCampaign()
{
    for (int i = 0; i < 12; ++i) {
        CLevelDefinitions::Instance().mLevels.emplace_back();
        AssignLocalized(CLevelDefinitions::Instance().mLevels.back().name, "L" + std::to_string(i + 1));
        CMapDotRow dot;
        dot.x = 10.0f * i;
        dot.y = 20;
        dot.mBig = i % 4 == 3;
        MapConfig().dots.push_back(dot);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzsupport::FuzzApp* app = [] {
        fuzzsupport::EnterScratchFolder();
        // The profiles are the process's own: read from the scratch folder (empty) on first use.
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd))
            std::abort();
        setenv("XDG_DATA_HOME", cwd, 1);
        auto* made = new fuzzsupport::FuzzApp();
        services::InstallFrameworkApp(made);
        MakeCampaign();
        return made;
    }();
    (void)app;
    CProfiles& profiles = CProfiles::Instance();
    if (!profiles.Parse(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    Host host;
    for (bool newGame : {true, false}) {
        CPlayerInfo& player = CPlayerInfo::Instance();
        player.Reset();
        CProfile* current = profiles.EnsureCurrentProfile();
        if (!newGame && current)
            player.level = current->max_level;
        CMapWindow map(&host, newGame);
        map.Activate();
        map.Deactivate();
    }
    return 0;
}
