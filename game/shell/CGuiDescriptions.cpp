// GUI descriptions.
#include "shell/CGuiDescriptions.h"

#include <cstdio>

#include <loki/Singleton.h>

#include "data/CStringTable.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "graphics/Font.h"
#include "resources/ResourceManager.h"
#include "shell/CImage.h"
#include "shell/GameServices.h"

namespace tilvan
{

namespace
{

struct Point {
    float mX = 0;
    float mY = 0;
};

// Reads "x y" as two floats: "120 45" gives 120, 45, while "120" alone gives 0, 0.
Point ParsePoint(const std::string& text)
{
    Point p;
    if (std::sscanf(text.c_str(), "%f %f", &p.mX, &p.mY) != 2) {
        // An unreadable point reads as 0, 0, even when its first number was read.
        p = Point();
    }
    return p;
}

// Every attribute defaults to an empty string, so an attribute missing from a row reads as "".
void Declare(CXmlDataReader& reader, const char* element, std::initializer_list<const char*> attributes)
{
    reader.DeclareElement(element);
    for (const char* attribute : attributes)
        reader.DeclareAttribute(element, attribute, "");
}

// "1" reads true and "0" false; any other nonzero integer also reads true.
bool TextBool(const std::string& text)
{
    return ParseInt(text) != 0;
}

} // namespace

void ParseColorChannels(const std::string& text, Olvarn::Color& color)
{
    // Each channel starts from the colour given, and sscanf fills only the ones it reads, in
    // order: "10 20" sets red and green and keeps blue and alpha. With %i, a leading 0x reads hex
    // and a leading 0 reads octal, so "010" is 8.
    int channels[4] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
    std::sscanf(text.c_str(), "%i %i %i %i", &channels[0], &channels[1], &channels[2], &channels[3]);
    color = Olvarn::Color(channels[0], channels[1], channels[2], channels[3]);
}

Olvarn::Color ParseColor(const std::string& text)
{
    // Missing channels stay 255: "0 0 0" gives opaque black.
    Olvarn::Color color(255, 255, 255, 255);
    if (!text.empty())
        ParseColorChannels(text, color);
    return color;
}

Olvarn::Font* CGuiDescriptions::LabelDescription::FindFont() const
{
    return services::FindFont(mFontId);
}

CGuiDescriptions::WidgetDescription* CGuiDescriptions::WindowDescription::FindWidget(const std::string& id)
{
    for (WidgetDescription& widget : widgets)
        if (widget.id == id)
            return &widget;
    return nullptr;
}

CGuiDescriptions& CGuiDescriptions::Instance()
{
    return Loki::SingletonHolder<CGuiDescriptions>::Instance();
}

void CGuiDescriptions::DeclareSchema(CXmlDataReader& reader)
{
    // Each element's attributes are listed in the order its Load method's GetRow call takes its
    // outputs, so the two lists must change together.
    Declare(reader, "window", {"id", "size", "pos"});
    Declare(reader, "label", {"window_id", "text", "pos", "color", "font", "x_centered"});
    Declare(reader, "image", {"window_id", "id", "pos", "alpha"});
    Declare(reader, "widget",
            {"window_id", "id", "pos", "size", "image", "image_over", "image_press", "image_off", "text", "x_centered",
             "font", "color"});
    Declare(reader, "dialog",
            {"id", "size", "title", "text", "left", "right", "center", "left_blink", "right_blink", "center_blink",
             "left_right_balance", "on_enter", "on_escape"});
}

void CGuiDescriptions::Clear()
{
    // Windows live in a std::list, so adding a window leaves earlier FindWindow pointers valid.
    // Dialogs live in a vector, whose push_back can move them. Clear ends both.
    windows.clear();
    dialogs.clear();
}

CGuiDescriptions::WindowDescription* CGuiDescriptions::FindWindow(const std::string& name)
{
    // A linear search that returns the first match.
    for (WindowDescription& window : windows)
        if (window.name == name)
            return &window;
    return nullptr;
}

CGuiDescriptions::DialogDescription* CGuiDescriptions::FindDialog(const std::string& name)
{
    for (DialogDescription& dialog : dialogs)
        if (dialog.id == name)
            return &dialog;
    return nullptr;
}

CGuiDescriptions::WindowDescription& CGuiDescriptions::FindOrAddWindow(const std::string& name)
{
    // A row naming a window that is not yet known creates it with size and position 0. A later
    // window row with the same id overwrites that size and position.
    if (WindowDescription* window = FindWindow(name))
        return *window;
    windows.emplace_back();
    windows.back().name = name;
    return windows.back();
}

void CGuiDescriptions::Load(const CXmlDataReader& reader)
{
    // Windows are read first, so centred widgets and labels in the same file see their window's
    // width.
    LoadWindows(reader);
    LoadWidgets(reader);
    LoadImages(reader);
    LoadLabels(reader);
    LoadDialogs(reader);
}

void CGuiDescriptions::LoadWindows(const CXmlDataReader& reader)
{
    for (int row = 0, count = reader.GetRowCount("window"); row < count; ++row) {
        std::string id, size, pos;
        reader.GetRow("window", row, id, size, pos);
        WindowDescription& window = FindOrAddWindow(id);
        Point s = ParsePoint(size), p = ParsePoint(pos);
        window.width = s.mX;
        window.height = s.mY;
        window.x = p.mX;
        window.y = p.mY;
    }
}

void CGuiDescriptions::LoadWidgets(const CXmlDataReader& reader)
{
    for (int row = 0, count = reader.GetRowCount("widget"); row < count; ++row) {
        std::string windowId, pos, size, text, xCentered, color;
        WidgetDescription widget;
        reader.GetRow("widget", row, windowId, widget.id, pos, size, widget.image, widget.imageOver, widget.imagePress,
                      widget.imageOff, text, xCentered, widget.font, color);
        Point p = ParsePoint(pos), s = ParsePoint(size);
        widget.x = p.mX;
        widget.y = p.mY;
        widget.width = s.mX;
        widget.height = s.mY;
        AssignLocalized(widget.text, text);
        widget.xCentered = TextBool(xCentered);
        widget.color = ParseColor(color);
        WindowDescription& window = FindOrAddWindow(windowId);
        // Centring discards the description's x and puts the widget's centre at half the window
        // width; Place then takes off half the widget's width. A 600-wide window with a 200-wide
        // widget places it at 200.
        if (widget.xCentered)
            widget.x = window.width / 2;
        window.widgets.push_back(widget);
    }
}

void CGuiDescriptions::LoadImages(const CXmlDataReader& reader)
{
    for (int row = 0, count = reader.GetRowCount("image"); row < count; ++row) {
        std::string windowId, pos, alpha;
        ImageDescription image;
        reader.GetRow("image", row, windowId, image.id, pos, alpha);
        Point p = ParsePoint(pos);
        image.x = p.mX;
        image.y = p.mY;
        image.alpha = ParseInt(alpha);
        FindOrAddWindow(windowId).images.push_back(image);
    }
}

void CGuiDescriptions::LoadLabels(const CXmlDataReader& reader)
{
    for (int row = 0, count = reader.GetRowCount("label"); row < count; ++row) {
        std::string windowId, text, pos, color, xCentered;
        LabelDescription label;
        reader.GetRow("label", row, windowId, text, pos, color, label.mFontId, xCentered);
        AssignLocalized(label.text, text);
        Point p = ParsePoint(pos);
        label.x = p.mX;
        label.y = p.mY;
        // A label starts opaque black, so an empty colour keeps black, unlike a widget's white.
        ParseColorChannels(color, label.color);
        WindowDescription& window = FindOrAddWindow(windowId);
        // The font is looked up here only to centre the text. Without it the label keeps its read
        // x. With it, a 400-wide window and a 100-pixel text give x 150.
        Olvarn::Font* font = label.FindFont();
        if (TextBool(xCentered) && font)
            label.x = window.width / 2 - float(font->TextWidth(label.text.Get())) / 2;
        window.labels.push_back(label);
    }
}

void CGuiDescriptions::LoadDialogs(const CXmlDataReader& reader)
{
    for (int row = 0, count = reader.GetRowCount("dialog"); row < count; ++row) {
        std::string size, title, text, left, right, center, leftBlink, rightBlink, centerBlink, balance;
        DialogDescription dialog;
        reader.GetRow("dialog", row, dialog.id, size, title, text, left, right, center, leftBlink, rightBlink,
                      centerBlink, balance, dialog.onEnter, dialog.onEscape);
        Point s = ParsePoint(size);
        dialog.width = s.mX;
        dialog.height = s.mY;
        AssignLocalized(dialog.title, title);
        AssignLocalized(dialog.text, text);
        AssignLocalized(dialog.left, left);
        AssignLocalized(dialog.right, right);
        AssignLocalized(dialog.center, center);
        dialog.leftBlink = TextBool(leftBlink);
        dialog.rightBlink = TextBool(rightBlink);
        dialog.centerBlink = TextBool(centerBlink);
        dialog.leftRightBalance = ParseFloat(balance);
        // Dialogs are appended without a check for duplicates; FindDialog returns the first, so a
        // later row with the same id is never found.
        dialogs.push_back(dialog);
    }
}

} // namespace tilvan
