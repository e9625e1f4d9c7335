// Puts an application on the fake display for a test: a display device that shows nothing and
// draws into memory.
#pragma once

#include <memory>

#include "app/OlvarnAppBase.h"
#include "graphics/DDInterface.h"
#include "platform/display/DisplayFake.h"

namespace testsupport
{

// A device on the fake display at the application's display options; the application owns it.
inline Olvarn::DDInterface* UseFakeDisplay(Olvarn::OlvarnAppBase& app,
                                           std::unique_ptr<Olvarn::DisplayFake> display = nullptr)
{
    if (!display)
        display = std::make_unique<Olvarn::DisplayFake>();
    auto* device = new Olvarn::DDInterface(&app, app.DisplayControl().Options(), std::move(display));
    app.DisplayControl().SetDevice(device);
    return device;
}

} // namespace testsupport
