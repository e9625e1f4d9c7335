// The profile dialogs and the user management dialog, built from the game's own descriptions:
// names at the limit and outside ASCII, conflicts, making current, deleting and the last profile.
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowsFixture.h"
#include "records/CCreateProfileDialog.h"
#include "records/CProfiles.h"
#include "records/CRenameProfileDialog.h"
#include "records/CUserManagementDialog.h"
#include "shell/CGameButton.h"
#include "widgets/ListWidget.h"

using tilvan::CCreateProfileDialog;
using tilvan::CDialogBuilder;
using tilvan::CProfiles;
using tilvan::CRenameProfileDialog;
using tilvan::CUserManagementDialog;

namespace
{

// mResult stays at this value while a dialog is open. The tests compare against it to show that a
// refused action left the dialog open.
constexpr int kNoResult = Olvarn::Dialog::kNoResult;

// Each test shares the fixture's mProfiles. That list is built with false and starts empty: the
// forced and normal dialogs test expects a count of 0 before anything is added.
class ProfileDialogs : public recordstest::WindowsTest
{
protected:
    // Types the text as the keyboard would, one character at a time.
    static void Type(Olvarn::EditWidget* edit, const std::string& text)
    {
        // Feeds each byte through OnChar, the path a keypress takes. A byte above 0x7F arrives as
        // one char like any other.
        for (char c : text)
            edit->OnChar(c);
    }
    // Empties the edit and types the new text, so every character passes the same checks as
    // typing.
    static void Replace(Olvarn::EditWidget* edit, const std::string& text)
    {
        // Emptying first means typed characters replace the old name rather than being added to
        // it.
        edit->SetText("", false);
        // The create dialog opens with its whole initial name selected (hilite 0). Clearing the
        // selection after emptying keeps that old selection from acting on the characters typed
        // next.
        edit->mHilitePos = -1;
        Type(edit, text);
    }
    // Returns a copy of the list's lines, so a test can compare them with a whole vector at once.
    static std::vector<std::string> Lines(const Olvarn::ListWidget* list) { return list->mLines; }

    CProfiles mProfiles{false};
};

// Each case types a name and expects a created profile that is current, holding the stored form of
// the name.
TEST_F(ProfileDialogs, CreateTakesNamesUpToTwentyCharactersAndMakesThemCurrent)
{
    // typed is what the keyboard gives; stored is the name expected afterwards. In the cut case 22
    // bytes are typed (three runs of seven, plus one more) and only the first 20 are kept.
    struct Case {
        const char* what;
        std::string typed;
        std::string stored;
    } cases[] = {
        {"twenty letters", "Abcdefghijklmnopqrst", "Abcdefghijklmnopqrst"},
        {"a 21st letter is refused", "Abcdefghijklmnopqrstu", "Abcdefghijklmnopqrst"},
        {"twenty bytes outside ASCII", "J\xF6rg \xC5ngstr\xF6m \xE9t\xE9\xDF\xE6\xF8",
         "J\xF6rg \xC5ngstr\xF6m \xE9t\xE9\xDF\xE6\xF8"},
        {"cut at twenty bytes",
         "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xDF",
         "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xC4\xD6\xDC\xE4\xF6\xFC\xDF\xC4\xD6\xDC\xE4\xF6\xFC"},
        {"percent and dollar as typed", "%s %i $304 100%", "%s %i $304 100%"},
    };
    // A fresh CProfiles for every case. Otherwise the second case, which also stores
    // "Abcdefghijklmnopqrst", would meet the first case's profile and be refused as taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CProfiles profiles(false);
        // The second argument false keeps the Cancel button. The initial name is empty, so only
        // the typed text is in the edit.
        CCreateProfileDialog dialog(profiles, false, "");
        ASSERT_NE(dialog.Edit(), nullptr);
        ASSERT_NE(dialog.OkButton(), nullptr);
        Type(dialog.Edit(), c.typed);
        // Update works out the OK button's state from the current text; it is disabled while the
        // name is empty or blank.
        dialog.Update();
        EXPECT_FALSE(dialog.OkButton()->mIsDisabled);
        // Enter acts like OK. mResult 1 means a profile was made.
        dialog.OnKeyDown(recordstest::kEnter);
        EXPECT_EQ(dialog.mResult, 1);
        ASSERT_NE(profiles.GetCurrentProfile(), nullptr);
        EXPECT_EQ(profiles.GetCurrentProfile()->name, c.stored);
    }
}

TEST_F(ProfileDialogs, CreateRefusesAnEmptyOrBlankNameAndATakenOneButNotADifferentCase)
{
    // "Mira" already exists and is current, so typing that name again must conflict.
    mProfiles.AddProfile("Mira", true);
    CCreateProfileDialog dialog(mProfiles, false, "Player");
    EXPECT_EQ(dialog.Edit()->mText, "Player");
    EXPECT_EQ(dialog.Edit()->mHilitePos, 0); // all of the initial name is selected
    // The cursor sits at 6, the end of "Player", with the selection running from 0 over the whole
    // name.
    EXPECT_EQ(dialog.Edit()->mCursorPos, 6);

    // Names of only spaces count as empty, as "" does. OK stays disabled, and neither Enter nor a
    // release on the disabled button closes the dialog or adds a profile.
    for (const char* blank : {"", " ", "   "}) {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        Replace(dialog.Edit(), blank);
        dialog.Update();
        EXPECT_TRUE(dialog.OkButton()->mIsDisabled);
        dialog.OnKeyDown(recordstest::kEnter);
        dialog.OnButtonRelease(dialog.OkButton()->mId);
        EXPECT_EQ(dialog.mResult, kNoResult);
        EXPECT_EQ(mProfiles.GetCount(), 1);
    }

    // Queues 0 as the answer for the conflict box that the next step should open.
    Answer(0);
    Replace(dialog.Edit(), "Mira");
    dialog.Update();
    // A taken name opens the "profile_conflict" box instead of closing. The dialog keeps the typed
    // text so it can be edited.
    dialog.OnButtonRelease(dialog.OkButton()->mId);
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_EQ(mCalls[0].box, "profile_conflict");
    EXPECT_EQ(dialog.mResult, kNoResult);
    EXPECT_EQ(dialog.Edit()->mText, "Mira");
    EXPECT_EQ(mProfiles.GetCount(), 1);

    // "mira" differs from "Mira" only in case. Names compare byte for byte, so it is accepted, the
    // dialog closes with 1, and the new profile becomes current.
    Replace(dialog.Edit(), "mira");
    dialog.OnButtonRelease(dialog.OkButton()->mId);
    EXPECT_EQ(dialog.mResult, 1);
    EXPECT_EQ(mProfiles.GetCount(), 2);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "mira");
}

// The dialog checks its OK button every update; only a change of the name's emptiness draws the button
// again, not every update of a dialog left alone.
TEST_F(ProfileDialogs, TheOkButtonIsDrawnAgainOnlyWhenTheNameTurnsEmptyOrBack)
{
    // The dialog's initial name "Player" is not empty, so OK starts enabled.
    CCreateProfileDialog dialog(mProfiles, false, "Player");
    Olvarn::Widget* ok = dialog.OkButton();
    ASSERT_NE(ok, nullptr);
    // Each step optionally changes the text, runs one Update, and states whether OK should be
    // disabled and whether it was marked for redraw.
    struct Step {
        const char* what;
        const char* text;
        bool disabled, drawn;
    } steps[] = {
        {"left alone", nullptr, false, false},       {"emptied", "", true, true},
        {"left alone empty", nullptr, true, false},  {"named again", "Mira", false, true},
        {"left alone again", nullptr, false, false},
    };
    // One Update before the steps settles the first state, so the "left alone" step measures only
    // a quiet update.
    dialog.Update();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The dirty flag is cleared at each step, so only that step's Update can set it.
        ok->mDirty = false;
        if (step.text)
            Replace(dialog.Edit(), step.text);
        dialog.Update();
        EXPECT_EQ(ok->mIsDisabled, step.disabled);
        EXPECT_EQ(ok->mDirty, step.drawn);
    }
}

TEST_F(ProfileDialogs, WithoutCancelTheOkButtonTakesItsPlaceAndEscapeDoesNothing)
{
    // The second argument true makes Cancel unavailable. In the forced dialog the Cancel button
    // exists but is hidden.
    CCreateProfileDialog normal(mProfiles, false, "A");
    CCreateProfileDialog forced(mProfiles, true, "A");
    ASSERT_NE(forced.CancelButton(), nullptr);
    EXPECT_FALSE(forced.CancelButton()->mIsVisible);
    // The forced OK spans the width of both buttons: normal OK width plus normal Cancel width.
    EXPECT_EQ(forced.OkButton()->mWidth, normal.OkButton()->mWidth + normal.CancelButton()->mWidth);
    // Escape is ignored when there is no Cancel. In the normal dialog it closes with 0. Neither
    // dialog adds a profile.
    forced.OnKeyDown(recordstest::kEscape);
    EXPECT_EQ(forced.mResult, kNoResult);
    normal.OnKeyDown(recordstest::kEscape);
    EXPECT_EQ(normal.mResult, 0);
    EXPECT_EQ(mProfiles.GetCount(), 0);
}

TEST_F(ProfileDialogs, RenameChangesTheCurrentNameAndRefusesAnotherProfilesName)
{
    mProfiles.AddProfile("Ana", false);
    mProfiles.AddProfile("Bo", true);
    {
        // Rename starts from the current profile's name, "Bo".
        CRenameProfileDialog dialog(mProfiles);
        EXPECT_EQ(dialog.Edit()->mText, "Bo");
        Answer(0);
        // "Ana" belongs to another profile, so OK opens the conflict box, the dialog stays open
        // and "Bo" keeps its name.
        Replace(dialog.Edit(), "Ana");
        dialog.OnButtonRelease(dialog.OkButton()->mId);
        ASSERT_EQ(mCalls.size(), 1u);
        EXPECT_EQ(mCalls[0].box, "profile_conflict");
        EXPECT_EQ(dialog.mResult, kNoResult);
        EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Bo");
    }
    {
        CRenameProfileDialog dialog(mProfiles);
        // Confirming the unchanged name is not a conflict with itself: the dialog closes with 1.
        dialog.OnButtonRelease(dialog.OkButton()->mId); // its own name
        EXPECT_EQ(dialog.mResult, 1);
        EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Bo");
    }
    {
        CRenameProfileDialog dialog(mProfiles);
        // A name with a byte above 0x7F is accepted and renames only the current profile; profile
        // 0 stays "Ana".
        Replace(dialog.Edit(), "B\xF8rge");
        dialog.OnKeyDown(recordstest::kEnter);
        EXPECT_EQ(dialog.mResult, 1);
        EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "B\xF8rge");
        EXPECT_EQ(mProfiles.GetProfile(0)->name, "Ana");
    }
}

TEST_F(ProfileDialogs, TheListShowsTheNewEntryAndEveryProfileWithTheCurrentSelected)
{
    // Profiles are added without becoming current; "Bo" is made current afterwards.
    for (const char* name : {"Ana", "Bo", "Cy"})
        mProfiles.AddProfile(name, false);
    mProfiles.SetCurrentProfile("Bo");
    CUserManagementDialog dialog(mProfiles);
    ASSERT_NE(dialog.List(), nullptr);
    // The first line is the entry for making a new player; the profiles follow in the order they
    // were added.
    EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"New player...", "Ana", "Bo", "Cy"}));
    EXPECT_EQ(dialog.List()->mSelectIndex, 2);
    // Four lines fit: nothing to scroll.
    EXPECT_TRUE(dialog.ScrollUpButton()->mIsDisabled);
    EXPECT_TRUE(dialog.ScrollDownButton()->mIsDisabled);

    dialog.OnListClicked(dialog.List()->mId, 3, 1);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Cy");
    dialog.OnButtonRelease(dialog.CancelButton()->mId);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Bo");
    EXPECT_EQ(dialog.mResult, 0);
}

TEST_F(ProfileDialogs, DeleteAsksWithTheNameAsTypedAndKeepsEverythingWhenRefused)
{
    // A name holding % and $ checks that the confirmation text carries the name exactly as typed,
    // with nothing expanded.
    const std::string odd = "%s %i $304 50%";
    mProfiles.AddProfile("Ana", false);
    mProfiles.AddProfile(odd, true);
    CUserManagementDialog dialog(mProfiles);
    ASSERT_EQ(dialog.List()->mSelectIndex, 2);

    // RIGHT refuses the confirmation box; -1 stands for the box closed without an answer; LEFT
    // confirms. Only LEFT deletes.
    Answer(CDialogBuilder::RIGHT);
    dialog.OnButtonRelease(dialog.DeleteButton()->mId);
    ASSERT_EQ(mCalls.size(), 1u);
    EXPECT_EQ(mCalls[0].box, "delete_profile");
    EXPECT_EQ(mCalls[0].text, "The player " + odd + " and the saved game will be lost.");
    EXPECT_EQ(mProfiles.GetCount(), 2);

    // A box closed without an answer keeps the profile too.
    Answer(-1);
    dialog.OnButtonRelease(dialog.DeleteButton()->mId);
    EXPECT_EQ(mProfiles.GetCount(), 2);

    Answer(CDialogBuilder::LEFT);
    dialog.OnButtonRelease(dialog.DeleteButton()->mId);
    EXPECT_EQ(mProfiles.GetCount(), 1);
    EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"New player...", "Ana"}));
    // The last line went: the selection moves up to the new last line, which becomes current.
    EXPECT_EQ(dialog.List()->mSelectIndex, 1);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Ana");
}

TEST_F(ProfileDialogs, DeletingTheOnlyProfileMakesThePlayerNameANewOne)
{
    mProfiles.AddProfile("Solo", true);
    CUserManagementDialog dialog(mProfiles);
    // Two answers are queued: LEFT confirms the delete, then the function handles the create
    // dialog that follows.
    Answer(CDialogBuilder::LEFT);
    bool cancellable = true;
    // The function returns -1 for any dialog that is not the create dialog. For the create dialog
    // it records whether Cancel was shown, checks that Escape does not close it, names the profile
    // and confirms.
    Answer([&](Olvarn::Dialog* d) {
        auto* create = dynamic_cast<CCreateProfileDialog*>(d);
        if (!create)
            return -1;
        cancellable = create->CancelButton()->mIsVisible;
        create->OnKeyDown(recordstest::kEscape); // no way out
        Type(create->Edit(), "Neu");
        create->OnButtonRelease(create->OkButton()->mId);
        return create->mResult;
    });
    dialog.OnButtonRelease(dialog.DeleteButton()->mId);
    // The dialog shown after deleting the last profile has no Cancel, so a new name must be given.
    EXPECT_FALSE(cancellable);
    EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"New player...", "Neu"}));
    EXPECT_EQ(dialog.List()->mSelectIndex, 1);
    ASSERT_NE(mProfiles.GetCurrentProfile(), nullptr);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Neu");
}

TEST_F(ProfileDialogs, TheNewPlayerLineClosesTheListOnlyWhenAProfileWasMade)
{
    mProfiles.AddProfile("Ana", true);
    CUserManagementDialog dialog(mProfiles);
    // First the create dialog is cancelled. The players list must stay open, with mResult still
    // unset.
    Answer([](Olvarn::Dialog* d) {
        auto* create = dynamic_cast<CCreateProfileDialog*>(d);
        create->OnButtonRelease(create->CancelButton()->mId);
        return create->mResult;
    });
    dialog.OnListClicked(dialog.List()->mId, 0, 1);
    EXPECT_EQ(dialog.mResult, kNoResult);

    Answer([](Olvarn::Dialog* d) {
        auto* create = dynamic_cast<CCreateProfileDialog*>(d);
        // This time a name is set and confirmed. The list then closes with 0, and the new profile
        // "Bea" is current.
        create->Edit()->SetText("Bea", false);
        create->OnButtonRelease(create->OkButton()->mId);
        return create->mResult;
    });
    dialog.OnListClicked(dialog.List()->mId, 0, 2);
    EXPECT_EQ(dialog.mResult, 0);
    EXPECT_EQ(mProfiles.GetCurrentProfile()->name, "Bea");
}

TEST_F(ProfileDialogs, RenameFromTheListShowsTheNewName)
{
    mProfiles.AddProfile("Ana", true);
    CUserManagementDialog dialog(mProfiles);
    // The rename dialog is answered by setting "Anabel" and confirming. The list's lines must then
    // show the new name.
    Answer([](Olvarn::Dialog* d) {
        auto* rename = dynamic_cast<CRenameProfileDialog*>(d);
        rename->Edit()->SetText("Anabel", false);
        rename->OnButtonRelease(rename->OkButton()->mId);
        return rename->mResult;
    });
    dialog.OnButtonRelease(dialog.RenameButton()->mId);
    EXPECT_EQ(Lines(dialog.List()), (std::vector<std::string>{"New player...", "Anabel"}));
}

// A name dialog opened over the players list puts nothing above its own top edge, where the list's
// lines show; opened on its own (the first start) it keeps its decoration there.
TEST_F(ProfileDialogs, NameDialogsOverTheListLeaveTheListUncovered)
{
    // The dialogs are not attached: their widgets still stand in the dialog's own coordinates.
    auto highest = [](const tilvan::CGameDialog& d) {
        // Starts at 0, the dialog's own top edge, and takes the smallest widget y. A result of 0
        // means nothing stands above that edge; a negative result means something does.
        int top = 0;
        for (const Olvarn::Widget* w : d.Widgets())
            top = std::min(top, w->mY);
        return top;
    };
    std::vector<int> tops;
    auto note = [&](Olvarn::Dialog* d) {
        // Both the create and the rename dialogs must be CProfileNameDialogs. Returning kNoResult
        // leaves each one unanswered after its top is noted.
        auto* named = dynamic_cast<tilvan::CProfileNameDialog*>(d);
        EXPECT_NE(named, nullptr);
        if (named)
            tops.push_back(highest(*named));
        return kNoResult;
    };
    mProfiles.AddProfile("Ana", true);
    CUserManagementDialog dialog(mProfiles);
    Answer(note);
    dialog.OnListClicked(dialog.List()->mId, 0, 1); // "New player..."
    Answer(note);
    dialog.OnButtonRelease(dialog.RenameButton()->mId);
    // The last profile deleted: a name must be given at once, still over the list.
    dialog.List()->SetSelect(1);
    Answer(CDialogBuilder::LEFT);
    Answer(note);
    dialog.OnButtonRelease(dialog.DeleteButton()->mId);
    // Three name dialogs were noted: new player, rename, and after the delete. None of them
    // reaches above its top edge.
    EXPECT_EQ(tops, (std::vector<int>{0, 0, 0}));

    // A forced create dialog made directly, as on a first start, has decoration above its top
    // edge, so its smallest y is below 0.
    CCreateProfileDialog first(mProfiles, true, "Player");
    EXPECT_LT(highest(first), 0) << "the first start's dialog keeps its decoration";
}

} // namespace
