// The profile-name dialogs' common part.
#include "records/CProfileNameDialog.h"

#include "records/CProfiles.h"
#include "records/ProfileDialogParts.h"
#include "records/RecordsModal.h"
#include "shell/CGameButton.h"

namespace tilvan
{

using namespace records;

CProfileNameDialog::CProfileNameDialog(CProfiles& profiles, const char* windowName, const std::string& initialName,
                                       bool decoration)
    : CGameDialog(kDialogId, windowName, decoration), mProfiles(profiles)
{
    // CreateEdit can leave mEdit null; every later use checks it.
    if (CreateEdit(mEdit, "edit", this))
        SetUpNameEdit(*mEdit, initialName);
    CreateButton(mOk, "ok");
    CreateButton(mCancel, "cancel");
    EnableOkForName(mOk, mEdit);
}

void CProfileNameDialog::OnAttached(Olvarn::WidgetManager* manager)
{
    CGameDialog::OnAttached(manager);
    if (mEdit) {
        Focus(mEdit);
        mEdit->mHilitePos = 0;
        // Highlight from 0 with the cursor at the end selects the whole initial name, so typing
        // replaces it.
        mEdit->mCursorPos = static_cast<int>(mEdit->mText.size());
    }
}

void CProfileNameDialog::Update()
{
    CGameDialog::Update();
    // Rechecked every update, because the typed text changes between updates.
    EnableOkForName(mOk, mEdit);
    // Focus is taken back each update, except while the conflict box is up.
    if (!mBusy && mEdit && !mEdit->mHasFocus)
        Focus(mEdit);
}

void CProfileNameDialog::OnKeyDown(int key)
{
    // Keys arriving while the conflict box is shown are ignored.
    if (mBusy)
        return;
    if (key == kKeyEnter && mOk && !mOk->mIsDisabled)
        OnButtonRelease(mOk->mId);
    else if (key == kKeyEscape && mCancel && !mCancel->mIsDisabled)
        OnButtonRelease(mCancel->mId);
}

void CProfileNameDialog::OnButtonRelease(int id)
{
    if (mBusy)
        return;
    CGameDialog::OnButtonRelease(id);
    if (mOk && id == mOk->mId) {
        // A blank name does nothing; the dialog stays open.
        if (!mEdit || IsBlankName(mEdit->mText))
            return;
        const std::string name = mEdit->mText;
        const CProfile* holder = mProfiles.FindProfile(name);
        if (holder && IsTakenBy(*holder)) {
            // mBusy is held for the whole call so key, button and focus handling here stay out of
            // the way of the conflict box.
            mBusy = true;
            ShowProfileConflict();
            mBusy = false;
            Focus(mEdit);
            return;
        }
        // A false from TakeName keeps the dialog open; Close(1) means a name was taken, Close(0) a
        // cancel.
        if (TakeName(name))
            Close(1);
    } else if (mCancel && id == mCancel->mId) {
        Close(0);
    }
}

} // namespace tilvan
