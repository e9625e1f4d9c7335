// The help window.
#include "shell/help/CHelpWindow.h"

#include <algorithm>

#include "data/CConstantsRegistry.h"
#include "data/CStringTable.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/CCreditsDialog.h"
#include "shell/CEventImage.h"
#include "shell/CGameButton.h"
#include "shell/CScreen.h"
#include "shell/GameServices.h"
#include "shell/GameTiming.h"
#include "shell/help/CHelpScript.h"
#include "shell/help/CHelpText.h"
#include "widgets/WidgetManager.h"

namespace tilvan
{

namespace
{

// The window's pictures' resource group: the constructor loads it and the destructor of the window
// in gCurrent unloads it.
constexpr const char* kGroup = "Help";
// The constants section that holds each button's "_text", "_x", "_y" and "_width".
constexpr const char* kConstants = "help_window";
// Enter, Escape and F1 close the window; F12 runs the script again. These are Windows virtual-key
// codes.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = 112;
constexpr int kKeyF12 = 123;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The window built most recently; a destructor clears it only while it still points at that
// window.
CHelpWindow* gCurrent = nullptr;

// 0 for an empty table; else the first id just above a used one that is free (never one below
// the smallest).
template <typename Table> int NextId(const Table& table)
{
    // Ids {0, 1, 3}: 0+1 is taken, 1+1 = 2 is free, so 2. For {5} it gives 6, and for an empty
    // table 0. Entries that are removed but not yet erased still count as taken until the next
    // Update.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (table.find(it->first + 1) == table.end())
            return it->first + 1;
    return 0;
}

// Before the first entry of a greater layer, so an entry goes after those already on its layer.
template <typename T> void InsertByLayer(std::list<T*>& list, T* item)
{
    // Draw-list layers [1, 2, 2, 3] with a new layer-2 entry: it goes before the 3, after both 2s.
    auto it = std::find_if(list.begin(), list.end(), [&](T* other) { return other->layer > item->layer; });
    list.insert(it, item);
}

} // namespace

// The group is loaded and the buttons made before the script runs, because the script's "init"
// adds pictures from that group. mScript must exist before RunScript.
CHelpWindow::CHelpWindow(CScreen* owner_, bool firstPage_)
    : Olvarn::Dialog(nullptr, nullptr, kDialogId, true, "", "", "", BUTTONS_NONE), mFirstPage(firstPage_), owner(owner_)
{
    if (Olvarn::ResourceManager* resources = services::Resources())
        resources->LoadGroup(kGroup);
    services::PlaySound("SOUND_WINDOW_OPEN");
    gCurrent = this;
    if (owner)
        owner->AddPause(true);
    Resize(0, 0, kWidth, kHeight);
    MakeButtons();
    mScript = std::make_unique<CHelpScript>();
    RunScript();
}

CHelpWindow::~CHelpWindow()
{
    services::PlaySound("SOUND_WINDOW_CLOSE");
    // The window owns its four buttons: each is taken off the dialog before it is deleted.
    for (CGameButton* button : {mOkButton, mCreditsButton, mPage1Button, mPage2Button}) {
        RemoveWidget(button);
        delete button;
    }
    // The pictures' actions hold values of the script's state: they go first.
    ClearPage();
    mScript.reset();
    // At program exit the screens go before the dialogs; a screen that is gone holds no pause.
    if (owner && services::IsLiveScreen(owner))
        owner->AddPause(false);
    // A window opened in this one's place keeps the group's pictures it draws.
    if (gCurrent != this)
        return;
    gCurrent = nullptr;
    if (Olvarn::ResourceManager* resources = services::Resources())
        resources->UnloadGroup(kGroup);
}

// The window does not block, and the application deletes it after it is closed; the returned
// pointer is only good until then.
CHelpWindow* CHelpWindow::Open(CScreen* owner, bool firstPage)
{
    auto* window = new CHelpWindow(owner, firstPage);
    services::OpenDialog(window, kDialogId);
    return window;
}

// The window blocks until it is closed, and the call returns the dialog's result (0 from the OK
// button).
int CHelpWindow::Run(CScreen* owner, bool firstPage)
{
    return services::RunDialog(new CHelpWindow(owner, firstPage), kDialogId, true);
}

CHelpWindow* CHelpWindow::Current()
{
    return gCurrent;
}

void CHelpWindow::MakeButtons()
{
    mOkButton = MakeButton(BUTTON_OK, "ok");
    mCreditsButton = MakeButton(BUTTON_CREDITS, "credits");
    mPage1Button = MakeButton(BUTTON_PAGE1, "page1");
    mPage2Button = MakeButton(BUTTON_PAGE2, "page2");
    // The button of the page on show is disabled, so only the other page can be chosen.
    mPage1Button->SetDisabled(mFirstPage);
    mPage2Button->SetDisabled(!mFirstPage);
}

// The button is first sized to its normal picture (0 x 0 when the picture is missing) and added.
// Then x, y and width come from the constants, which default to 0, 0 and the picture's width. The
// height always stays the picture's height.
CGameButton* CHelpWindow::MakeButton(int id, const std::string& name)
{
    auto* button = new CGameButton(id, this);
    button->SetFont(services::FindFont("FONT_DEFAULT"));
    button->SetColor(0, Olvarn::Color(0, 97, 146));
    button->SetColor(1, Olvarn::Color(0, 95, 202));
    button->SetColor(2, Olvarn::Color(0, 157, 206, 128));
    button->mButtonImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON");
    button->mOverImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_OVER");
    button->mDownImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_PRESS");
    button->mDisabledImage = services::FindImage("IMAGE_GUI_STANDARDBUTTON_OFF");
    CConstantsRegistry& constants = CConstantsRegistry::Instance();
    button->mLabel = Localize(constants.Get(kConstants, name + "_text"));
    button->SetVisible(true);
    int height = button->mButtonImage ? button->mButtonImage->GetHeight() : 0;
    int width = button->mButtonImage ? button->mButtonImage->GetWidth() : 0;
    button->Resize(0, 0, width, height);
    AddWidget(button);
    int x = 0, y = 0;
    constants.GetInt(kConstants, name + "_x", x);
    constants.GetInt(kConstants, name + "_y", y);
    constants.GetInt(kConstants, name + "_width", width);
    button->Resize(x, y, width, height);
    return button;
}

// Gives null for an id that is not one of the four buttons.
CGameButton* CHelpWindow::Button(int id) const
{
    switch (id) {
    case BUTTON_OK:
        return mOkButton;
    case BUTTON_CREDITS:
        return mCreditsButton;
    case BUTTON_PAGE1:
        return mPage1Button;
    case BUTTON_PAGE2:
        return mPage2Button;
    default:
        return nullptr;
    }
}

// The script file is run first, so the page functions exist before StartPage calls one.
void CHelpWindow::RunScript()
{
    mScript->Run();
    StartPage();
}

void CHelpWindow::StartPage()
{
    // Each page is built by its own script function, which is given the window.
    mScript->CallFunction(mFirstPage ? "init" : "second_init", this);
}

void CHelpWindow::ClearPage()
{
    // The draw lists hold raw pointers into images and mTexts, so they are cleared before the
    // owning maps. The pending removals are dropped too, since their ids are about to be reused.
    mImageDrawList.clear();
    mTextDrawList.clear();
    images.clear();
    mTexts.clear();
    mRemovedImages.clear();
    mRemovedTexts.clear();
}

void CHelpWindow::ShowPage(bool first)
{
    // Asking for the page already on show does nothing, so the page is not rebuilt.
    if (first == mFirstPage)
        return;
    mFirstPage = first;
    ClearPage();
    mPage1Button->SetDisabled(mFirstPage);
    mPage2Button->SetDisabled(!mFirstPage);
    StartPage();
}

// Reached by F12: the page is emptied and the whole script file runs again in the same Lua state.
void CHelpWindow::RestartScript()
{
    ClearPage();
    RunScript();
}

// The table owns the picture; the draw list only points at it.
int CHelpWindow::AddImage(const std::string& imageId, int layer, const Olvarn::OlvarnVector2& pos, float angle)
{
    int id = NextId(images);
    auto image = std::make_unique<CEventImage>(imageId, layer, pos, angle);
    CEventImage* added = image.get();
    images.emplace(id, std::move(image));
    InsertByLayer(mImageDrawList, added);
    return id;
}

CEventImage* CHelpWindow::GetImage(int id)
{
    auto it = images.find(id);
    return it == images.end() ? nullptr : it->second.get();
}

// The picture stops drawing at once, but it stays in the table until the next Update. A removal
// made by a script call during Update's Advance walk therefore does not erase the entry that walk
// is on.
void CHelpWindow::RemoveImage(int id)
{
    auto it = images.find(id);
    if (it == images.end())
        return;
    mImageDrawList.remove(it->second.get());
    mRemovedImages.insert(id);
}

// A pointer the table does not hold is only taken out of the draw list.
void CHelpWindow::RemoveImage(CEventImage* image)
{
    if (!image)
        return;
    mImageDrawList.remove(image);
    for (const auto& entry : images)
        if (entry.second.get() == image)
            mRemovedImages.insert(entry.first);
}

int CHelpWindow::AddText(const std::string& text, const Olvarn::OlvarnVector2& pos, const Olvarn::Color& color,
                         const std::string& fontId)
{
    int id = NextId(mTexts);
    auto made = std::make_unique<help::CHelpText>(text, pos, color, fontId, kTopLayer);
    help::CHelpText* added = made.get();
    // The emplace can fail only on an id already in use, which NextId does not return; -1 then
    // tells the script.
    if (!mTexts.emplace(id, std::move(made)).second)
        return -1;
    InsertByLayer(mTextDrawList, added);
    return id;
}

// A boxed text takes the position as its box origin.
int CHelpWindow::AddText(const std::string& text, const Olvarn::OlvarnVector2& pos, const Olvarn::Color& color,
                         const std::string& fontId, const Olvarn::OlvarnVector2& size, int layer)
{
    int id = NextId(mTexts);
    auto made = std::make_unique<help::CHelpText>(text, pos, color, fontId, layer);
    made->SetBox(pos, size);
    help::CHelpText* added = made.get();
    if (!mTexts.emplace(id, std::move(made)).second)
        return -1;
    InsertByLayer(mTextDrawList, added);
    return id;
}

help::CHelpText* CHelpWindow::GetText(int id)
{
    auto it = mTexts.find(id);
    return it == mTexts.end() ? nullptr : it->second.get();
}

void CHelpWindow::RemoveText(int id)
{
    auto it = mTexts.find(id);
    if (it == mTexts.end())
        return;
    mTextDrawList.remove(it->second.get());
    mRemovedTexts.insert(id);
}

void CHelpWindow::RemoveText(help::CHelpText* text)
{
    if (!text)
        return;
    mTextDrawList.remove(text);
    for (const auto& entry : mTexts)
        if (entry.second.get() == text)
            mRemovedTexts.insert(entry.first);
}

void CHelpWindow::CallActionFunction(const std::string& name, CEventImage& picture, const luabind::object& argument,
                                     bool zeroWithoutArgument)
{
    lua_State* L = mScript->State();
    luabind::object value = argument;
    // An action without an argument hands the script 0 or nil, as the caller asks. The nil is made
    // by pushing it, wrapping the stack slot and popping, so the stack stays balanced.
    if (!value.is_valid()) {
        if (zeroWithoutArgument) {
            value = luabind::object(L, 0);
        } else {
            lua_pushnil(L);
            value = luabind::object(luabind::from_stack(L, -1));
            lua_pop(L, 1);
        }
    }
    // The script function gets the window, the picture and the value.
    mScript->CallFunction(name.c_str(), this, &picture, value);
}

void CHelpWindow::OnAttached(Olvarn::WidgetManager* manager)
{
    // The call goes straight to Widget's handler, not through Dialog's.
    Olvarn::Widget::OnAttached(manager);
}

void CHelpWindow::OnDetached(Olvarn::WidgetManager* manager)
{
    Olvarn::Widget::OnDetached(manager);
}

void CHelpWindow::Update()
{
    Olvarn::Dialog::Update();
    // Every update advances each picture's actions by the same fixed step, whatever time has
    // really passed.
    const float ms = kUpdateStepMs;
    // A picture a call adds now joins the table without disturbing this walk.
    for (auto& entry : images)
        entry.second->Advance(ms);
    // The erasures wait until after the walk, so removals made by action callbacks are safe to
    // apply.
    for (int id : mRemovedImages)
        images.erase(id);
    mRemovedImages.clear();
    for (int id : mRemovedTexts)
        mTexts.erase(id);
    mRemovedTexts.clear();
    // The window is repainted after every update, since pictures may have moved.
    Invalidate();
}

void CHelpWindow::Draw(Olvarn::Graphics& g)
{
    // Both lists are sorted by layer and are merged. On equal layers the picture goes first:
    // images [1, 3] and texts [2, 3] draw as picture 1, text 2, picture 3, text 3.
    auto image = mImageDrawList.begin();
    auto text = mTextDrawList.begin();
    while (image != mImageDrawList.end() || text != mTextDrawList.end()) {
        if (text == mTextDrawList.end() || (image != mImageDrawList.end() && (*image)->layer <= (*text)->layer)) {
            (*image++)->DrawPicture(g);
        } else {
            (*text++)->Draw(g);
        }
    }
}

void CHelpWindow::OnKeyDown(int key)
{
    if (key == kKeyEnter || key == kKeyEscape || key == kKeyF1)
        OnButtonRelease(BUTTON_OK);
    else if (key == kKeyF12)
        RestartScript();
}

void CHelpWindow::OnButtonRelease(int id)
{
    services::PlaySound("SOUND_BUTTON_CLICK");
    switch (id) {
    case BUTTON_OK:
        // Result 0 is what Run returns for a window closed with OK, Enter, Escape or F1.
        mResult = 0;
        services::CloseDialog(this);
        break;
    case BUTTON_CREDITS:
        // The credits dialog runs modally inside this window. Afterwards the focus is taken back
        // from it.
        services::RunDialog(new CCreditsDialog(), CCreditsDialog::kDialogId, true);
        if (Olvarn::WidgetManager* widgets = services::WidgetManager())
            widgets->SetFocusWidget(this);
        break;
    case BUTTON_PAGE1:
        ShowPage(true);
        break;
    case BUTTON_PAGE2:
        ShowPage(false);
        break;
    default:
        break;
    }
}

} // namespace tilvan
