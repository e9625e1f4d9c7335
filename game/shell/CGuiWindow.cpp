// Game windows built from descriptions.
#include "shell/CGuiWindow.h"

#include <algorithm>

#include "graphics/DDImage.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "shell/CGameButton.h"
#include "shell/GameServices.h"
#include "widgets/Checkbox.h"
#include "widgets/ListWidget.h"
#include "widgets/Slider.h"
#include "widgets/WidgetContainer.h"

namespace tilvan
{

namespace
{

Olvarn::Image* Image(const std::string& id)
{
    // An empty id gives null without a lookup, so an undescribed state image stays null.
    return id.empty() ? nullptr : services::FindImage(id);
}

Olvarn::Font* Font(const char* id)
{
    return services::FindFont(id);
}

} // namespace

void CGameEditWidget::OnKeyDown(int key)
{
    // The edit field handles the key first; only then is it passed to the owner, when there is
    // one.
    Olvarn::EditWidget::OnKeyDown(key);
    if (owner)
        owner->OnKeyDown(key);
}

// The description points into the singleton's window list. Labels are copied, and each picture is
// built from its id and integer position, then given its alpha.
CGuiWindow::CGuiWindow(const std::string& windowName) : description(CGuiDescriptions::Instance().FindWindow(windowName))
{
    if (!description)
        return;
    labels = description->labels;
    images.reserve(description->images.size());
    for (const CGuiDescriptions::ImageDescription& d : description->images) {
        images.emplace_back(d.id, int(d.x), int(d.y));
        images.back().SetAlpha(d.alpha);
    }
}

CGuiWindow::~CGuiWindow()
{
    // The window owns every widget in its list, including those added with AddWidget, and deletes
    // each one.
    for (Olvarn::Widget* widget : widgets)
        delete widget;
}

const CGuiDescriptions::WidgetDescription* CGuiWindow::Find(const std::string& id) const
{
    return description ? description->FindWidget(id) : nullptr;
}

void CGuiWindow::Place(Olvarn::Widget* widget, const CGuiDescriptions::WidgetDescription& d, int imageWidth,
                       int imageHeight)
{
    // Size -1 takes the picture's size, and stays -1 when there is no picture. A width of -1 with
    // a 120-wide picture, centred at x 300, gives x 240.
    float width = d.width, height = d.height;
    if (width == -1)
        width = imageWidth != 0 ? float(imageWidth) : -1;
    if (height == -1)
        height = imageHeight != 0 ? float(imageHeight) : -1;
    float x = d.xCentered ? d.x - width / 2 : d.x;
    widget->Resize(int(x), int(d.y), int(width), int(height));
    widgets.push_back(widget);
}

bool CGuiWindow::CreateButton(CGameButton*& out, const std::string& id)
{
    // out is null on every failure, including an exception thrown while building.
    out = nullptr;
    const CGuiDescriptions::WidgetDescription* d = Find(id);
    if (!d)
        return false;
    try {
        // The id is taken from nextWidgetId before the build, so a failed build still uses one up.
        auto* button = new CGameButton(nextWidgetId++, this);
        button->mButtonImage = Image(d->image);
        button->mOverImage = Image(d->imageOver);
        button->mDownImage = Image(d->imagePress);
        button->mDisabledImage = Image(d->imageOff);
        if (Olvarn::Font* font = Font("FONT_DEFAULT"))
            button->SetFont(font);
        // Colour entries 0, 1 and 2 are the normal, hovered or lit, and disabled labels, as
        // LabelColorIndex picks them. This replaces the white the button's constructor set at
        // index 2.
        const int colors[][4] = {{0, 97, 146, 255}, {0, 95, 202, 255}, {0, 157, 206, 128}};
        button->SetColorTableRGBA(colors, 3);
        button->mLabel = d->text.Get();
        button->mShowsHandCursor = true;
        Olvarn::Image* normal = button->mButtonImage;
        // A size of -1 takes the normal image's size.
        Place(button, *d, normal ? normal->GetWidth() : 0, normal ? normal->GetHeight() : 0);
        out = button;
        return true;
    } catch (...) {
        return false;
    }
}

bool CGuiWindow::CreateCheckbox(Olvarn::Checkbox*& out, const std::string& id)
{
    out = nullptr;
    const CGuiDescriptions::WidgetDescription* d = Find(id);
    if (!d)
        return false;
    try {
        Olvarn::Image* clear = Image(d->image);
        auto* checkbox = new Olvarn::Checkbox(clear, Image(d->imageOver), nextWidgetId++, this);
        // The first image is the one that sizes the checkbox.
        Place(checkbox, *d, clear ? clear->GetWidth() : 0, clear ? clear->GetHeight() : 0);
        out = checkbox;
        return true;
    } catch (...) {
        return false;
    }
}

bool CGuiWindow::CreateSlider(Olvarn::Slider*& out, const std::string& id)
{
    out = nullptr;
    const CGuiDescriptions::WidgetDescription* d = Find(id);
    if (!d)
        return false;
    try {
        Olvarn::Image* track = Image(d->image);
        auto* slider = new Olvarn::Slider(track, Image(d->imageOver), nextWidgetId++, this);
        // The track picture sizes the slider.
        Place(slider, *d, track ? track->GetWidth() : 0, track ? track->GetHeight() : 0);
        out = slider;
        return true;
    } catch (...) {
        return false;
    }
}

bool CGuiWindow::CreateList(Olvarn::ListWidget*& out, const std::string& id)
{
    out = nullptr;
    const CGuiDescriptions::WidgetDescription* d = Find(id);
    if (!d)
        return false;
    try {
        auto* list = new Olvarn::ListWidget(nextWidgetId++, Font("FONT_DEFAULT"), this);
        // Background, outline, text, hovered text, selected row, selected text: the rows read white
        // on a deep blue, the selected one on a darker bar, where the hovered text (drawn over the
        // selection too) still reads.
        const int colors[][3] = {{28, 92, 148},   {255, 255, 255}, {255, 255, 255},
                                 {255, 236, 140}, {9, 45, 86},     {255, 255, 255}};
        list->SetColorTableRGB(colors, 6);
        // Lists and edit fields skip Place: the described size is used as is, with no image sizing
        // or centring.
        list->Resize(int(d->x), int(d->y), int(d->width), int(d->height));
        widgets.push_back(list);
        out = list;
        return true;
    } catch (...) {
        return false;
    }
}

bool CGuiWindow::CreateEdit(CGameEditWidget*& out, const std::string& id, Olvarn::Widget* owner)
{
    out = nullptr;
    const CGuiDescriptions::WidgetDescription* d = Find(id);
    if (!d)
        return false;
    try {
        // owner is the widget that receives every key typed into the field.
        auto* edit = new CGameEditWidget(nextWidgetId++, this, owner);
        if (Olvarn::Font* font = Font("FONT_TEXT"))
            edit->SetFont(font);
        const int colors[][3] = {{65, 132, 185}, {255, 255, 255}, {255, 255, 255}, {190, 233, 241}, {0, 66, 127}};
        edit->SetColorTableRGB(colors, 5);
        // The typed name keeps clear of the field's outline, as a label keeps clear of its panel.
        edit->mTextInset = kEditTextInset;
        edit->Resize(int(d->x), int(d->y), int(d->width), int(d->height));
        widgets.push_back(edit);
        out = edit;
        return true;
    } catch (...) {
        return false;
    }
}

void CGuiWindow::AddWidgetsToManager(Olvarn::WidgetContainer* manager)
{
    for (Olvarn::Widget* widget : widgets)
        manager->AddWidget(widget);
}

void CGuiWindow::RemoveWidgetsFromManager(Olvarn::WidgetContainer* manager)
{
    for (Olvarn::Widget* widget : widgets)
        manager->RemoveWidget(widget);
}

void CGuiWindow::MoveWidgets(int dx, int dy)
{
    // Only the position changes; each widget keeps its size.
    for (Olvarn::Widget* widget : widgets)
        widget->Resize(widget->mX + dx, widget->mY + dy, widget->mWidth, widget->mHeight);
}

void CGuiWindow::UpdateImages(float ms)
{
    for (CImage& image : images)
        image.Update(ms);
}

void CGuiWindow::DrawWindow(Olvarn::Graphics& g)
{
    for (CImage& image : images)
        image.Draw(g);
    Olvarn::Color before = g.GetColor();
    for (const CGuiDescriptions::LabelDescription& label : labels) {
        Olvarn::Font* font = label.FindFont();
        // A label whose font is not loaded is skipped without notice.
        if (!font)
            continue;
        g.SetColor(label.color);
        g.SetFont(font);
        g.DrawString(label.text.Get(), int(label.x), int(label.y));
    }
    // Only the colour is restored; the last label's font stays set on g.
    g.SetColor(before);
}

} // namespace tilvan
