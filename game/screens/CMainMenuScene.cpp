// The main menu's scene, its property rows and its picture widgets.
#include "screens/CMainMenuScene.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <utility>

#include "data/CXmlDataReader.h"
#include "data/DataValues.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Log.h"
#include "shell/GameServices.h"
#include "shell/GameTiming.h"
#include "shell/script/CScript.h"
#include "widgets/WidgetContainer.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

constexpr float kPictureStepMs = 10.0f;
constexpr float kSunX = 100, kSunY = 90;

bool gKeepWaterBands = true;

// Each missing world effect is reported once per run, not once per menu.
void ReportMissing(const char* what)
{
    static bool snowReported = false, particlesReported = false;
    bool& reported = std::string(what) == "snow" ? snowReported : particlesReported;
    if (reported)
        return;
    reported = true;
    Olvarn::LogWrite(Olvarn::LogLevel::Warning, "main menu: no %s effect is installed; the scene shows none", what);
}

int PictureLayer(const std::string& z)
{
    return z == "top" ? CMainMenuPictureRow::kTop : std::atoi(z.c_str());
}

} // namespace

CMainMenuConfig& MainMenuConfig()
{
    static CMainMenuConfig config;
    return config;
}

CMainMenuSceneMakers& MainMenuSceneMakers()
{
    static CMainMenuSceneMakers makers;
    return makers;
}

void DeclareMainMenuImageSchema(CXmlDataReader& reader)
{
    for (const char* a : {"image", "pos", "z"})
        reader.DeclareAttribute("mainmenu_image", a, "");
    for (const char* a : {"y", "z"})
        reader.DeclareAttribute("mainmenu_water", a, "");
}

void DeclareMainMenuLogoSchema(CXmlDataReader& reader)
{
    for (const char* a : {"image", "pos", "hyperlink"})
        reader.DeclareAttribute("mainmenu_logo", a, "");
}

void LoadLogoConfig(CXmlDataReader& reader)
{
    std::vector<CMainMenuLogoRow>& rows = MainMenuConfig().logoRows;
    int count = reader.GetRowCount("mainmenu_logo");
    rows.reserve(rows.size() + size_t(count));
    for (int i = 0; i < count; ++i) {
        CMainMenuLogoRow row;
        CFloatPair pos;
        reader.GetRow("mainmenu_logo", i, row.image, pos, row.hyperlink);
        row.x = pos.mX;
        row.y = pos.mY;
        rows.push_back(row);
    }
}

void LoadImageConfig(CXmlDataReader& reader)
{
    CMainMenuConfig& config = MainMenuConfig();
    for (int i = 0, n = reader.GetRowCount("mainmenu_image"); i < n; ++i) {
        CMainMenuPictureRow row;
        CFloatPair pos;
        std::string z;
        reader.GetRow("mainmenu_image", i, row.image, pos, z);
        row.x = pos.mX;
        row.y = pos.mY;
        row.z = PictureLayer(z);
        config.pictureRows.push_back(row);
    }
    for (int i = 0, n = reader.GetRowCount("mainmenu_water"); i < n; ++i)
        reader.GetRow("mainmenu_water", i, config.waterY, config.waterZ);
}

CMainMenuPicture::CMainMenuPicture(const std::string& imageId, int x, int y) : mImage(imageId, x, y)
{
    Resize(0, 0, 1, 1);
    mClipToBounds = false;
    mAcceptsMouse = false;
}

void CMainMenuPicture::Update()
{
    mImage.Update(kPictureStepMs);
}

void CMainMenuPicture::Draw(Olvarn::Graphics& g)
{
    mImage.Draw(g);
}

CMainMenuScene::CSnowWidget::CSnowWidget()
{
    Resize(0, 0, 1, 1);
    mClipToBounds = false;
    mAcceptsMouse = false;
}

void CMainMenuScene::CSnowWidget::Draw(Olvarn::Graphics& g)
{
    if (mEffect && mChosen)
        mEffect->DrawChosen(g, *mChosen);
    else if (mEffect)
        mEffect->Draw(g);
}

bool CMainMenuScene::CSnowWidget::AddPaintReach(std::vector<Olvarn::Rect>& areas) const
{
    return !mEffect || mEffect->AddReach(areas);
}

bool CMainMenuScene::CSnowWidget::AddPaintParts(std::vector<Olvarn::PaintPart>& parts) const
{
    return !mEffect || mEffect->AddDrawnParts(parts);
}

void CMainMenuScene::CSnowWidget::Update()
{
    Olvarn::Widget::Update();
    if (mEffect)
        mEffect->Update(kUpdateStepMs);
    if (mOverKeptPicture)
        Invalidate();
}

CMainMenuScene::CMainMenuScene()
    : particleLayer(kParticleLayer,
                    [this](Olvarn::Graphics& g) {
                        if (particles)
                            particles->Draw(g);
                    }),
      mWaterLayer(0, [this](Olvarn::Graphics& g) { DrawWaterBack(g); }), snowWidget(std::make_unique<CSnowWidget>()),
      sun(kSunX, kSunY), script(std::make_unique<CBasicScript>(kParticleScript, "")),
      sunLayer(kSunLayer, [this](Olvarn::Graphics& g) { DrawSun(g); })
{
    CMainMenuSceneMakers& makers = MainMenuSceneMakers();
    if (makers.mSnow)
        snowWidget->mEffect = makers.mSnow(kSnowScript);
    if (!snowWidget->mEffect)
        ReportMissing("snow");

    lua_State* L = script->State();
    CImage::RegisterLuaClass(L);
    if (makers.mRegisterParticleClasses)
        makers.mRegisterParticleClasses(L);
    script->Run();
    if (makers.mParticles)
        particles = makers.mParticles(*script);
    if (!particles)
        ReportMissing("particle");
}

CMainMenuScene::~CMainMenuScene()
{
    RemoveWidgets();
}

void CMainMenuScene::SetSnowOverKeptPicture(bool kept)
{
    if (kept == snowWidget->mOverKeptPicture)
        return;
    snowWidget->mOverKeptPicture = kept;
    mReachKnown = false;
}

bool CMainMenuScene::HasSnow() const
{
    return snowWidget->mEffect != nullptr;
}

void CMainMenuScene::RemoveWidgets()
{
    Olvarn::WidgetManager* manager = services::WidgetManager();
    if (!manager)
        return;
    for (auto& picture : topPictures)
        if (picture->mParent)
            manager->RemoveWidget(picture.get());
    if (snowWidget->mParent)
        manager->RemoveWidget(snowWidget.get());
}

void CMainMenuScene::Build()
{
    RemoveWidgets();
    topPictures.clear();
    layerImages.clear();
    Olvarn::WidgetManager* manager = services::WidgetManager();
    const CMainMenuConfig& config = MainMenuConfig();
    for (const CMainMenuPictureRow& row : config.pictureRows) {
        if (row.z == CMainMenuPictureRow::kTop) {
            topPictures.push_back(std::make_unique<CMainMenuPicture>(row.image, int(row.x), int(row.y)));
            if (manager)
                manager->AddWidget(topPictures.back().get());
        } else {
            layerImages.push_back(
                std::make_unique<CScenePicture>(row.image, Olvarn::OlvarnVector2(row.x, row.y), row.z, *this));
            layerImages.back()->image.AddFlags(CImage::SMOOTH_ANIMATION);
        }
    }
    water.SetY(config.waterY);
    mWaterLayer.SetLayer(config.waterZ);
    mBackRows.clear();
    // A new set of pictures is drawn whole before areas are told again.
    mReachKnown = false;
    mPictureWatch.Forget();
    mParticleWatch.Forget();
    if (manager)
        manager->AddWidget(snowWidget.get());
}

void CMainMenuScene::Update(float ms)
{
    water.Update(ms);
    for (auto& image : layerImages)
        image->image.Update(ms);
    sun.Update(ms);
    if (particles)
        particles->Update(ms);
}

void CMainMenuScene::DrawFrontWater(Olvarn::Graphics& g)
{
    // Only a changed area that meets the rows of the water's band draws any of its front row.
    const Olvarn::Rect band = WaterBand();
    const Olvarn::Rect& clip = g.GetClipRect();
    const int top = band.mY + int(g.GetTranslateY()) - 1;
    if (band.mHeight <= 0 || clip.mWidth <= 0 || clip.mY >= top + band.mHeight + 2 || clip.mY + clip.mHeight <= top)
        return;
    water.DrawFront(g);
}

bool CMainMenuScene::CollectReach(std::vector<Olvarn::Rect>& areas, bool withParticles) const
{
    // Taken as a frame begins, after the snow's own widget stepped: the flakes are where they are drawn.
    if (snowWidget->mEffect && !snowWidget->mOverKeptPicture && !snowWidget->mEffect->AddReach(areas))
        return false;
    if (withParticles && particles && !particles->AddReach(areas))
        return false;
    // The sun's pictures are centred on it and turn about their middles.
    areas.push_back(SunReach());
    return true;
}

bool CMainMenuScene::TakeParticleChanges(std::vector<Olvarn::Rect>& areas)
{
    std::vector<CWatchedPart>& parts = mPartsRoom;
    parts.clear();
    if (!particles || !particles->AddParts(parts)) {
        mParticleWatch.Forget();
        return false;
    }
    // The first parts told have nothing to compare with: the picture is drawn whole.
    if (!mParticleWatch.TakeComingAndGoing(parts, areas))
        mReachKnown = false;
    return true;
}

Olvarn::Rect CMainMenuScene::SunReach() const
{
    return Olvarn::RectUnion(CentredImageReach(sun.SunImage(), int(kSunX), int(kSunY)),
                             CentredImageReach(sun.HaloImage(), int(kSunX), int(kSunY)));
}

void CMainMenuScene::DrawSun(Olvarn::Graphics& g)
{
    // The halo's reach ends where its glow does, inside its turned corners. Cut there in every draw, a
    // whole one or one by areas, the turned picture is split the same way and shows the same pixels;
    // what is cut off is clear and would change none.
    const Olvarn::Rect reach = SunReach();
    Olvarn::Graphics clipped(g);
    clipped.IntersectClip(reach.mX, reach.mY, reach.mWidth, reach.mHeight);
    // Most changed areas lie elsewhere: there the turned pictures need not be set up at all.
    if (clipped.GetClipRect().mWidth <= 0 || clipped.GetClipRect().mHeight <= 0)
        return;
    sun.Draw(clipped);
}

void CMainMenuScene::SetKeepWaterBands(bool on)
{
    gKeepWaterBands = on;
}

std::optional<CMainMenuScene::CBackRowsKey> CMainMenuScene::BackRowsKey(const Olvarn::Graphics& g,
                                                                        const Olvarn::Rect& band) const
{
    if (!gKeepWaterBands || g.GetTranslateX() != 0 || g.GetTranslateY() != 0 || band.mWidth <= 0 || band.mHeight <= 0 ||
        !water.Picture())
        return std::nullopt;
    // The first thing drawn must hide all of the band, so no fill or earlier frame shows through; after
    // it, up to the rows, only the scene's own parts that stay out of the band.
    const CLayerImage* ground = nullptr;
    for (const CLayerObject* object : CLayerRegistry::Instance().Objects()) {
        if (object == &mWaterLayer)
            break;
        if (!object->visible)
            continue;
        const auto image = std::find_if(layerImages.begin(), layerImages.end(),
                                        [&](const std::unique_ptr<CLayerImage>& p) { return p.get() == object; });
        if (!ground) {
            if (image == layerImages.end() || !object->CoversOpaquely(g, band.mX, band.mY, band.mWidth, band.mHeight))
                return std::nullopt;
            ground = image->get();
            continue;
        }
        Olvarn::Rect reach;
        if (object == &sunLayer)
            reach = SunReach();
        else if (image != layerImages.end())
            reach = ImageRect((*image)->image, int((*image)->position.x), int((*image)->position.y));
        else
            return std::nullopt;
        if (reach.Overlaps(band))
            return std::nullopt;
    }
    if (!ground)
        return std::nullopt;
    CBackRowsKey key;
    key.water = water.DrawnLook();
    key.ground = ground->image.GetImage();
    key.groundLook = ImageLook(ground->image);
    key.groundRect = ImageRect(ground->image, int(ground->position.x), int(ground->position.y));
    key.band = band;
    key.drawMode = g.GetDrawMode();
    return key;
}

Olvarn::Rect CMainMenuScene::BackBand(const Olvarn::Image* dest) const
{
    if (!dest)
        return Olvarn::Rect();
    return Olvarn::Rect(0, water.BackTop(), dest->GetWidth(), water.BackBottom() - water.BackTop())
        .Intersection(Olvarn::Rect(0, 0, dest->GetWidth(), dest->GetHeight()));
}

Olvarn::Rect CMainMenuScene::LeaveBandToRows(CScenePicture& picture, const Olvarn::Graphics& g)
{
    mGroundLeft = Olvarn::Rect();
    mGroundLeftBy = nullptr;
    const Olvarn::Rect band = BackBand(g.GetDestImage());
    const Olvarn::Rect clip = g.GetClipRect().Intersection(band);
    if (clip.mWidth <= 0 || clip.mHeight <= 0 || !mWaterLayer.visible)
        return Olvarn::Rect();
    // Only the ground, drawn first, with the rows drawn after it.
    const std::list<CLayerObject*>& objects = CLayerRegistry::Instance().Objects();
    const auto first = std::find_if(objects.begin(), objects.end(), [](const CLayerObject* o) { return o->visible; });
    if (first == objects.end() || *first != &picture || std::find(first, objects.end(), &mWaterLayer) == objects.end())
        return Olvarn::Rect();
    const std::optional<CBackRowsKey> key = BackRowsKey(g, band);
    if (!key || std::none_of(mBackRows.begin(), mBackRows.end(), [&](const CBackRows& k) { return k.key == *key; }))
        return Olvarn::Rect();
    mGroundLeft = clip;
    mGroundLeftBy = &picture;
    return clip;
}

void CMainMenuScene::CScenePicture::Draw(Olvarn::Graphics& g)
{
    const Olvarn::Rect left = mScene.LeaveBandToRows(*this, g);
    if (left.mWidth <= 0 || left.mHeight <= 0) {
        DrawWhole(g);
        return;
    }
    // The band runs across the whole picture: what is left to draw lies above and below it.
    const Olvarn::Rect& clip = g.GetClipRect();
    const int bottom = left.mY + left.mHeight, clipBottom = clip.mY + clip.mHeight;
    for (const Olvarn::Rect& part : {Olvarn::Rect(clip.mX, clip.mY, clip.mWidth, left.mY - clip.mY),
                                     Olvarn::Rect(clip.mX, bottom, clip.mWidth, clipBottom - bottom)}) {
        if (part.mHeight <= 0)
            continue;
        Olvarn::Graphics partG(g);
        partG.IntersectClip(part.mX, part.mY, part.mWidth, part.mHeight);
        DrawWhole(partG);
    }
}

void CMainMenuScene::DrawWaterBack(Olvarn::Graphics& g)
{
    Olvarn::Image* dest = g.GetDestImage();
    const Olvarn::Rect band = BackBand(dest);
    const Olvarn::Rect clip = g.GetClipRect().Intersection(band);
    const Olvarn::Rect groundLeft = std::exchange(mGroundLeft, Olvarn::Rect());
    CScenePicture* const ground = std::exchange(mGroundLeftBy, nullptr);
    // Most pieces of a frame lie elsewhere: the rows draw nothing there, and no key need be made.
    if (clip.mWidth <= 0 || clip.mHeight <= 0) {
        water.DrawBack(g);
        return;
    }
    const std::optional<CBackRowsKey> key = BackRowsKey(g, band);
    auto kept =
        key ? std::find_if(mBackRows.begin(), mBackRows.end(), [&](const CBackRows& k) { return k.key == *key; })
            : mBackRows.end();
    if (kept != mBackRows.end()) {
        if (kept->pixels.PutBack(dest, clip))
            return;
        // Kept from a picture of another layout: drawn, and kept again, in this one's.
        mBackRows.erase(kept);
        kept = mBackRows.end();
    }
    // The ground left the band to a kept one that could not be copied: it is drawn there after all,
    // and nothing drawn between it and the rows reaches the band.
    if (ground && groundLeft.mWidth > 0 && groundLeft.mHeight > 0) {
        Olvarn::Graphics under(g);
        under.IntersectClip(groundLeft.mX, groundLeft.mY, groundLeft.mWidth, groundLeft.mHeight);
        ground->DrawWhole(under);
    }
    water.DrawBack(g);
    if (!key || clip != band || kept != mBackRows.end())
        return;
    // One band for each look of the rows and a little room: more means the looks are not repeating.
    if (mBackRows.size() >= size_t(CWater::kCels) + 2)
        mBackRows.erase(mBackRows.begin());
    CBackRows drawn{*key, {}};
    if (drawn.pixels.Save(dest, {band}))
        mBackRows.push_back(std::move(drawn));
}

Olvarn::Rect CMainMenuScene::WaterBand() const
{
    Olvarn::Image* picture = water.Picture();
    if (!picture)
        return Olvarn::Rect();
    // The back rows start above the water line and the front row reaches a cell below it. The waves'
    // amplitude moves only what floats on them: the rows are drawn at fixed places.
    const int top = water.BackTop();
    const int bottom = std::max(water.BackBottom(), water.GetY() + 10 + picture->GetCellHeight());
    return Olvarn::Rect(-300, top, 1024 + 600, bottom - top);
}

bool CMainMenuScene::TakeChangedAreas(std::vector<Olvarn::Rect>& areas)
{
    // The water's rows step their cels every few updates and are drawn the same in between, so its
    // band is drawn again only when what it shows changed (where it was, should it have moved).
    const CWater::Look look = water.DrawnLook();
    const Olvarn::Rect band = WaterBand();
    if (look != mWaterLook || band != mWaterBand) {
        areas.push_back(mWaterBand);
        areas.push_back(band);
        mWaterLook = look;
        mWaterBand = band;
    }
    // Taken for every frame: the lists keep their room from one to the next.
    std::vector<Olvarn::Rect>& particleChanges = mParticleChangesRoom;
    particleChanges.clear();
    const bool particlesWatched = TakeParticleChanges(particleChanges);
    std::vector<Olvarn::Rect>& reach = mReachRoom;
    reach.clear();
    const bool known = CollectReach(reach, !particlesWatched);
    std::vector<CWatchedPart>& parts = mPartsRoom;
    parts.clear();
    for (const auto& picture : layerImages)
        parts.push_back(
            {ImageRect(picture->image, int(picture->position.x), int(picture->position.y)), ImageLook(picture->image)});
    // Particles told by their parts one frame and by their reach the next leave no areas to compare.
    const bool answer =
        mPictureWatch.Take(parts, areas) && known && mReachKnown && particlesWatched == mParticlePartsKnown;
    mParticlePartsKnown = particlesWatched;
    if (answer) {
        areas.insert(areas.end(), particleChanges.begin(), particleChanges.end());
        // The moving parts are drawn again where they were and where they are.
        areas.insert(areas.end(), mLastReach.begin(), mLastReach.end());
        areas.insert(areas.end(), reach.begin(), reach.end());
    }
    mLastReach.swap(reach);
    mReachKnown = known;
    return answer;
}

std::vector<std::pair<const char*, std::vector<Olvarn::Rect>>> CMainMenuScene::PartExtents() const
{
    std::vector<std::pair<const char*, std::vector<Olvarn::Rect>>> parts;
    for (const auto& picture : layerImages)
        parts.push_back({picture.get() == layerImages.front().get() ? "ground picture" : "other pictures",
                         {ImageRect(picture->image, int(picture->position.x), int(picture->position.y))}});
    constexpr int kWide = 1 << 14;
    parts.push_back(
        {"water back rows", {Olvarn::Rect(0, water.BackTop(), kWide, water.BackBottom() - water.BackTop())}});
    parts.push_back({"water front row", {WaterBand()}});
    parts.push_back({"sun", {SunReach()}});
    std::vector<Olvarn::Rect> reach;
    if (particles && particles->AddReach(reach))
        parts.push_back({"particles", reach});
    return parts;
}

} // namespace tilvan
