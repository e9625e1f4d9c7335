// The shared parts of the profile dialogs.
#include "records/ProfileDialogParts.h"

#include "records/CProfile.h"
#include "records/RecordsModal.h"
#include "shell/CDialogBuilder.h"
#include "shell/CGameButton.h"
#include "widgets/EditWidget.h"

namespace tilvan
{
namespace records
{

void SetUpNameEdit(Olvarn::EditWidget& edit, const std::string& text)
{
    edit.mMaxChars = static_cast<int>(CProfile::kMaxNameLength);
    edit.SetText(text.substr(0, CProfile::kMaxNameLength), false);
    edit.mHilitePos = 0;
    edit.mCursorPos = static_cast<int>(edit.mText.size());
}

bool IsBlankName(const std::string& name)
{
    return name.find_first_not_of(' ') == std::string::npos;
}

void EnableOkForName(CGameButton* ok, const Olvarn::EditWidget* edit)
{
    // Asked every update: a button with a disabled face draws itself again whenever it is told its
    // state, changed or not.
    const bool disabled = !edit || IsBlankName(edit->mText);
    if (ok && ok->mIsDisabled != disabled)
        ok->SetDisabled(disabled);
}

void ShowProfileConflict()
{
    RunModal(new CDialogBuilder("profile_conflict", true), kMessageDialogId);
}

} // namespace records
} // namespace tilvan
