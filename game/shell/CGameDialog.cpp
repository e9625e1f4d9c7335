// Game dialogs.
#include "shell/CGameDialog.h"

#include "graphics/DDImage.h"
#include "graphics/Image.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "shell/GameLog.h"
#include "shell/GameServices.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

using services::FindImage;

// The base CGuiWindow is built before this body runs, so images and description already hold the
// window's description here.
CGameDialog::CGameDialog(int dialogId, const std::string& windowName, bool decoration)
    : Olvarn::Dialog(FindImage("IMAGE_GUI_FRAME"), nullptr, dialogId, true, "", "", "", BUTTONS_NONE),
      CGuiWindow(windowName)
{
    // A picture of the window that animates changes with the updates, which ask for no draw. Most
    // windows have none, and are not watched for it: the main menu's name box among them.
    for (const CImage& image : images) {
        const auto* picture = dynamic_cast<const Olvarn::MemoryImage*>(image.GetImage());
        // One animated memory picture is enough to keep mWatchesDraw true.
        mWatchesDraw = mWatchesDraw || (picture && picture->mAnimation);
    }
    services::PlaySound("SOUND_WINDOW_OPEN");
    if (description) {
        float x = description->x, y = description->y;
        // Position -1, -1 centres the dialog: a 400-wide dialog on an 800-wide screen goes to x
        // 200.
        if (x == -1 && y == -1) {
            x = float(services::ScreenWidth() / 2) - description->width / 2;
            y = float(services::ScreenHeight() / 2) - description->height / 2;
        }
        int oldX = mX, oldY = mY;
        Olvarn::Dialog::Resize(int(x), int(y), int(description->width), int(description->height));
        // Widgets follow the dialog by the same offset, keeping their place relative to it.
        MoveWidgets(mX - oldX, mY - oldY);
    }
    if (decoration) {
        Olvarn::Image* dekor = FindImage("IMAGE_GUI_DEKOR");
        if (!dekor) {
            // The decoration is only a picture: without it the dialog still works.
            LogText("Missing image IMAGE_GUI_DEKOR: dialog without decoration\n");
            return;
        }
        // A disabled button whose every state image is the decoration, so it shows the picture and
        // takes no clicks. It is centred across the top and raised by two thirds of its height: a
        // 90-high picture sits at y -60.
        auto* widget = new Olvarn::ButtonWidget(nextWidgetId++, nullptr);
        widget->mButtonImage = dekor;
        widget->mDownImage = dekor;
        widget->mDisabledImage = dekor;
        widget->SetDisabled(true);
        widget->Resize(mWidth / 2 - dekor->GetWidth() / 2, -2 * dekor->GetHeight() / 3, dekor->GetWidth(),
                       dekor->GetHeight());
        // Going into the window's own list, it is attached, moved and deleted with the described
        // widgets.
        CGuiWindow::AddWidget(widget);
    }
}

CGameDialog::~CGameDialog()
{
    services::PlaySound("SOUND_WINDOW_CLOSE");
}

void CGameDialog::Close(int result)
{
    // The result is stored before the close request, so it is already set when the dialog is
    // closed.
    mResult = result;
    services::CloseDialog(this);
}

void CGameDialog::OnAttached(Olvarn::WidgetManager* manager)
{
    Olvarn::Dialog::OnAttached(manager);
    AddWidgetsToManager(manager);
    // The window's widgets are top-level widgets of the manager, so their positions relative to
    // the dialog are shifted by its origin here.
    MoveWidgets(mX, mY);
    // Focus goes to the dialog itself, so keys reach it rather than one of its widgets.
    manager->SetFocusWidget(this);
}

void CGameDialog::OnDetached(Olvarn::WidgetManager* manager)
{
    // Detaching undoes OnAttached in reverse order: first the window's widgets, then the dialog.
    RemoveWidgetsFromManager(manager);
    Olvarn::Dialog::OnDetached(manager);
}

void CGameDialog::Update()
{
    Olvarn::Dialog::Update();
    // Pictures advance a fixed 10 ms per update, whatever time really passed.
    UpdateImages(10.0f);
}

void CGameDialog::Draw(Olvarn::Graphics& g)
{
    Olvarn::Dialog::Draw(g);
    // Pictures and labels are drawn after the frame, so they lie on top of it.
    DrawWindow(g);
}

void CGameDialog::Resize(int x, int y, int width, int height)
{
    int oldX = mX, oldY = mY;
    Olvarn::Dialog::Resize(x, y, width, height);
    MoveWidgets(mX - oldX, mY - oldY);
}

void CGameDialog::OnButtonRelease(int id)
{
    // A button release only plays the click sound here; the same holds for checkboxes and list
    // clicks below.
    services::PlaySound("SOUND_BUTTON_CLICK");
}

void CGameDialog::CheckboxChecked(int id, bool checked)
{
    services::PlaySound("SOUND_BUTTON_CLICK");
}

void CGameDialog::OnListClicked(int id, int lineIndex, int clickCode)
{
    services::PlaySound("SOUND_BUTTON_CLICK");
}

} // namespace tilvan
