// The help script host and what the help pages see of the game.
#include "shell/help/CHelpScript.h"

#include <memory>

#include "core/Color.h"
#include "core/Vector2.h"
#include "data/CStringTable.h"
#include "shell/CEventImage.h"
#include "shell/CImage.h"
#include "shell/GameLog.h"
#include "shell/help/CHelpText.h"
#include "shell/help/CHelpWindow.h"
#include "shell/help/HelpActions.h"

namespace tilvan
{

namespace
{

using Olvarn::OlvarnVector2;

// A default luabind::object is not valid. CHelpWindow::CallActionFunction tests is_valid and puts
// 0 or nil in its place.
luabind::object NoArgument()
{
    return luabind::object();
}

// A null picture, which is what a script's nil arrives as, adds nothing. The action gets the
// target, the duration in milliseconds as a float, the name of the script function to call, the
// delay and the argument.
void AddMove(CEventImage* p, const OlvarnVector2& to, int ms, const std::string& fn, int delay, luabind::object arg)
{
    if (p)
        p->AddAction(std::make_shared<actions::CMoveAction>(*p, to, float(ms), fn, delay, std::move(arg)));
}

void AddRotate(CEventImage* p, float degrees, int ms, const std::string& fn, int delay, luabind::object arg)
{
    // Scripts give angles in degrees; the action is built with radians.
    if (p)
        p->AddAction(std::make_shared<actions::CRotateAction>(*p, actions::DegreesToRadians(degrees), float(ms), fn,
                                                              delay, std::move(arg)));
}

// alpha is passed as an int to CAlphaAction, without any conversion.
void AddAlpha(CEventImage* p, int alpha, int ms, const std::string& fn, int delay, luabind::object arg)
{
    if (p)
        p->AddAction(std::make_shared<actions::CAlphaAction>(*p, alpha, float(ms), fn, delay, std::move(arg)));
}

void AddScale(CEventImage* p, float scale, int ms, const std::string& fn, int delay, luabind::object arg)
{
    if (p)
        p->AddAction(std::make_shared<actions::CScaleAction>(*p, scale, float(ms), fn, delay, std::move(arg)));
}

void AddDelayedCall(CEventImage* p, const std::string& fn, int delay, luabind::object arg)
{
    // The delay doubles as the action's time, given as a float in milliseconds.
    if (p)
        p->AddAction(std::make_shared<actions::CTimedLuaCallAction>(*p, fn, float(delay), std::move(arg), false));
}

// The argument may be left out of every action function.
void AddMove5(CEventImage* p, const OlvarnVector2& to, int ms, const std::string& fn, int delay)
{
    AddMove(p, to, ms, fn, delay, NoArgument());
}
void AddRotate5(CEventImage* p, float degrees, int ms, const std::string& fn, int delay)
{
    AddRotate(p, degrees, ms, fn, delay, NoArgument());
}
void AddAlpha5(CEventImage* p, int alpha, int ms, const std::string& fn, int delay)
{
    AddAlpha(p, alpha, ms, fn, delay, NoArgument());
}
void AddScale5(CEventImage* p, float scale, int ms, const std::string& fn, int delay)
{
    AddScale(p, scale, ms, fn, delay, NoArgument());
}
void AddDelayedCall3(CEventImage* p, const std::string& fn, int delay)
{
    AddDelayedCall(p, fn, delay, NoArgument());
}

// Gives scripts the same "$N" expansion the texts get.
std::string LocalString(const std::string& text)
{
    return Localize(text);
}

// The four-value add_text makes a point text on the window's top layer.
int AddText4(CHelpWindow& w, const std::string& text, const OlvarnVector2& pos, const Olvarn::Color& color,
             const std::string& font)
{
    return w.AddText(text, pos, color, font);
}
// The five-value form makes a word-wrapped box of the given size and leaves the layer to what
// CHelpWindow::AddText takes when no layer is given.
int AddText5(CHelpWindow& w, const std::string& text, const OlvarnVector2& pos, const Olvarn::Color& color,
             const std::string& font, const OlvarnVector2& size)
{
    return w.AddText(text, pos, color, font, size);
}
int AddText6(CHelpWindow& w, const std::string& text, const OlvarnVector2& pos, const Olvarn::Color& color,
             const std::string& font, const OlvarnVector2& size, int layer)
{
    return w.AddText(text, pos, color, font, size, layer);
}

// remove_image and remove_text each have two overloads, so a static_cast picks the member pointer
// for each binding. event_image_class names CImage as its base, which is why RegisterBindings
// registers CImage's own class before calling this.
void RegisterHelpClasses(lua_State* L)
{
    using namespace luabind;
    module(L)[class_<CHelpWindow>("help_window_class")
                  .def("add_image", &CHelpWindow::AddImage)
                  .def("get_image", &CHelpWindow::GetImage)
                  .def("remove_image", static_cast<void (CHelpWindow::*)(int)>(&CHelpWindow::RemoveImage))
                  .def("remove_image", static_cast<void (CHelpWindow::*)(CEventImage*)>(&CHelpWindow::RemoveImage))
                  .def("add_text", &AddText4)
                  .def("add_text", &AddText5)
                  .def("add_text", &AddText6)
                  .def("get_text", &CHelpWindow::GetText)
                  .def("remove_text", static_cast<void (CHelpWindow::*)(int)>(&CHelpWindow::RemoveText))
                  .def("remove_text", static_cast<void (CHelpWindow::*)(help::CHelpText*)>(&CHelpWindow::RemoveText)),
              class_<CEventImage, CImage>("event_image_class")
                  .property("pos", &CEventImage::GetPos, &CEventImage::SetPos)
                  .property("angle", &CEventImage::GetAngle, &CEventImage::SetAngle)
                  .property("alpha", &CEventImage::GetAlphaValue, &CEventImage::SetAlphaValue)
                  .def("get_layer", &CEventImage::GetLayer)
                  .def("set_image", &CEventImage::ChangeImage)
                  .def("get_image", &CEventImage::AsImage),
              class_<help::CHelpText>("text_class")
                  .property("pos", &help::CHelpText::GetPos, &help::CHelpText::SetPos)
                  .property("text", &help::CHelpText::GetText, &help::CHelpText::SetText)
                  .property("color", &help::CHelpText::GetColor, &help::CHelpText::SetColor),
              def("local_string", &LocalString), def("add_move_action", &AddMove), def("add_move_action", &AddMove5),
              def("add_rotate_action", &AddRotate), def("add_rotate_action", &AddRotate5),
              def("add_alpha_action", &AddAlpha), def("add_alpha_action", &AddAlpha5),
              def("add_scale_action", &AddScale), def("add_scale_action", &AddScale5),
              def("add_delayed_call_action", &AddDelayedCall), def("add_delayed_call_action", &AddDelayedCall3)];
}

} // namespace

CHelpScript::CHelpScript(std::string scriptFile) : CBasicScript(std::move(scriptFile), "") {}

// The order matters: the base script's bindings first, then CImage, then the help classes that
// derive from it.
void CHelpScript::RegisterBindings(lua_State* state)
{
    CBasicScript::RegisterBindings(state);
    CImage::RegisterLuaClass(state);
    RegisterHelpClasses(state);
}

// The error value sits on top of the Lua stack. lua_tostring gives null when it is neither a
// string nor a number, and then the exception's text or a fixed message is used. The value is
// popped so the stack stays balanced after the failed call.
void CHelpScript::OnError(lua_State* state, const std::exception* detail)
{
    const char* text = lua_tostring(state, -1);
    LogText(FormatError(text ? text : (detail ? detail->what() : "unknown script error")));
    lua_pop(state, 1);
}

} // namespace tilvan
