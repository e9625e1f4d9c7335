// Script-addressable controls and their registry.
#include "shell/CHintRegistry.h"

#include <algorithm>
#include <string>

#include <loki/Singleton.h>

#include "platform/MessageBox.h"
#include "shell/CHint.h"
#include "shell/GameServices.h"
#include "shell/script/CEventsScript.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

using lua_private::control_id;

CHintRegistry& CHintRegistry::Instance()
{
    return Loki::SingletonHolder<CHintRegistry>::Instance();
}

void CHintRegistry::Remove(control_id* record)
{
    // Erases only the first match; each live record is listed once, so that entry is its own.
    auto it = std::find(controls.begin(), controls.end(), record);
    if (it != controls.end())
        controls.erase(it);
}

void CHintRegistry::SetHoldDelay(int id, int ms)
{
    for (control_id* record : controls) {
        if (record->id == id) {
            record->mHoldDelay = ms;
            return;
        }
    }
}

Olvarn::OlvarnVector2 CHintRegistry::FindPosition(int id)
{
    for (control_id* record : controls)
        if (record->id == id)
            return Olvarn::OlvarnVector2(record->x, record->y);
    services::ShowMessage("Control id=" + std::to_string(id) + " not found", "Error", Olvarn::MB_OK);
    return Olvarn::OlvarnVector2(0, 0);
}

int CHintRegistry::AddHint(int id, const std::shared_ptr<CHint>& hint)
{
    // The number is taken and the hint listed before the search, so a failing call still uses up a
    // number.
    int number = int(mHints.size());
    mHints.push_back(hint);
    // Searches from the back, so the newest record with the id is the one found.
    for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
        if ((*it)->id == id) {
            (*it)->SetHint(hint);
            return number;
        }
    }
    services::ShowMessage("Control id=" + std::to_string(id) + " not found", "Error", Olvarn::MB_OK);
    return -1;
}

std::shared_ptr<CHint> CHintRegistry::GetHint(int number) const
{
    if (number < 0 || number >= int(mHints.size()))
        return nullptr;
    // The list holds weak references, so a number yields nothing once its hint is gone.
    return mHints[size_t(number)].lock();
}

void CHintRegistry::SetShowHintsAccess(std::function<bool()> get, std::function<void(bool)> set)
{
    mShowHintsGet = std::move(get);
    mShowHintsSet = std::move(set);
}

bool CHintRegistry::ShowHints() const
{
    // An installed getter wins; otherwise the choice kept here is used, which is true until set.
    return mShowHintsGet ? mShowHintsGet() : mShowHints;
}

void CHintRegistry::SetShowHints(bool show)
{
    if (mShowHintsSet)
        mShowHintsSet(show);
    else
        mShowHints = show;
}

CScript& CHintRegistry::ScriptHost()
{
    if (mScriptHost)
        return *mScriptHost;
    return CEventsScript::Instance();
}

namespace lua_private
{

// An id of -1 draws the next automatic id; every record lists its own address so the registry can
// reach all live ones.
control_id::control_id(int id_) : id(id_ == -1 ? CHintRegistry::Instance().TakeNextId() : id_)
{
    CHintRegistry::Instance().Add(this);
}

control_id::control_id(const control_id& other)
    : mHovered(other.mHovered), mHoldTime(other.mHoldTime), mHintGiven(other.mHintGiven), id(other.id), x(other.x),
      y(other.y), mHoldDelay(other.mHoldDelay), mHoldFlag(other.mHoldFlag), mHintFromHold(other.mHintFromHold),
      mHint(other.mHint)
{
    // A copy is a separate record at a new address, so it lists itself too, because the destructor
    // removes by address.
    CHintRegistry::Instance().Add(this);
}

// Assignment copies the state and the id but keeps the record's own listing, so two records can
// share an id.
control_id& control_id::operator=(const control_id& other)
{
    mHovered = other.mHovered;
    mHoldTime = other.mHoldTime;
    mHintGiven = other.mHintGiven;
    id = other.id;
    x = other.x;
    y = other.y;
    mHoldDelay = other.mHoldDelay;
    mHoldFlag = other.mHoldFlag;
    mHintFromHold = other.mHintFromHold;
    mHint = other.mHint;
    return *this;
}

control_id::~control_id()
{
    CHintRegistry::Instance().Remove(this);
}

void control_id::MouseEnter()
{
    // A repeated enter without a leave does not restart the hold timer.
    if (!mHovered) {
        mHovered = true;
        mHoldTime = 0;
    }
}

void control_id::CloseHint()
{
    if (mHint)
        mHint->Close();
}

void control_id::MouseLeave()
{
    // Leaving resets the hold state, so the next hover can raise a new hold hint, and it closes
    // the attached one.
    if (mHovered) {
        mHovered = false;
        mHoldTime = 0;
        mHintGiven = false;
        mHintFromHold = false;
        CloseHint();
    }
}

void control_id::MouseMove(int, int)
{
    // A hint raised by holding stays while the pointer moves over the control.
    if (mHintFromHold)
        return;
    mHoldTime = 0;
    // Movement restarts the hold timer and closes the hint unless it pauses.
    if (mHint && !mHint->mPausing)
        mHint->Close();
}

void control_id::MoveHint(int px, int py)
{
    if (mHint)
        mHint->SetPosition(px, py);
}

void control_id::SetHint(std::shared_ptr<CHint> attached)
{
    mHint = std::move(attached);
    mHintGiven = true;
}

void control_id::Click(int px, int py, bool flag)
{
    mHoldTime = 0;
    CloseHint();
    mHintFromHold = false;
    CHintRegistry::Instance().ScriptHost().CallFunction("on_widget_click", id, px, py, flag);
}

void control_id::Update(float ms)
{
    if (mHovered) {
        mHoldTime += ms;
        // A delay of 1000 in 16 ms updates fires on the 63rd update, at 1008 ms; SetHint sets
        // mHintGiven, so once a hint is attached no further call comes until the pointer leaves,
        // and without one the hook is called again on each update.
        if (mHoldTime >= float(mHoldDelay) && !mHintGiven && !mHint) {
            int mouseX = 0, mouseY = 0;
            services::LastMousePosition(mouseX, mouseY);
            CHintRegistry::Instance().ScriptHost().CallFunction("on_mouse_hold", id, mouseX, mouseY, mHoldFlag);
            // A hint attached during the hook counts as raised by holding.
            if (mHint)
                mHintFromHold = true;
        }
    }
    if (mHint && mHint->mClosing) {
        // Drops this control's reference once the hint is closing; the registry keeps only a weak
        // one.
        mHint.reset();
        mHintFromHold = false;
    }
}

} // namespace lua_private

} // namespace tilvan
