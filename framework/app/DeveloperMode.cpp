// The developer switches and the overlay images they keep.
#include "app/DeveloperMode.h"

#include "app/DevTools.h"

namespace Olvarn
{

// Steps the overlay switches and builds DevTools on the first Tools call; ReleaseTools drops it,
// and a later Tools call builds a fresh one.
DeveloperMode::DeveloperMode() = default;

DeveloperMode::~DeveloperMode() = default;

void DeveloperMode::StepOverlays(bool nextOverlay)
{
    if (nextOverlay) {
        mOverlaysOn = true;
        // There are two modes, so 1 wraps back to 0.
        mOverlayMode = mOverlayMode + 1 >= 2 ? 0 : mOverlayMode + 1;
    } else {
        mOverlaysOn = !mOverlaysOn;
    }
}

DevTools& DeveloperMode::Tools()
{
    if (!mTools)
        mTools = std::make_unique<DevTools>();
    return *mTools;
}

void DeveloperMode::ReleaseTools()
{
    mTools.reset();
}

} // namespace Olvarn
