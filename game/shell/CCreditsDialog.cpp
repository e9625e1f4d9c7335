// The credits.
#include "shell/CCreditsDialog.h"

#include "shell/CGameButton.h"

namespace tilvan
{

namespace
{
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
} // namespace

CCreditsDialog::CCreditsDialog() : CGameDialog(kDialogId, "credits", false)
{
    CreateButton(mOkButton, "ok");
}

void CCreditsDialog::OnKeyDown(int key)
{
    if (key == kKeyEnter || key == kKeyEscape)
        Close(0);
}

void CCreditsDialog::OnButtonRelease(int id)
{
    CGameDialog::OnButtonRelease(id);
    // The base class handles the release first. The null check covers a dialog whose "ok" button
    // was not created. Any other button id leaves the credits open.
    if (mOkButton && id == mOkButton->mId)
        Close(0);
}

} // namespace tilvan
