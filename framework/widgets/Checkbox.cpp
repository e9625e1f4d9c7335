// Check box toggling and drawing.
#include "widgets/Checkbox.h"

#include "graphics/Graphics.h"
#include "widgets/CheckboxToggleListener.h"

namespace Olvarn
{

Checkbox::Checkbox(Image* uncheckedImage, Image* checkedImage, int id, CheckboxToggleListener* listener)
    : mListener(listener), mId(id), mUncheckedImage(uncheckedImage), mCheckedImage(checkedImage)
{
    // Check boxes show the hand cursor when hovered.
    mShowsHandCursor = true;
}

void Checkbox::SetChecked(bool checked, bool tellListener)
{
    mChecked = checked;
    // The listener hears of a programmatic change only when tellListener is set.
    if (tellListener && mListener)
        mListener->CheckboxChecked(mId, checked);
    Invalidate();
}

bool Checkbox::IsChecked()
{
    return mChecked;
}

void Checkbox::OnMouseDown(int x, int y, int clickCode)
{
    Widget::OnMouseDown(x, y, clickCode);
    // Every press flips the state whatever the click code, and the listener is always told.
    mChecked = !mChecked;
    if (mListener)
        mListener->CheckboxChecked(mId, mChecked);
    Invalidate();
}

void Checkbox::Draw(Graphics& g)
{
    // A box that cannot be changed is drawn faded.
    GraphicsStateSaver saver(g);
    // Disabled boxes are tinted with half-alpha white; the saver restores colour and modulation on
    // return.
    if (mIsDisabled) {
        g.SetColor(Color(255, 255, 255, 128));
        g.SetModulateImages(true);
    }
    // A checked cel width means both states are cels of the mUncheckedImage sheet, and
    // mCheckedImage is not drawn.
    if (mCheckedRect.mWidth != 0) {
        if (mUncheckedImage)
            g.DrawImageRegion(mUncheckedImage, 0, 0, mChecked ? mCheckedRect : mUncheckedRect);
        return;
    }
    Image* image = mChecked ? mCheckedImage : mUncheckedImage;
    if (image)
        g.DrawImage(image, 0, 0);
}

} // namespace Olvarn
