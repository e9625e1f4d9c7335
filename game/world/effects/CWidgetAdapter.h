// A widget through which an effect draws over every other widget, the in-level info panel included:
// one pixel at the screen's corner that neither clips its drawing nor takes the mouse. The widget
// manager compares what it draws from frame to frame, so the effect never asks for a draw: asked
// whole, it would be blended again over its own last picture wherever nothing under it was drawn.
#pragma once

#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace tilvan::level_effects
{

template <typename T> class CWidgetAdapter : public Olvarn::Widget
{
public:
    explicit CWidgetAdapter(T* effect) : mEffect(effect)
    {
        Resize(0, 0, 1, 1);
        mClipToBounds = false;
        mAcceptsMouse = false;
    }

    void Draw(Olvarn::Graphics& g) override
    {
        if (mEffect)
            mEffect->DrawOnTop(g);
    }

    // Adds the adapter to the manager in front of every widget there; nothing without a manager.
    void Show(Olvarn::WidgetManager* manager)
    {
        if (!manager)
            return;
        manager->AddWidget(this);
        manager->BringToFront(this);
    }
    // Takes the adapter off its manager, if it is on one; the effect is not drawn again.
    void Hide()
    {
        mEffect = nullptr;
        if (mParent)
            mParent->RemoveWidget(this);
    }

private:
    T* mEffect;
};

} // namespace tilvan::level_effects
