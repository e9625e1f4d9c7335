// The application's dialog registry: centring, replacement by id, modal layers, forwarding of the
// dialog buttons as application buttons, and RunUntilClosed as a nested loop of the pump.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "widgets/Dialog.h"
#include "widgets/DialogButton.h"
#include "widgets/WidgetManager.h"

using namespace Olvarn;
using apptest::CountingApp;

namespace
{

struct RegistryApp : CountingApp {
    void OnButtonPress(int id) override { mLog.push_back("press " + std::to_string(id)); }
    void OnButtonRelease(int id) override { mLog.push_back("release " + std::to_string(id)); }
    void OnModalDialogOpened() override { mLog.push_back("modal opened"); }
    void OnModalDialogClosed() override { mLog.push_back("modal closed"); }
    std::vector<std::string> mLog;
};

// Runs an action at a given update of the widget tree, standing in for the player.
class ActionWidget : public Widget
{
public:
    void Update() override
    {
        Widget::Update();
        if (++mUpdates == mAtUpdate && mAction)
            mAction();
    }
    int mUpdates = 0;
    int mAtUpdate = 5;
    std::function<void()> mAction;
};

// Six numbers are checked for a dialog with no size of its own: width 320, x 160, y 96, a height
// that equals MeasureHeight(320), the application's widget manager as its manager, and
// registration under id 5 as the only dialog.
TEST(DialogRegistry, ShowDialogCentresAndRegistersAndReplacesById)
{
    RegistryApp app;
    Dialog* first = app.ShowDialog(5, false, "Title", "Some lines of text", "", Dialog::BUTTONS_OK_CANCEL);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mWidth, 320);
    EXPECT_EQ(first->mX, 160);
    EXPECT_EQ(first->mY, 96);
    EXPECT_EQ(first->mHeight, first->MeasureHeight(320));
    EXPECT_EQ(first->mManager, app.GetWidgetManager());
    EXPECT_EQ(app.FindDialog(5), first);
    EXPECT_EQ(app.CountDialogs(), 1);

    // A second ShowDialog with the same id 5 replaces the first entry rather than adding one, so
    // the count stays at 1 and FindDialog now answers the new dialog.
    Dialog* second = app.ShowDialog(5, false, "Again", "", "", Dialog::BUTTONS_NONE);
    EXPECT_EQ(app.CountDialogs(), 1);
    EXPECT_EQ(app.FindDialog(5), second);
    // The replaced dialog left the manager and waits for deletion at the top of the pump.
    EXPECT_EQ(first->mManager, nullptr);
    EXPECT_EQ(app.DeferredDeletions().size(), 1u);
    // After this call `first` must not be touched again, because the deferred deletion has freed
    // it.
    app.PerformDeferredDeletions();

    // CloseDialog reports true only while the id is registered, so closing id 5 a second time
    // finds nothing and returns false.
    EXPECT_TRUE(app.CloseDialog(5));
    EXPECT_FALSE(app.CloseDialog(5));
    EXPECT_EQ(app.FindDialog(5), nullptr);
    // Frees the dialog just closed, which would otherwise wait on the deferred list.
    app.PerformDeferredDeletions();
}

// A dialog that was given a rect before it was registered keeps that rect instead of being sized
// and centred.
TEST(DialogRegistry, ADialogWithASizeKeepsIt)
{
    RegistryApp app;
    Dialog* dialog = app.CreateDialogWidget(3, false, "H", "", "", 0);
    dialog->Resize(10, 20, 100, 50);
    // AddDialogOwnId registers the dialog under the id it was created with, which is 3 here.
    app.AddDialogOwnId(dialog);
    EXPECT_EQ(dialog->GetRect(), Rect(10, 20, 100, 50));
    EXPECT_EQ(app.FindDialog(3), dialog);
    // CloseDialogOf closes by pointer rather than by id and leaves no registered dialogs.
    app.CloseDialogOf(dialog);
    EXPECT_EQ(app.CountDialogs(), 0);
}

// Opening a modal dialog makes it the manager's modal widget and sends OnModalDialogOpened once.
// Closing it clears the modal widget, leaves no modal layer and sends OnModalDialogClosed.
TEST(DialogRegistry, ModalDialogPushesALayerThatClosingPops)
{
    RegistryApp app;
    Dialog* dialog = app.ShowDialog(2, true, "Sure?", "", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(app.GetWidgetManager()->mModalWidget, dialog);
    EXPECT_EQ(app.mLog, (std::vector<std::string>{"modal opened"}));
    app.CloseDialog(2);
    EXPECT_EQ(app.GetWidgetManager()->mModalWidget, nullptr);
    EXPECT_TRUE(app.GetWidgetManager()->mModalLayers.empty());
    EXPECT_EQ(app.mLog.back(), "modal closed");
}

// The dialog's listener is the application. Button events reach the application as ids that keep
// the dialog id 7 in their last digits (3007, 2007). Three calls are made but only two entries are
// logged, and releasing button 1000 stores 1000 as the dialog's result.
TEST(DialogRegistry, DialogButtonsReachTheApplicationAsOffsetButtonIds)
{
    RegistryApp app;
    Dialog* dialog = app.ShowDialog(7, false, "Q", "", "", Dialog::BUTTONS_YES_NO);
    EXPECT_EQ(dialog->mDialogListener, static_cast<DialogListener*>(&app));
    dialog->mSecondButton->OnMouseDown(2, 2, 1);
    dialog->OnButtonRelease(1000);
    app.OnDialogButtonPress(7, 1002);
    EXPECT_EQ(app.mLog, (std::vector<std::string>{"press 3007", "release 2007"}));
    EXPECT_EQ(dialog->mResult, 1000);
}

// RunUntilClosed pumps updates inside the test's own call. The player widget presses OK on its
// fifth update, so the loop returns 1000 and the dialog is no longer registered.
TEST(DialogRegistry, RunUntilClosedAnswersTheClickedButtonAndClosesTheDialog)
{
    RegistryApp app;
    Dialog* dialog = app.ShowDialog(4, true, "Go?", "", "", Dialog::BUTTONS_OK_CANCEL);
    ActionWidget player;
    player.mAction = [dialog] { dialog->OnButtonRelease(Dialog::ID_OK); };
    app.GetWidgetManager()->AddWidget(&player);
    EXPECT_EQ(dialog->RunUntilClosed(true), 1000);
    EXPECT_EQ(app.FindDialog(4), nullptr);
    EXPECT_GE(player.mUpdates, 5);
    // The player lives on the stack, so it is taken out of the manager before it goes out of
    // scope.
    app.GetWidgetManager()->RemoveWidget(&player);
}

// When other code closes the dialog, no button was pressed and the loop answers INT_MAX.
TEST(DialogRegistry, RunUntilClosedEndsWhenOtherCodeClosesTheDialog)
{
    RegistryApp app;
    Dialog* dialog = app.ShowDialog(6, false, "Wait", "", "", Dialog::BUTTONS_NONE);
    ActionWidget player;
    player.mAction = [&app] { app.CloseDialog(6); };
    app.GetWidgetManager()->AddWidget(&player);
    // The dialog is only detached from its manager, not deleted, so reading `dialog` afterwards is
    // still valid.
    EXPECT_EQ(dialog->RunUntilClosed(false), INT_MAX);
    // Still alive: deletion waits until the pump is back at the top.
    EXPECT_EQ(dialog->mManager, nullptr);
    app.GetWidgetManager()->RemoveWidget(&player);
}

// Asking the lifecycle to exit to the top also ends the nested loop with INT_MAX, and the dialog
// is closed on the way out.
TEST(DialogRegistry, RunUntilClosedEndsWhenTheMainLoopIsLeft)
{
    RegistryApp app;
    Dialog* dialog = app.ShowDialog(8, false, "Wait", "", "", Dialog::BUTTONS_NONE);
    ActionWidget player;
    player.mAction = [&app] { app.Lifecycle().SetExitToTop(true); };
    app.GetWidgetManager()->AddWidget(&player);
    EXPECT_EQ(dialog->RunUntilClosed(true), INT_MAX);
    EXPECT_EQ(app.CountDialogs(), 0);
    app.GetWidgetManager()->RemoveWidget(&player);
}

// Destroying the application deletes every registered dialog, modal or not, and also the closed
// one still waiting for deferred deletion. That gives three destructor calls.
TEST(DialogRegistry, TheApplicationDeletesOpenAndClosedDialogsWhenItGoes)
{
    struct CountedDialog : Dialog {
        CountedDialog(int id, bool modal, int* deleted)
            : Dialog(nullptr, nullptr, id, modal, "", "", "", 1), mDeleted(deleted)
        {
        }
        // Each destructor bumps the shared counter, so the test can count deletions without
        // reading freed objects.
        ~CountedDialog() override { ++*mDeleted; }
        int* mDeleted;
    };
    int deleted = 0;
    // The application is allocated on the heap so the test chooses the moment of its destruction.
    auto* app = new RegistryApp();
    app->RegisterDialog(1, new CountedDialog(1, true, &deleted));
    app->RegisterDialog(2, new CountedDialog(2, false, &deleted));
    app->RegisterDialog(3, new CountedDialog(3, false, &deleted));
    // Closed, so only waiting for a pump that never comes.
    app->CloseDialog(3);
    // Closing a dialog only defers its deletion, so no destructor has run yet.
    EXPECT_EQ(deleted, 0);
    delete app;
    EXPECT_EQ(deleted, 3);
}

} // namespace
