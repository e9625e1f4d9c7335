// The living picture behind the main menu: water, snow, sun, pictures placed by data, a scripted
// particle system, and the property rows that place them and the publisher logos.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Rect.h"
#include "screens/CAreaWatch.h"
#include "shell/CImage.h"
#include "shell/CLayerObject.h"
#include "widgets/KeptPicture.h"
#include "widgets/Widget.h"
#include "world/scenery/CSun.h"
#include "world/scenery/CWater.h"

namespace Olvarn
{
class Graphics;
}

namespace tilvan
{

class CBasicScript;
class CScript;
class CXmlDataReader;

struct CMainMenuLogoRow {
    std::string image;
    float x = 0;
    float y = 0;
    std::string hyperlink;
};

struct CMainMenuPictureRow {
    // The layer of a picture drawn above the menu and its buttons.
    static constexpr int kTop = -1;
    std::string image;
    float x = 0;
    float y = 0;
    int z = 0;
};

// Filled while the property files load; the tables only grow.
struct CMainMenuConfig {
    std::vector<CMainMenuLogoRow> logoRows;
    std::vector<CMainMenuPictureRow> pictureRows;
    int waterY = 0;
    int waterZ = 0;
};
CMainMenuConfig& MainMenuConfig();

void DeclareMainMenuImageSchema(CXmlDataReader& reader);
void DeclareMainMenuLogoSchema(CXmlDataReader& reader);
// "mainmenu_logo" rows, appended in file order.
void LoadLogoConfig(CXmlDataReader& reader);
// "mainmenu_image" rows, appended; the last "mainmenu_water" row read sets the water.
void LoadImageConfig(CXmlDataReader& reader);

// One of the scene's world effects, seen from the scene: advanced by milliseconds and drawn.
class CSceneEffect
{
public:
    virtual ~CSceneEffect() = default;
    virtual void Update(float ms) = 0;
    virtual void Draw(Olvarn::Graphics& g) = 0;
    // Adds the areas a draw now touches; false when the effect cannot tell, so it may touch anything.
    virtual bool AddReach(std::vector<Olvarn::Rect>& areas) const { return false; }
    // Adds each thing a draw now draws, in the order drawn: where it can touch and a number that
    // changes when what it shows does. False when the effect cannot tell; then only its reach is known.
    virtual bool AddParts(std::vector<CWatchedPart>& parts) const { return false; }
    // Adds each thing a draw now draws, in the order drawn, as DrawChosen tells them apart; false when
    // the effect cannot draw some of them alone.
    virtual bool AddDrawnParts(std::vector<Olvarn::PaintPart>& parts) const { return false; }
    // Draws, of the things AddDrawnParts told, those whose flag is set (any past the flags too).
    virtual void DrawChosen(Olvarn::Graphics& g, const std::vector<uint8_t>& chosen) { Draw(g); }
};

// How the scene gets the world's snow and particle system. The world installs them; while a maker
// is missing the scene shows no snow or no particles and says so in the log once.
struct CMainMenuSceneMakers {
    // A snow field run by the script at that path.
    std::function<std::unique_ptr<CSceneEffect>(const std::string& scriptPath)> mSnow;
    // A particle system named "init" / "update" on the host, whose script has run; it calls "init".
    std::function<std::unique_ptr<CSceneEffect>(CScript& host)> mParticles;
    // Registers the particle classes in the host's state before its script runs.
    std::function<void(lua_State* state)> mRegisterParticleClasses;
};
CMainMenuSceneMakers& MainMenuSceneMakers();

// A picture above the menu's buttons: a top-level widget that draws its image where the image is.
class CMainMenuPicture : public Olvarn::Widget
{
public:
    CMainMenuPicture(const std::string& imageId, int x, int y);
    void Update() override;
    void Draw(Olvarn::Graphics& g) override;

    CImage mImage;
};

class CMainMenuScene
{
public:
    static constexpr const char* kSnowScript = "scripts/main_snow.lua";
    static constexpr const char* kParticleScript = "scripts/mainmenu.lua";
    static constexpr int kParticleLayer = 1000;
    static constexpr int kSunLayer = 1;

    CMainMenuScene();
    ~CMainMenuScene();
    CMainMenuScene(const CMainMenuScene&) = delete;
    CMainMenuScene& operator=(const CMainMenuScene&) = delete;

    // Places the pictures, the water line and the snow; on every attach of the menu.
    void Build();
    // Takes the top pictures and the snow out of the widget tree, as the menu leaves it: left there,
    // they would go on blending over the last picture of a screen no longer drawn under them.
    void RemoveWidgets();
    void Update(float ms);
    void DrawFrontWater(Olvarn::Graphics& g);
    // The areas whose picture may have changed since the last call, on top of what was asked before:
    // where each moving part was and where it is now. Called as a frame begins, once all its updates
    // ran. False when some part cannot tell, and the whole screen must be drawn again.
    bool TakeChangedAreas(std::vector<Olvarn::Rect>& areas);

    const CWater& Water() const { return water; }
    int WaterLayer() const { return mWaterLayer.GetLayer(); }
    const CSun& Sun() const { return sun; }
    const std::vector<std::unique_ptr<CLayerImage>>& LayerImages() const { return layerImages; }
    const std::vector<std::unique_ptr<CMainMenuPicture>>& TopPictures() const { return topPictures; }
    Olvarn::Widget& SnowWidget() { return *snowWidget; }
    // With a kept picture below the snow, the snow is drawn whole every frame over it and its flakes
    // are no longer among the changed areas; a change either way makes the next areas whole.
    void SetSnowOverKeptPicture(bool kept);
    bool SnowOverKeptPicture() const { return snowWidget->mOverKeptPicture; }
    bool HasSnow() const;
    // Whether the band under the water's back rows is kept for each look of the rows (on unless a test
    // compares the frames without it), and how many such bands are kept now.
    static void SetKeepWaterBands(bool on);
    size_t KeptWaterBands() const { return mBackRows.size(); }
    bool HasParticles() const { return particles != nullptr; }
    // Where each part of the scene may draw now, by name (the pictures, the water's back and front
    // rows, the sun, the particles), for a benchmark to weigh what a frame draws of each.
    std::vector<std::pair<const char*, std::vector<Olvarn::Rect>>> PartExtents() const;

private:
    // Draws one member of the scene at a layer of the draw-layer list.
    class CDrawAt : public CLayerObject
    {
    public:
        CDrawAt(int layer, std::function<void(Olvarn::Graphics&)> draw)
            : CLayerObject(true, layer), mDraw(std::move(draw))
        {
        }
        void Draw(Olvarn::Graphics& g) override { mDraw(g); }

    private:
        std::function<void(Olvarn::Graphics&)> mDraw;
    };

    // The snow's top-level widget: drawn after everything, not clipped to its 1 x 1 rectangle.
    class CSnowWidget : public Olvarn::Widget
    {
    public:
        CSnowWidget();
        void Update() override;
        void Draw(Olvarn::Graphics& g) override;
        // Where the flakes are now: over a kept picture only those places are shown again.
        bool AddPaintReach(std::vector<Olvarn::Rect>& areas) const override;
        // Flake by flake: one that stands as drawn need not be drawn again.
        bool AddPaintParts(std::vector<Olvarn::PaintPart>& parts) const override;
        void ChoosePaintParts(const std::vector<uint8_t>* chosen) override { mChosen = chosen; }

        std::unique_ptr<CSceneEffect> mEffect;
        bool mOverKeptPicture = false;
        const std::vector<uint8_t>* mChosen = nullptr;
    };

    // One of the scene's pictures on the draw-layer list. Drawn first, as the ground, it leaves the
    // water's band where the band kept for the rows' look will be copied over it.
    class CScenePicture : public CLayerImage
    {
    public:
        CScenePicture(const std::string& imageName, Olvarn::OlvarnVector2 at, int layer, CMainMenuScene& scene)
            : CLayerImage(imageName, at, layer), mScene(scene)
        {
        }
        void Draw(Olvarn::Graphics& g) override;
        void DrawWhole(Olvarn::Graphics& g) { CLayerImage::Draw(g); }

    private:
        CMainMenuScene& mScene;
    };

    // All that decides what the water's back rows and the picture under them show, when nothing else
    // drawn before them reaches their band: the rows' look, the picture under them and the draw mode
    // (both are drawn in their own colours).
    struct CBackRowsKey {
        CWater::Look water;
        const Olvarn::Image* ground = nullptr;
        uint64_t groundLook = 0;
        Olvarn::Rect groundRect;
        Olvarn::Rect band;
        int drawMode = 0;
        bool operator==(const CBackRowsKey& o) const
        {
            return water == o.water && ground == o.ground && groundLook == o.groundLook && groundRect == o.groundRect &&
                   band == o.band && drawMode == o.drawMode;
        }
    };
    struct CBackRows {
        CBackRowsKey key;
        Olvarn::SavedPixels pixels;
    };

    // The key of the back rows drawn with g now, or none when something else could show in their band.
    std::optional<CBackRowsKey> BackRowsKey(const Olvarn::Graphics& g, const Olvarn::Rect& band) const;
    // The rows of the back pass on the picture drawn on, across all of it.
    Olvarn::Rect BackBand(const Olvarn::Image* dest) const;
    // What of the band a draw with g need not have under it from the ground: where a kept band of the
    // rows' look is copied over it; empty unless the picture is that ground. Remembered for the rows.
    Olvarn::Rect LeaveBandToRows(CScenePicture& picture, const Olvarn::Graphics& g);
    // The water's back rows over what lies under them: from the kept band of the same look where there
    // is one, else drawn (and kept, when the whole band was drawn).
    void DrawWaterBack(Olvarn::Graphics& g);
    // Where the moving parts draw now, but for the particles when they tell their parts; false when one
    // cannot tell.
    bool CollectReach(std::vector<Olvarn::Rect>& areas, bool withParticles) const;
    // Adds where the particles' parts changed since the last call; false when that is not known, and
    // the particles are then among the moving parts.
    bool TakeParticleChanges(std::vector<Olvarn::Rect>& areas);
    // Where the water's rows draw; empty without a wave picture.
    Olvarn::Rect WaterBand() const;
    // Where the sun's disc and halo can change pixels; they are drawn cut to it.
    Olvarn::Rect SunReach() const;
    void DrawSun(Olvarn::Graphics& g);

    CDrawAt particleLayer;
    CWater water;
    CDrawAt mWaterLayer;
    std::unique_ptr<CSnowWidget> snowWidget;
    CSun sun;
    std::unique_ptr<CBasicScript> script;
    std::unique_ptr<CSceneEffect> particles;
    CDrawAt sunLayer;
    std::vector<std::unique_ptr<CLayerImage>> layerImages;
    std::vector<std::unique_ptr<CMainMenuPicture>> topPictures;
    // The reach of the moving parts at the last TakeChangedAreas, and the pictures' looks then.
    std::vector<Olvarn::Rect> mLastReach;
    bool mReachKnown = false;
    CAreaWatch mPictureWatch;
    // The particles, when they tell their parts: most glint in place for many updates, and only those
    // that changed are drawn again.
    CAreaWatch mParticleWatch;
    bool mParticlePartsKnown = false;
    // Room for the lists a take of the changed areas fills, kept from one take to the next.
    std::vector<CWatchedPart> mPartsRoom;
    std::vector<Olvarn::Rect> mReachRoom;
    std::vector<Olvarn::Rect> mParticleChangesRoom;
    // What the water showed, and where, when its band was last told.
    CWater::Look mWaterLook;
    Olvarn::Rect mWaterBand;
    // The band under the back rows as drawn, one for each look the rows took: the rows run through
    // their cels and come back, and each area of the band drawn again is then one copy.
    std::vector<CBackRows> mBackRows;
    // What the ground left of the band in this draw, for the rows to fill, and the ground.
    Olvarn::Rect mGroundLeft;
    CScenePicture* mGroundLeftBy = nullptr;
};

} // namespace tilvan
