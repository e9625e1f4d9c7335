// Screen switching.
#include "shell/CScreenHolder.h"

#include "data/UnsavedProgress.h"
#include "platform/Log.h"
#include "platform/MessageBox.h"
#include "shell/CScreen.h"
#include "shell/GameServices.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

CScreenHolder::~CScreenHolder()
{
    RemoveScreen();
}

void CScreenHolder::LeaveScreen(CScreen& screen)
{
    if (!screen.Leave())
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "A screen closed without writing all it keeps for the player");
}

void CScreenHolder::SetScreen(CScreen* next)
{
    if (current && current->mParent)
        current->mParent->RemoveWidget(current.get());
    if (pending && pending.get() != next)
        LeaveScreen(*pending);
    pending.reset(next);
}

void CScreenHolder::Update()
{
    Widget::Update();
    TakePending();
    TellUnsavedProgress();
}

void CScreenHolder::TellUnsavedProgress()
{
    // Between two screens' updates: no widget is in the middle of anything when the box opens.
    const std::string text = save::TakeUnsavedProgressMessage();
    if (!text.empty())
        services::ShowMessage(text, save::UnsavedProgressTitle(), Olvarn::MB_OK | Olvarn::MB_ICONWARNING);
}

void CScreenHolder::TakePending()
{
    if (!pending)
        return;
    Olvarn::WidgetManager* manager = services::WidgetManager();
    if (current && current->mParent)
        current->mParent->RemoveWidget(current.get());
    if (current) {
        LeaveScreen(*current);
        services::DeleteWidgetLater(current.release());
    }
    current = std::move(pending);
    current->Resize(0, 0, services::ScreenWidth(), services::ScreenHeight());
    manager->AddWidget(current.get());
    manager->SendToBack(current.get());
    if (mParent == manager)
        manager->SendToBack(this);
    manager->SetFocusWidget(current.get());
}

void CScreenHolder::RemoveScreen()
{
    if (mParent)
        mParent->RemoveWidget(this);
    if (current) {
        if (current->mParent)
            current->mParent->RemoveWidget(current.get());
        LeaveScreen(*current);
        current.reset();
    }
    // One asked for after the last update (a box closed by the program's end) leaves here too, while
    // the player's files it writes are still there, not when the holder goes with the program.
    if (pending) {
        LeaveScreen(*pending);
        pending.reset();
    }
    // The program's last writes happened just now: told before it ends, or never.
    TellUnsavedProgress();
}

} // namespace tilvan
