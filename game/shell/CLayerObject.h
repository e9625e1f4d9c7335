// Scene objects drawn in layer order: each registers itself in one process-wide list kept sorted by
// layer, and a screen draws the whole scene with one walk of the list.
#pragma once

#include <list>
#include <string>

#include "core/Vector2.h"
#include "shell/CImage.h"

namespace Olvarn
{
class Graphics;
}

namespace tilvan
{

class CLayerObject
{
public:
    CLayerObject(bool visible, int layer);
    CLayerObject(const CLayerObject& other);
    CLayerObject& operator=(const CLayerObject&) = delete;
    // Virtual: scene owners may delete an object through this base.
    virtual ~CLayerObject();

    virtual void Draw(Olvarn::Graphics& g) {}
    // True when a draw with g paints every pixel of the rectangle (g's own coordinates) opaquely, so
    // whatever lay there before cannot show. False whenever that cannot be told for sure.
    virtual bool CoversOpaquely(const Olvarn::Graphics& g, int x, int y, int width, int height) const { return false; }

    // Moves the object behind every other object of its new layer.
    void SetLayer(int layer);
    int GetLayer() const { return layer; }

    bool visible;

protected:
    int layer;
};

class CLayerRegistry
{
public:
    static CLayerRegistry& Instance();

    // After every object of the same or a lower layer.
    void Insert(CLayerObject* object);
    void Remove(CLayerObject* object);
    void DrawAll(Olvarn::Graphics& g);
    // Whether the first object DrawAll would draw hides the rectangle completely: a fill under the
    // scene there would never be seen.
    bool FirstCoversOpaquely(const Olvarn::Graphics& g, int x, int y, int width, int height) const;
    // Forgets every object without destroying any.
    void Clear() { mObjects.clear(); }
    const std::list<CLayerObject*>& Objects() const { return mObjects; }

private:
    std::list<CLayerObject*> mObjects;
};

class CLayerImage : public CLayerObject
{
public:
    CLayerImage(const std::string& imageName, Olvarn::OlvarnVector2 position, int layer);

    void SetPosition(float x, float y) { position = Olvarn::OlvarnVector2(x, y); }
    void Draw(Olvarn::Graphics& g) override;
    bool CoversOpaquely(const Olvarn::Graphics& g, int x, int y, int width, int height) const override;

    CImage image;
    Olvarn::OlvarnVector2 position;
};

} // namespace tilvan
