// Shows the main menu's snow and a scripted particle fountain over the main menu's picture in a real
// window, for looking at them (under Xvfb for a screenshot). Run it in the folder the game's data was
// laid out in (build/bin):  world_particle_show [updates]   (it closes itself after that many).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/OlvarnAppBase.h"
#include "graphics/Graphics.h"
#include "resources/ResourceManager.h"
#include "shell/CImage.h"
#include "shell/GameServices.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"
#include "world/particles/CParticleScript.h"
#include "world/particles/CParticleSystem.h"
#include "world/particles/CSnowEffect.h"

using namespace tilvan;

namespace
{

// The window's size, which the widget also fills.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Sparks and soft dots rising from a point and falling back, cooling as they go.
constexpr const char* kFountain = R"(
function init(system)
    add_color_decay_action(system, color(255, 240, 200, 255), color(255, 80, 40, 0), 800)
end
function update(system, ms)
    for i = 1, 3 do
        local p = particle_class(i == 1 and "IMAGE_PARTICLE_STAR" or "IMAGE_PARTICLE_DOT", vector2(700, 520), 0,
            1400 + math.random(0, 800))
        p.vel = vector2(math.random(-90, 90), math.random(-330, -220))
        p.acc = vector2(0, 300)
        p:set_scaling(1.4, 0.5)
        system:emit(i, p)
    end
end
)";

// Draws the menu picture, the snow and the fountain, advancing both effects by a fixed 10 ms per
// frame whatever time really passed. Members are built in declaration order, and the script must
// be run before the particle system is made from its init and update functions.
class ShowWidget : public Olvarn::Widget
{
public:
    ShowWidget()
        : mBack("IMAGE_MAINMENU_BACK"), mSnow(CSnowEffect::Create("scripts/main_snow.lua")),
          mScript(std::make_unique<CParticleScript>("particle_show.lua", ""))
    {
        mScript->Run();
        mFountain = std::make_unique<CParticleSystem>("init", "update", mScript.get(), true);
    }
    void Update() override
    {
        mSnow->Update(10);
        mFountain->Update(10);
        // Asks for a redraw every frame, since both effects move on each update.
        Invalidate();
    }
    void Draw(Olvarn::Graphics& g) override
    {
        mBack.DrawAt(g, 0, 0);
        mSnow->Draw(g);
        // The saver restores the draw mode when Draw returns, so the additive mode used for the
        // fountain reaches nothing drawn later.
        Olvarn::GraphicsStateSaver saver(g);
        g.SetDrawMode(Olvarn::Graphics::DRAWMODE_ADDITIVE);
        mFountain->Draw(g);
    }

private:
    CImage mBack;
    std::unique_ptr<CSnowEffect> mSnow;
    std::unique_ptr<CParticleScript> mScript;
    std::unique_ptr<CParticleSystem> mFountain;
};

class ShowApp : public Olvarn::OlvarnAppBase
{
public:
    explicit ShowApp(int updates) : mUpdates(updates)
    {
        Product().mName = "ParticleShow";
        Product().mVersion = "ParticleShow 1";
        Settings().SetKey("Quendril\\ParticleShow");
        DisplayControl().Mode().mWidth = kWidth;
        DisplayControl().Mode().mHeight = kHeight;
        Sound().SetNoSound(true);
        Lifecycle().SetOnlyOneCopy(false);
        Lifecycle().SetCmdLineParsed(true);
        services::InstallFrameworkApp(this);
    }
    // The app is shut down before the widget is taken from the manager and deleted, and the
    // framework app is uninstalled last.
    ~ShowApp() override
    {
        OlvarnAppBase::ShutDownApp();
        if (mWidget) {
            GetWidgetManager()->RemoveWidget(mWidget);
            delete mWidget;
        }
        services::InstallFrameworkApp(nullptr);
    }

    // Stays in the folder it was started in, where the data and the written script are.
    bool KeepCurrentDirectory(const std::string&) override { return true; }

    void OnInitDone() override
    {
        // Resources are loaded before the widget is made, because its constructor looks up the
        // menu picture and starts the snow script.
        GetResourceManager()->ReadManifest("properties/resources.xml");
        GetResourceManager()->LoadGroup("MainMenu");
        GetResourceManager()->LoadGroup("Game");
        mWidget = new ShowWidget();
        mWidget->Resize(0, 0, kWidth, kHeight);
        GetWidgetManager()->AddWidget(mWidget);
    }

    void UpdateAppOnce() override
    {
        OlvarnAppBase::UpdateAppOnce();
        // Closes once more than mUpdates updates have run.
        if (Loop().UpdateCount() > mUpdates)
            ShutDownApp();
    }

private:
    int mUpdates;
    ShowWidget* mWidget = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    // Defaults to 3000 updates; an argument that is not a number gives 0, which closes after the
    // first update.
    const int updates = argc > 1 ? std::atoi(argv[1]) : 3000;
    {
        // The fountain script is written to the current folder for CParticleScript to load and
        // removed after the run; failing to write it ends with status 1.
        FILE* f = std::fopen("particle_show.lua", "w");
        if (!f)
            return 1;
        std::fputs(kFountain, f);
        std::fclose(f);
    }
    ShowApp app(updates);
    app.InitApp();
    app.RunApp();
    std::remove("particle_show.lua");
    return 0;
}
