// The location's pictures, their resource group and the melt.
#include "world/scenery/CLocation.h"

#include <algorithm>

#include "core/Random.h"
#include "data/CLevelInfo.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/GameServices.h"
#include "world/SafeMath.h"

namespace tilvan
{

namespace
{

// The location whose resource group is loaded; -1 before any.
int gLoadedLocation = -1;

// Numbers are 1-based positions in the level definitions' list; a location not stored there falls
// back to its own number.
int LocationNumber(const CLocationInfo* location)
{
    const auto& list = CLevelDefinitions::Instance().mLocations;
    for (size_t i = 0; i < list.size(); ++i)
        if (&list[i] == location)
            return int(i) + 1;
    return location->mNumber;
}

void SwitchLocationGroup(int number)
{
    if (number == gLoadedLocation)
        return;
    Olvarn::ResourceManager* resources = services::Resources();
    // The previous group is unloaded before the new one loads; before any load the number is -1
    // and nothing is unloaded.
    if (resources && gLoadedLocation >= 0)
        resources->UnloadGroup("LOCATION" + std::to_string(gLoadedLocation));
    gLoadedLocation = number;
    if (resources)
        resources->LoadGroup("LOCATION" + std::to_string(number));
}

} // namespace

CMeltStar::CMeltStar(int x, int y, int w, int h)
    : CLayerImage("IMAGE_EFFECTS_STARS", Olvarn::OlvarnVector2(0, 0), 2000), rectX(x), rectY(y), rectWidth(w),
      rectHeight(h)
{
    image.SetScale(0.7f);
    image.AddFlags(CImage::CENTER_POS);
    image.RandomizeTime();
    Place();
}

void CMeltStar::Place()
{
    // A picture without a size has only its corner to twinkle on.
    const int y = rectY + SafeMod(Olvarn::Rand(), rectHeight);
    const int x = rectX + SafeMod(Olvarn::Rand(), rectWidth);
    SetPosition(float(x), float(y));
    image.ResetTime();
    image.RemoveFlags(CImage::STOP_ANIMATION);
    image.PlayAnimationOnce();
}

void CMeltStar::Update(float ms, bool melting)
{
    image.Update(ms);
    // While melting, a star whose single play has ended moves to a new spot; otherwise it stays
    // where its last twinkle ended.
    if (melting && !image.IsAnimatingOnce())
        Place();
}

CLocation::~CLocation()
{
    meltStars.clear();
    meltingImages.clear();
    images.clear();
}

void CLocation::SetLevel(const CLevelInfo* definition)
{
    // Without a definition or location the current pictures and melt state are kept.
    if (!definition || !definition->location)
        return;
    SwitchLocationGroup(LocationNumber(definition->location));
    images.clear();
    meltingImages.clear();
    meltStars.clear();
    melting = false;
    mMeltAlpha = 255;
    const int n = definition->mNumber;
    for (const CLocationImage& entry : definition->location->images) {
        // For level 3: max_level 0 or 5 goes to the ordinary pictures, 2 is skipped, and 3 goes to
        // the pictures that melt when this level ends.
        if (entry.max_level != 0 && entry.max_level < n)
            continue;
        auto picture =
            std::make_unique<CLayerImage>(entry.image, Olvarn::OlvarnVector2(entry.pos.mX, entry.pos.mY), entry.z);
        (entry.max_level == n ? meltingImages : images).push_back(std::move(picture));
    }
    levelIndex = n - 1;
}

void CLocation::Update(float ms)
{
    for (auto& picture : images)
        picture->image.Update(ms);
    for (auto& picture : meltingImages)
        picture->image.Update(ms);
    for (auto& star : meltStars)
        star->Update(ms, melting);
    if (!melting)
        return;
    // Alpha follows the remaining share of the melt. Example: a 1000 ms melt with 250 ms left
    // gives alpha 63.
    meltRemaining -= ms;
    if (meltRemaining <= 0) {
        // At the end the pictures stay fully transparent and the stars stop being re-placed.
        melting = false;
        mMeltAlpha = 0;
    } else {
        mMeltAlpha = std::clamp(int(SafeDiv(meltRemaining, float(meltTime)) * 255.0f), 0, 255);
    }
    for (auto& picture : meltingImages)
        picture->image.SetAlpha(mMeltAlpha);
}

int CLocation::StarsFor(int width, int height)
{
    // Example: 40 by 30 gives 3, raised to 5; 100 by 100 gives 25.
    return std::max(5, width * height / 400);
}

void CLocation::Melt(int ms)
{
    // A running melt is neither restarted nor stacked.
    if (melting)
        return;
    // Without melting pictures there is no sound and there are no stars, but the timer still runs.
    if (!meltingImages.empty()) {
        services::PlaySound("SOUND_MELT");
        for (auto& picture : meltingImages) {
            Olvarn::Image* image = picture->image.GetImage();
            const int w = image ? image->GetCellWidth() : 0;
            const int h = image ? image->GetCellHeight() : 0;
            for (int i = StarsFor(w, h); i > 0; --i)
                meltStars.push_back(
                    std::make_unique<CMeltStar>(int(picture->position.x), int(picture->position.y), w, h));
        }
    }
    melting = true;
    meltTime = ms;
    meltRemaining = float(ms);
}

int CLocation::Save()
{
    // Only the level index is saved; the pictures are rebuilt from it on load.
    return save::SaveWriter().WriteRow(kElement, levelIndex);
}

void CLocation::Load(int row)
{
    int index = -1;
    save::SaveReader().GetRow(kElement, row, index);
    // If the index yields no level or no location, SetLevel leaves the location unchanged.
    SetLevel(GetLevelInfo(index));
}

void CLocation::DeclareReaderSchema(CXmlDataReader& reader)
{
    reader.DeclareElement(kElement);
    reader.DeclareAttribute(kElement, "level", "");
}

void CLocation::DeclareWriterSchema(CXmlDataWriter& writer)
{
    writer.DeclareElement(kElement);
    writer.DeclareAttribute(kElement, "level");
}

} // namespace tilvan
