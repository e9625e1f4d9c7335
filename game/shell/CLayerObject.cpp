// The draw-layer registry and its objects.
#include "shell/CLayerObject.h"

#include <algorithm>

#include <loki/Singleton.h>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"

namespace tilvan
{

CLayerObject::CLayerObject(bool visible_, int layer_) : visible(visible_), layer(layer_)
{
    CLayerRegistry::Instance().Insert(this);
}

CLayerObject::CLayerObject(const CLayerObject& other) : visible(other.visible), layer(other.layer)
{
    CLayerRegistry::Instance().Insert(this);
}

CLayerObject::~CLayerObject()
{
    CLayerRegistry::Instance().Remove(this);
}

void CLayerObject::SetLayer(int layer_)
{
    layer = layer_;
    CLayerRegistry::Instance().Remove(this);
    CLayerRegistry::Instance().Insert(this);
}

CLayerRegistry& CLayerRegistry::Instance()
{
    return Loki::SingletonHolder<CLayerRegistry>::Instance();
}

void CLayerRegistry::Insert(CLayerObject* object)
{
    auto it = mObjects.begin();
    while (it != mObjects.end() && object->GetLayer() >= (*it)->GetLayer())
        ++it;
    mObjects.insert(it, object);
}

void CLayerRegistry::Remove(CLayerObject* object)
{
    auto it = std::find(mObjects.begin(), mObjects.end(), object);
    if (it != mObjects.end())
        mObjects.erase(it);
}

void CLayerRegistry::DrawAll(Olvarn::Graphics& g)
{
    for (CLayerObject* object : mObjects)
        if (object->visible)
            object->Draw(g);
}

bool CLayerRegistry::FirstCoversOpaquely(const Olvarn::Graphics& g, int x, int y, int width, int height) const
{
    for (const CLayerObject* object : mObjects)
        if (object->visible)
            return object->CoversOpaquely(g, x, y, width, height);
    return false;
}

CLayerImage::CLayerImage(const std::string& imageName, Olvarn::OlvarnVector2 position_, int layer_)
    : CLayerObject(true, layer_), image(imageName, 0, 0), position(position_)
{
}

void CLayerImage::Draw(Olvarn::Graphics& g)
{
    image.DrawAt(g, int(position.x), int(position.y));
}

bool CLayerImage::CoversOpaquely(const Olvarn::Graphics& g, int x, int y, int width, int height) const
{
    // Only the plain draw of a picture without any see-through pixel replaces what lies under it: a
    // tint, a blend mode, a fade or a stretch may each let the old pixels through.
    // Smooth animation blends only the cells of an animated picture; a still one is drawn plainly.
    const Olvarn::Image* shown = image.GetImage();
    const bool blendsCells = (image.GetFlags() & CImage::SMOOTH_ANIMATION) && shown && shown->mAnimation;
    if (g.GetModulateImages() || g.GetDrawMode() != Olvarn::Graphics::DRAWMODE_NORMAL || image.GetAlpha() != 255 ||
        (image.GetFlags() & ~CImage::SMOOTH_ANIMATION) != 0 || blendsCells || image.GetScale() != 1.0f)
        return false;
    // A destination that keeps alpha itself blends even a solid pixel with what it holds.
    auto* dest = dynamic_cast<const Olvarn::MemoryImage*>(g.GetDestImage());
    if (!dest || dest->mHasAlpha || dest->mHasTrans)
        return false;
    const Olvarn::OlvarnVector2 size = image.SizeOverride();
    auto* picture = dynamic_cast<const Olvarn::MemoryImage*>(image.GetImage());
    if (size.x != 0 || size.y != 0 || !picture || picture->mBitsChanged || picture->mHasTrans || picture->mHasAlpha)
        return false;
    const Olvarn::Rect cell = picture->GetCellRect(image.CurrentCell());
    const int left = int(position.x), top = int(position.y);
    return left <= x && top <= y && left + cell.mWidth >= x + width && top + cell.mHeight >= y + height;
}

} // namespace tilvan
