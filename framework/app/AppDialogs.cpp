// The application's registry of framework dialogs: creation, centring, modal layers, closing with
// deferred deletion, and the forwarding of dialog buttons to the application's button operations.
#include "app/AppSteps.h"
#include "app/OlvarnAppBase.h"
#include "widgets/Dialog.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// A dialog's first and second buttons reach the game as button ids offset by these.
constexpr int kFirstButtonOffset = 2000;
// A dialog with id 5 reports its first button as button 2005 and its second as 3005 to
// OnButtonPress and OnButtonRelease.
constexpr int kSecondButtonOffset = 3000;

} // namespace

Dialog* OlvarnAppBase::CreateDialogWidget(int id, bool modal, const std::string& header, const std::string& lines,
                                          const std::string& footer, int buttonMode)
{
    return new Dialog(nullptr, nullptr, id, modal, header, lines, footer, buttonMode);
}

// Any dialog already registered under this id is closed first, so the new one replaces it.
Dialog* OlvarnAppBase::ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                  const std::string& footer, int buttonMode)
{
    CloseDialog(id);
    Dialog* dialog = CreateDialogWidget(id, modal, header, lines, footer, buttonMode);
    RegisterDialog(id, dialog);
    return dialog;
}

void OlvarnAppBase::RegisterDialog(int id, Dialog* dialog)
{
    if (!dialog)
        return;
    CloseDialog(id);
    // A width of zero means the dialog was never sized: it is made half the display wide, centred,
    // with its top a fifth of the way down and its height measured for that width. On an 800x600
    // display that gives width 400 at x 200, y 120.
    if (dialog->mWidth == 0) {
        int width = mState->mDisplay.Mode().mWidth / 2;
        int height = dialog->MeasureHeight(width);
        dialog->Resize((mState->mDisplay.Mode().mWidth - width) / 2, mState->mDisplay.Mode().mHeight / 5, width,
                       height);
    }
    // The registry keeps one dialog per id; the CloseDialog call above has already freed the slot.
    mState->mDialogs.Add(id, dialog);
    if (mState->mWidgetManager)
        mState->mWidgetManager->AddWidget(dialog);
    // A modal dialog also enters the widget manager's base modal layer, and the application is
    // told a modal one opened.
    if (dialog->IsModal()) {
        if (mState->mWidgetManager)
            mState->mWidgetManager->AddBaseModal(dialog);
        OnModalDialogOpened();
    }
}

void OlvarnAppBase::AddDialogOwnId(Dialog* dialog)
{
    if (dialog)
        RegisterDialog(dialog->mId, dialog);
}

Dialog* OlvarnAppBase::FindDialog(int id)
{
    return mState->mDialogs.Find(id);
}

int OlvarnAppBase::CountDialogs()
{
    return mState->mDialogs.Count();
}

bool OlvarnAppBase::CloseDialog(int id)
{
    // Take removes the dialog from the registry, so a second close of the same id returns false.
    Dialog* dialog = mState->mDialogs.Take(id);
    if (!dialog)
        return false;
    if (mState->mWidgetManager)
        mState->mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        OnModalDialogClosed();
        if (mState->mWidgetManager)
            mState->mWidgetManager->RemoveBaseModal(dialog);
    }
    // Deletion waits until the pump has left its current depth, so a close from the dialog's own
    // button handler does not free the dialog under that handler.
    DeleteWidgetLater(dialog);
    return true;
}

void OlvarnAppBase::CloseDialogOf(Dialog* dialog)
{
    if (dialog)
        CloseDialog(dialog->mId);
}

void OlvarnAppBase::Steps::DeleteAllDialogs(OlvarnAppBase& app)
{
    // Unlike CloseDialog, this deletes each dialog at once and does not call OnModalDialogClosed.
    for (Dialog* dialog : app.mState->mDialogs.TakeAll()) {
        if (app.mState->mWidgetManager) {
            app.mState->mWidgetManager->RemoveWidget(dialog);
            if (dialog->IsModal())
                app.mState->mWidgetManager->RemoveBaseModal(dialog);
        }
        // A deletion queued earlier must not free the dialog a second time.
        app.mState->mDeferredDeletions.remove_if([dialog](const auto& entry) { return entry.second == dialog; });
        delete dialog;
    }
}

void OlvarnAppBase::OnDialogButtonPress(int dialogId, int buttonId)
{
    // Button ids other than ID_YES and ID_NO are ignored.
    if (buttonId == Dialog::ID_YES)
        OnButtonPress(dialogId + kFirstButtonOffset);
    else if (buttonId == Dialog::ID_NO)
        OnButtonPress(dialogId + kSecondButtonOffset);
}

void OlvarnAppBase::OnDialogButtonRelease(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        OnButtonRelease(dialogId + kFirstButtonOffset);
    else if (buttonId == Dialog::ID_NO)
        OnButtonRelease(dialogId + kSecondButtonOffset);
}

} // namespace Olvarn
