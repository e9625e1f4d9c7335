// Edit box behaviour: the editing step with its undo and vetoes, limits, scrolling, caret and
// mouse selection, and drawing.
#include "widgets/EditWidget.h"

#include <algorithm>
#include <memory>

#include "graphics/Graphics.h"
#include "resources/SysFont.h"
#include "widgets/TextEditListener.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace Olvarn
{

namespace
{

// Virtual key codes that ApplyKey matches against the key passed to ProcessKey. OnChar passes a
// key of 0, which matches none of them, so a typed character always falls through to InsertTyped.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
// Key codes of the letters A to Y arrive as characters and never reach the key handling.
constexpr int kFirstLetterKey = 65;
constexpr int kLastSkippedLetterKey = 89;
// Cursor numbers handed to the manager's SetAppCursor when the mouse enters and leaves the field.
constexpr int kCursorPointer = 0;
constexpr int kCursorText = 3;

// Whether a Windows-1252 byte is a printable character (the bytes the code page leaves undefined
// and the control characters are not).
bool IsGraphic1252(char c)
{
    // The cast makes bytes above 0x7F compare as 128 to 255 rather than as negative values where
    // char is signed.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x21 || u == 0x7F)
        return false;
    return u != 0x81 && u != 0x8D && u != 0x8F && u != 0x90 && u != 0x9D;
}

bool IsControl(char c)
{
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

} // namespace

EditWidget::EditWidget(int id, TextEditListener* listener) : mId(id), mListener(listener)
{
    // One row per ColorIndex, in order: white background, then black outline, text and highlight,
    // then white for highlighted text.
    const int colors[][3] = {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};
    SetColorTableRGB(colors, 5);
}

EditWidget::~EditWidget()
{
    // mFont is owned, whether EnsureFont made it or SetFont cloned it. The width-check fonts are
    // clones too, so both are freed here.
    delete mFont;
    ClearWidthCheckFonts();
}

// ---- Fonts and limits ----

void EditWidget::EnsureFont()
{
    // The default font is made only on first need, so a font given to SetFont earlier is kept. The
    // editing step, GetCharAt and Draw call this before measuring.
    if (mFont)
        return;
    WidgetHost* app = GetHost();
    mFont = new SysFont(app, "SansSerif", 10, 0, false, false, false);
}

void EditWidget::SetFont(Font* font, Font* widthCheckFont)
{
    // A null font leaves mFont null until EnsureFont makes the default. The width-check list is
    // rebuilt to hold only the given font, with -1 so that EnforceMaxPixels falls back to
    // mMaxPixels for it.
    delete mFont;
    mFont = font ? font->Clone() : nullptr;
    ClearWidthCheckFonts();
    if (widthCheckFont)
        AddWidthCheckFont(widthCheckFont, -1);
}

void EditWidget::AddWidthCheckFont(Font* font, int maxWidth)
{
    // A maxWidth of zero or less means this font is checked against mMaxPixels instead.
    mWidthCheckFonts.emplace_back(font->Clone(), maxWidth);
}

void EditWidget::ClearWidthCheckFonts()
{
    for (auto& entry : mWidthCheckFonts)
        delete entry.first;
    mWidthCheckFonts.clear();
}

void EditWidget::EnforceMaxPixels()
{
    // With no pixel limit and no check fonts there is nothing to trim against.
    if (mMaxPixels <= 0 && mWidthCheckFonts.empty())
        return;
    // Without check fonts the field's own font is measured against mMaxPixels, dropping one byte
    // from the end at a time. For example, a 60-pixel text with a limit of 50 loses bytes until it
    // is 50 or less.
    if (mWidthCheckFonts.empty()) {
        EnsureFont();
        while (!mText.empty() && mFont->TextWidth(mText) > mMaxPixels)
            mText.pop_back();
        return;
    }
    // Each check font trims in turn with its own limit, so the text ends up fitting every one of
    // them. The field's own font is not checked in this case. A font whose limit and mMaxPixels
    // are both non-positive is skipped.
    for (auto& [font, maxWidth] : mWidthCheckFonts) {
        int limit = maxWidth > 0 ? maxWidth : mMaxPixels;
        if (limit <= 0)
            continue;
        while (!mText.empty() && font->TextWidth(mText) > limit)
            mText.pop_back();
    }
}

const std::string& EditWidget::GetDisplayString()
{
    // A password character of 0 means no masking.
    if (mPasswordChar == 0)
        return mText;
    // The mask is kept in mPasswordDisplayText with the same length as mText. This lets selection,
    // copying and width measuring index it exactly as they would the text.
    if (mPasswordDisplayText.size() != mText.size()) {
        mPasswordDisplayText.assign(mText.size(), mPasswordChar);
    }
    return mPasswordDisplayText;
}

bool EditWidget::IsPartOfWord(char c)
{
    // Only ASCII letters, digits and underscore count. Any other byte ends a word for Ctrl+arrows
    // and double-click.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void EditWidget::SetText(const std::string& text, bool scrollToStart)
{
    // With the cursor at the end and the anchor at 0, the whole new text is selected, so typing
    // replaces it. For an empty text the two coincide and nothing is selected. Neither the limits
    // nor the listener's AllowText are applied here, and undo is left untouched.
    mText = text;
    mCursorPos = static_cast<int>(mText.size());
    mHilitePos = 0;
    // Otherwise FocusCursor scrolls in 10-character jumps until the cursor at the end is visible.
    if (scrollToStart)
        mLeftPos = 0;
    else
        FocusCursor(true);
    Invalidate();
}

// ---- Selection helpers ----

bool EditWidget::HasSelection() const
{
    // An anchor of -1 means no selection; an anchor equal to the cursor is an empty one.
    return mHilitePos != -1 && mHilitePos != mCursorPos;
}

void EditWidget::SelectionBounds(int& lo, int& hi) const
{
    int length = static_cast<int>(mText.size());
    // Either end may lie outside the text between steps. For example, Backspace at 0 leaves -1
    // until ProcessKey clamps it, and Undo swaps in old positions. So both ends are clamped.
    lo = std::clamp(std::min(mCursorPos, mHilitePos), 0, length);
    hi = std::clamp(std::max(mCursorPos, mHilitePos), 0, length);
}

void EditWidget::RemoveSelection(StepState& step)
{
    int lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    // After removal the cursor sits where the selection began and the anchor is dropped. Removing
    // a selection always starts a new undo step.
    mText.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    mCursorPos = lo;
    mHilitePos = -1;
    step.mNewUndoStep = true;
}

bool EditWidget::IsKeyDown(int key) const
{
    // Without a manager no key counts as held, so Shift and Ctrl never modify anything.
    return mManager && mManager->IsKeyDown(key);
}

// ---- The editing step ----

void EditWidget::ProcessKey(int key, char c)
{
    // Shift and Ctrl pressed alone do nothing; they only change other keys through IsKeyDown.
    if (key == WidgetManager::kKeyShift || key == WidgetManager::kKeyControl)
        return;
    EnsureFont();
    bool shift = IsKeyDown(WidgetManager::kKeyShift);
    StepState step;
    // Without Shift the selection is dropped at the end of the step, unless an action turns
    // mClearSelection off. With Shift, an anchor is set at the current cursor, so cursor moves
    // grow a selection from here.
    step.mClearSelection = !shift;
    if (shift && mHilitePos == -1)
        mHilitePos = mCursorPos;
    // The state before the step, kept for the listener's veto and for undo.
    std::string oldText = mText;
    int oldCursor = mCursorPos;
    int oldHilite = mHilitePos;

    ApplyCharacter(c, key, step);

    // -1 means no character limit; any other negative value cuts the text to nothing. For example,
    // with mMaxChars 5, a paste that makes 8 characters leaves the first 5.
    if (mMaxChars != -1 && static_cast<int>(mText.size()) > mMaxChars)
        mText.resize(static_cast<size_t>(std::max(mMaxChars, 0)));
    EnforceMaxPixels();
    // Clamping comes after the limits, so the cursor lands inside the trimmed text. It also
    // catches the -1 left by Backspace or Left at 0, and the position past the end left by Right.
    mCursorPos = std::clamp(mCursorPos, 0, static_cast<int>(mText.size()));
    if (mCursorPos != oldCursor) {
        mBlinkCounter = 0;
        mShowingCursor = true;
    }
    // Scrolling runs after clamping so it sees the final cursor, using 10-character jumps.
    FocusCursor(true);
    if (step.mClearSelection)
        mHilitePos = -1;

    // The listener sees the finished text and may reject the whole step. A rejection restores the
    // text, cursor and anchor, but not mLeftPos or mLastModifyPos, and leaves undo as it was.
    bool allowed = !mListener || mListener->AllowText(mId, mText);
    if (!allowed) {
        mText = oldText;
        mCursorPos = oldCursor;
        mHilitePos = oldHilite;
    } else if (step.mNewUndoStep) {
        mUndoText = oldText;
        mUndoCursor = oldCursor;
        mUndoHilite = oldHilite;
    }
    Invalidate();
}

void EditWidget::ApplyCharacter(char c, int key, StepState& step)
{
    switch (c) {
    // Copying changes no text and keeps the selection.
    case kCharCopy:
        if (HasSelection())
            CopySelection();
        step.mClearSelection = false;
        return;
    // Cutting without a selection does nothing. With one, the text is removed after it is copied.
    case kCharCut:
        if (HasSelection()) {
            CopySelection();
            RemoveSelection(step);
        }
        return;
    case kCharPaste:
        Paste(step);
        return;
    case kCharUndo:
        Undo(step);
        return;
    // Keys with an action of their own go first. OnChar's key 0 matches none, so its character is
    // inserted; OnKeyDown passes character 0, which InsertTyped ignores.
    default:
        if (!ApplyKey(key, step))
            InsertTyped(c, step);
        return;
    }
}

bool EditWidget::ApplyKey(int key, StepState& step)
{
    // Ctrl makes Left and Right jump by words. Shift decides whether they move from a selection's
    // end or collapse it.
    bool ctrl = IsKeyDown(WidgetManager::kKeyControl);
    bool shift = IsKeyDown(WidgetManager::kKeyShift);
    switch (key) {
    case kKeyBackspace:
        Backspace(step);
        break;
    // Enter hands the text to the listener without changing it. The step still goes through
    // AllowText and Invalidate.
    case kKeyEnter:
        if (mListener)
            mListener->OnEditTextEntered(mId, mText);
        break;
    // End and Home only move the cursor. With Shift held, the anchor set in ProcessKey keeps the
    // selection up to the new position.
    case kKeyEnd:
        mCursorPos = static_cast<int>(mText.size());
        break;
    case kKeyHome:
        mCursorPos = 0;
        break;
    case kKeyLeft:
        MoveLeft(ctrl, shift);
        break;
    case kKeyRight:
        MoveRight(ctrl, shift);
        break;
    case kKeyDelete:
        Delete(step);
        break;
    default:
        return false;
    }
    return true;
}

void EditWidget::CopySelection()
{
    int lo = 0, hi = 0;
    SelectionBounds(lo, hi);
    // The copy is taken from the display string, so a masked field copies mask characters, not the
    // text.
    const std::string& shown = GetDisplayString();
    WidgetHost* app = GetHost();
    // Without a host nothing is copied.
    if (app)
        app->CopyToClipboard(shown.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
}

void EditWidget::Paste(StepState& step)
{
    WidgetHost* app = GetHost();
    std::string clip = app ? app->GetClipboardText() : std::string();
    // An empty clipboard, or no host, leaves the step with no change and no new undo step.
    if (clip.empty())
        return;
    std::string kept;
    for (char c : clip) {
        // Only the first line is pasted: the copy stops at the first CR or LF.
        if (c == '\r' || c == '\n')
            break;
        // Control characters would reach saved names and files invisibly, whatever width the font
        // gives them.
        if (IsControl(c) || mFont->CharWidth(c) == 0)
            continue;
        if (mListener && !mListener->AllowChar(mId, c))
            continue;
        kept += c;
    }
    // Any anchor replaces the range from it to the cursor, even an empty one. For example, with
    // "hello" and the selection 1 to 3, pasting "XY" gives "hXYlo" with the cursor at 3.
    if (mHilitePos != -1) {
        int lo = 0, hi = 0;
        SelectionBounds(lo, hi);
        mText.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), kept);
        mCursorPos = lo;
        mHilitePos = -1;
    } else {
        // The cursor may be out of range here, as after Undo.
        mCursorPos = std::clamp(mCursorPos, 0, static_cast<int>(mText.size()));
        mText.insert(static_cast<size_t>(mCursorPos), kept);
    }
    mCursorPos += static_cast<int>(kept.size());
    step.mNewUndoStep = true;
}

void EditWidget::Undo(StepState& step)
{
    // Swapping rather than copying makes a second Ctrl+Z bring back the text the first one
    // replaced: one level of undo that toggles. The selection is kept so the restored anchor
    // survives.
    mLastModifyPos = -1;
    std::swap(mText, mUndoText);
    std::swap(mCursorPos, mUndoCursor);
    std::swap(mHilitePos, mUndoHilite);
    step.mClearSelection = false;
}

void EditWidget::Backspace(StepState& step)
{
    // An empty text leaves the cursor where it is.
    if (mText.empty())
        return;
    if (HasSelection()) {
        RemoveSelection(step);
        return;
    }
    // At position 0 nothing is erased, yet the cursor still drops to -1, which ProcessKey clamps
    // back to 0.
    if (mCursorPos > 0 && mCursorPos <= static_cast<int>(mText.size()))
        mText.erase(static_cast<size_t>(mCursorPos - 1), 1);
    --mCursorPos;
    mHilitePos = -1;
    // Repeated Backspaces join one undo step. From cursor 5 the press erases index 4 and marks 3;
    // the next press moves the cursor to 3, which equals the mark, so no new step begins.
    if (mCursorPos != mLastModifyPos)
        step.mNewUndoStep = true;
    mLastModifyPos = mCursorPos - 1;
}

void EditWidget::Delete(StepState& step)
{
    if (mText.empty())
        return;
    if (HasSelection()) {
        RemoveSelection(step);
        return;
    }
    // Delete erases forward and leaves the cursor in place. Repeated presses therefore compare
    // equal to the mark and join one undo step.
    if (mCursorPos >= 0 && mCursorPos < static_cast<int>(mText.size()))
        mText.erase(static_cast<size_t>(mCursorPos), 1);
    if (mCursorPos != mLastModifyPos)
        step.mNewUndoStep = true;
    mLastModifyPos = mCursorPos;
}

void EditWidget::MoveLeft(bool ctrl, bool shift)
{
    // Ctrl+Left first skips any non-word characters before the cursor, then the word itself,
    // stopping at the word's start. In "foo bar" from 7 it lands at 4.
    if (ctrl) {
        while (mCursorPos > 0 && !IsPartOfWord(mText[static_cast<size_t>(mCursorPos - 1)]))
            --mCursorPos;
        while (mCursorPos > 0 && IsPartOfWord(mText[static_cast<size_t>(mCursorPos - 1)]))
            --mCursorPos;
        return;
    }
    // Plain Left with a selection collapses to its left end instead of moving. Otherwise the
    // cursor moves by one, possibly to -1, which is clamped later.
    if (shift || mHilitePos == -1)
        --mCursorPos;
    else
        mCursorPos = std::min(mCursorPos, mHilitePos);
}

void EditWidget::MoveRight(bool ctrl, bool shift)
{
    // Signed, so an empty text gives -1 and the jumps stop at once.
    int last = static_cast<int>(mText.size()) - 1;
    if (ctrl) {
        // The loops test the character after the cursor, and the step below adds one more. In "foo
        // bar" from 0, the first loop stops at 2, the second at 3, and the final step gives 4, the
        // start of "bar".
        while (mCursorPos >= 0 && mCursorPos < last && IsPartOfWord(mText[static_cast<size_t>(mCursorPos + 1)]))
            ++mCursorPos;
        while (mCursorPos >= 0 && mCursorPos < last && !IsPartOfWord(mText[static_cast<size_t>(mCursorPos + 1)]))
            ++mCursorPos;
    }
    // Plain Right with a selection collapses to its right end; the same step also finishes a Ctrl
    // jump.
    if (shift || mHilitePos == -1)
        ++mCursorPos;
    else
        mCursorPos = std::max(mCursorPos, mHilitePos);
}

bool EditWidget::CanType(char c)
{
    if (!IsGraphic1252(c) && c != ' ' && static_cast<unsigned char>(c) != 0xA0)
        return false;
    // The font must give the character some width, and the listener may still refuse it.
    if (mFont->TextWidth(std::string(1, c)) < 1)
        return false;
    return !mListener || mListener->AllowChar(mId, c);
}

void EditWidget::InsertTyped(char c, StepState& step)
{
    // Refused characters and character 0 keep the selection. A key with no action, sent by
    // OnKeyDown, therefore does not drop it.
    if (c == 0 || !CanType(c)) {
        step.mClearSelection = false;
        return;
    }
    mCursorPos = std::clamp(mCursorPos, 0, static_cast<int>(mText.size()));
    // Typing over a selection replaces it and always starts a new undo step.
    if (HasSelection()) {
        int lo = 0, hi = 0;
        SelectionBounds(lo, hi);
        mText.replace(static_cast<size_t>(lo), static_cast<size_t>(hi - lo), 1, c);
        mCursorPos = lo;
        step.mNewUndoStep = true;
    } else {
        mText.insert(static_cast<size_t>(mCursorPos), 1, c);
        // An insert right after the previous one continues the undo step. Typing anywhere else
        // begins a new one.
        if (mCursorPos != mLastModifyPos + 1)
            step.mNewUndoStep = true;
        mLastModifyPos = mCursorPos;
    }
    ++mCursorPos;
    mHilitePos = -1;
    // Scrolling one character at a time keeps the view steady while typing at the right edge.
    FocusCursor(false);
}

// ---- Scrolling and the caret ----

int EditWidget::DisplayWidth(int from, int to)
{
    // Widths are measured on the display string, so masked fields scroll and hit-test by the
    // mask's widths. Reversed or empty ranges give 0.
    const std::string& shown = GetDisplayString();
    int length = static_cast<int>(shown.size());
    from = std::clamp(from, 0, length);
    to = std::clamp(to, 0, length);
    if (to <= from)
        return 0;
    return mFont->TextWidth(shown.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

void EditWidget::FocusCursor(bool bigJump)
{
    // A big jump scrolls by 10 characters at a time.
    int stepSize = bigJump ? 10 : 1;
    // Scrolling left needs no font, and mLeftPos never goes below 0.
    while (mCursorPos < mLeftPos) {
        mLeftPos = std::max(mLeftPos - stepSize, 0);
        Invalidate();
    }
    if (!mFont)
        return;
    int last = static_cast<int>(mText.size()) - 1;
    const int room = mWidth - 2 * mTextInset;
    // The text scrolls right while the cursor's offset from the left edge fills the inner room.
    // With a width of 100, an inset of 4 and 10-pixel characters, a cursor at 12 gives 120 against
    // 92, and one big jump to 10 brings it to 20.
    while (room >= 1 && DisplayWidth(0, mCursorPos) - DisplayWidth(0, mLeftPos) >= room) {
        int next = std::min(mLeftPos + stepSize, last);
        // A character wider than the field: the caret stays at the right edge.
        if (next <= mLeftPos)
            break;
        mLeftPos = next;
        Invalidate();
    }
}

int EditWidget::GetCharAt(int x, int y)
{
    EnsureFont();
    // The result is one past the last character whose midpoint, plus 5 pixels, lies at or left of
    // x; y is not used. With 10-pixel characters from the left edge, x of 12 passes the first
    // threshold at 10 but not the second at 20, giving 1.
    int result = 0;
    int length = static_cast<int>(GetDisplayString().size());
    for (int i = mLeftPos; i < length; ++i) {
        int before = DisplayWidth(mLeftPos, i);
        int through = DisplayWidth(mLeftPos, i + 1);
        if (x >= (before + through) / 2 + 5)
            result = i + 1;
    }
    return result;
}

void EditWidget::SelectWord()
{
    const std::string& shown = GetDisplayString();
    int length = static_cast<int>(shown.size());
    // With the cursor at or past the end, no word is selected.
    if (mCursorPos >= length)
        return;
    // The anchor walks back to the word's start, and the cursor walks forward while the next
    // character belongs to the word, then steps past. In "ab cd" from 3, the result selects 3 to
    // 5, "cd".
    mHilitePos = mCursorPos;
    while (mHilitePos > 0 && IsPartOfWord(shown[static_cast<size_t>(mHilitePos - 1)]))
        --mHilitePos;
    while (mCursorPos < length - 1 && IsPartOfWord(shown[static_cast<size_t>(mCursorPos + 1)]))
        ++mCursorPos;
    if (mCursorPos < length)
        ++mCursorPos;
}

// ---- Widget events ----

void EditWidget::Invalidate()
{
    // An opaque background needs only the widget's own area drawn again.
    if (GetColor(COLOR_BKG).GetAlpha() == 255) {
        Widget::Invalidate();
        return;
    }
    // What lies under a translucent field shows through and must be drawn again too.
    if (mParent)
        mParent->InvalidateChildFully(this);
    else
        mDirty = true;
}

void EditWidget::Update()
{
    Widget::Update();
    if (!mHasFocus)
        return;
    // With mBlinkDelay 40 the caret toggles on every 41st Update while focused.
    if (++mBlinkCounter > mBlinkDelay) {
        Invalidate();
        mBlinkCounter = 0;
        mShowingCursor = !mShowingCursor;
    }
}

void EditWidget::Resize(int x, int y, int width, int height)
{
    Widget::Resize(x, y, width, height);
    // A new width can push the cursor out of view, so the text scrolls to keep it visible.
    FocusCursor(false);
}

void EditWidget::OnFocusGained()
{
    mHasFocus = true;
    mShowingCursor = true;
    mBlinkCounter = 0;
    Invalidate();
}

void EditWidget::OnFocusLost()
{
    mHasFocus = false;
    mShowingCursor = false;
    Invalidate();
}

void EditWidget::OnChar(char c)
{
    // Key 0 matches no key action, so the character goes to InsertTyped.
    ProcessKey(0, c);
}

void EditWidget::OnKeyDown(int key)
{
    // Other keys may be vetoed by the listener; they then reach ProcessKey with no character.
    if (key < kFirstLetterKey || key > kLastSkippedLetterKey) {
        if (!mListener || mListener->AllowKey(mId, key))
            ProcessKey(key, 0);
    }
    // Tab moves the focus to the neighbour.
    Widget::OnKeyDown(key);
}

void EditWidget::SetAppCursor(int number)
{
    if (mManager)
        mManager->SetAppCursor(number);
}

void EditWidget::OnMouseEnter()
{
    SetAppCursor(kCursorText);
}

void EditWidget::OnMouseLeave()
{
    SetAppCursor(kCursorPointer);
}

void EditWidget::OnMouseDown(int x, int y, int clickCode)
{
    Widget::OnMouseDown(x, y, clickCode);
    // A press drops the selection and places the cursor. A clickCode above 1 selects the word
    // there.
    mHilitePos = -1;
    mCursorPos = GetCharAt(x, y);
    if (clickCode > 1)
        SelectWord();
    Invalidate();
    FocusCursor(false);
}

void EditWidget::OnMouseUp(int x, int y, int clickCode)
{
    Widget::OnMouseUp(x, y, clickCode);
    // A click without a drag leaves the anchor on the cursor, which would be an empty selection.
    if (mHilitePos == mCursorPos)
        mHilitePos = -1;
}

void EditWidget::OnMouseDrag(int x, int y)
{
    // The first drag event anchors the selection where the press placed the cursor.
    if (mHilitePos == -1)
        mHilitePos = mCursorPos;
    mCursorPos = GetCharAt(x, y);
    Invalidate();
    FocusCursor(false);
}

// ---- Drawing ----

void EditWidget::Draw(Graphics& g)
{
    EnsureFont();
    std::string shown = GetDisplayString();
    g.SetColor(GetColor(COLOR_BKG));
    g.FillRect(0, 0, mWidth, mHeight);
    // The text is centred vertically, and the baseline lies an ascent below its top.
    int textY = (mHeight - mFont->Height()) / 2;
    int left = std::clamp(mLeftPos, 0, static_cast<int>(shown.size()));
    std::string visible = shown.substr(static_cast<size_t>(left));
    int baseline = textY + mFont->Ascent();

    // Two clones are used. The first draws the whole text clipped to the inner room. The second
    // draws the same text again, clipped to the selection or caret, in highlight colors over it.
    std::unique_ptr<Graphics> plain(g.Clone());
    plain->SetFont(mFont);
    const int room = mWidth - 2 * mTextInset;
    plain->IntersectClip(mTextInset, 0, room, mHeight);
    plain->SetColor(GetColor(COLOR_TEXT));
    plain->DrawString(visible, mTextInset, baseline);

    std::unique_ptr<Graphics> band(g.Clone());
    band->SetFont(mFont);
    int caretX = DisplayWidth(0, mCursorPos) - DisplayWidth(0, mLeftPos);
    // With no selection the band is the 2-pixel caret at caretX, and it is empty while the caret
    // blinks off. For example, at caretX 30 the band runs 30 to 32.
    int begin = mShowingCursor ? caretX : caretX + 2;
    int end = HasSelection() ? DisplayWidth(0, mHilitePos) - DisplayWidth(0, mLeftPos) : caretX + 2;
    // The band is kept inside the inner room.
    begin = std::clamp(begin, 0, std::max(room, 0));
    end = std::clamp(end, 0, std::max(room, 0));
    band->IntersectClip(std::min(begin, end) + mTextInset, textY, std::abs(end - begin), mFont->Height());
    // Without focus, and with mDrawSelectionWithoutFocus off, the band repeats the plain text
    // color and shows nothing.
    if (mHasFocus || mDrawSelectionWithoutFocus) {
        band->SetColor(GetColor(COLOR_HILITE));
        band->FillRect(0, 0, mWidth, mHeight);
        band->SetColor(GetColor(COLOR_HILITE_TEXT));
    } else {
        band->SetColor(GetColor(COLOR_TEXT));
    }
    band->DrawString(visible, mTextInset, baseline);

    // The outline is drawn last, over the fill.
    g.SetColor(GetColor(COLOR_OUTLINE));
    g.DrawRect(0, 0, mWidth - 1, mHeight - 1);
}

} // namespace Olvarn
