// The lights and their list.
#include "world/scenery/CLight.h"

#include <algorithm>

namespace tilvan
{

// Does not join the list; the owner adds it.
CLight::CLight(float x_, float y_, Olvarn::Color color_) : x(x_), y(y_), color(color_) {}

CLight::~CLight()
{
    // Keeps the list free of pointers to destroyed lights.
    CLightList::Instance().Remove(this);
}

void CLight::SetPosition(float x_, float y_)
{
    x = x_;
    y = y_;
    CLightList::Instance().Refresh();
}

void CLight::SetColor(Olvarn::Color value)
{
    color = value;
    CLightList::Instance().Refresh();
}

CLightList& CLightList::Instance()
{
    // Made on first use and never destroyed: lights owned by other singletons may leave it at exit.
    static CLightList* list = new CLightList();
    return *list;
}

CLightList::CLightList()
{
    // The board gets the record vector's address once; Refresh refills that same vector, so the
    // address stays valid while the list lives.
    CElement::SetLights(&mBoardLights);
}

CLightList::~CLightList()
{
    CElement::SetLights(nullptr);
}

void CLightList::Add(CLight* light)
{
    mLights.push_back(light);
    Refresh();
}

void CLightList::Remove(CLight* light)
{
    const size_t before = mLights.size();
    // Erase-remove drops every duplicate entry; the records are rebuilt only when something was
    // removed.
    mLights.erase(std::remove(mLights.begin(), mLights.end(), light), mLights.end());
    if (mLights.size() != before)
        Refresh();
}

void CLightList::Refresh()
{
    // Rebuilt whole, in list order, so the records match the lights one to one.
    mBoardLights.clear();
    for (const CLight* light : mLights) {
        CBoardLight b;
        b.mPos = light->GetPosition();
        const Olvarn::Color c = light->GetColor();
        b.mR = c.GetRed();
        b.mG = c.GetGreen();
        b.mB = c.GetBlue();
        b.mA = c.GetAlpha();
        mBoardLights.push_back(b);
    }
}

} // namespace tilvan
