// Message boxes through SDL, or logged when nobody can see them. A termination request closes an
// open box's wait, so a box left open never keeps the program from ending.
#include "platform/MessageBox.h"
#include "platform/Log.h"

#include <SDL.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/TextEncoding.h"
#include "platform/display/VideoSystem.h"
#include "platform/display/Window.h"

namespace Olvarn
{

namespace
{

struct ButtonDef {
    int mId;
    const char* mText;
};

std::vector<ButtonDef> ButtonsFor(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    default:
        return {{IDOK, "OK"}};
    }
}

size_t DefaultIndex(int flags, size_t count)
{
    size_t index = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    return index < count ? index : 0;
}

Uint32 IconFlags(int flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// One box's texts and answer, shared by the caller and the thread the box runs on: a box given up
// on a termination request still holds it when its thread comes back.
struct OpenBox {
    std::string mTitle; // UTF-8
    std::string mText;
    std::vector<ButtonDef> mButtons;
    size_t mDefault = 0;
    Uint32 mIcon = 0;
    SDL_Window* mOwner = nullptr;

    std::mutex mLock;
    std::condition_variable mDone;
    long mThreadId = 0;
    bool mFinished = false;
    bool mShown = false;
    int mChosen = -1;
    std::string mError;
};

void RunBox(const std::shared_ptr<OpenBox>& box)
{
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < box->mButtons.size(); ++i) {
        Uint32 f = i == box->mDefault ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        if (box->mButtons[i].mId == IDCANCEL || (box->mButtons.size() == 1))
            f |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({f, box->mButtons[i].mId, box->mButtons[i].mText});
    }
    SDL_MessageBoxData sdlBox = {};
    sdlBox.flags = box->mIcon;
    sdlBox.window = box->mOwner;
    sdlBox.title = box->mTitle.c_str();
    sdlBox.message = box->mText.c_str();
    sdlBox.numbuttons = static_cast<int>(data.size());
    sdlBox.buttons = data.data();
    {
        std::lock_guard<std::mutex> lock(box->mLock);
        box->mThreadId = static_cast<long>(syscall(SYS_gettid));
    }
    int chosen = -1;
    const bool shown = SDL_ShowMessageBox(&sdlBox, &chosen) == 0;
    std::lock_guard<std::mutex> lock(box->mLock);
    box->mShown = shown;
    box->mChosen = chosen;
    if (!shown)
        box->mError = SDL_GetError();
    box->mFinished = true;
    box->mDone.notify_all();
}

int RunBoxThread(void* handed)
{
    std::unique_ptr<std::shared_ptr<OpenBox>> box(static_cast<std::shared_ptr<OpenBox>*>(handed));
    RunBox(*box);
    return 0;
}

// SDL shows an X box from a process of its own, forked by the thread that asked and waited for
// there; left alone, it would stay on the screen after the program has ended. Every process that
// thread started is such a box.
void EndBoxProcesses(long threadId)
{
    std::ifstream children("/proc/self/task/" + std::to_string(threadId) + "/children");
    for (long pid = 0; children >> pid;)
        if (pid > 1)
            kill(static_cast<pid_t>(pid), SIGKILL);
}

} // namespace

int MessageBox::DefaultAnswer(int flags)
{
    std::vector<ButtonDef> buttons = ButtonsFor(flags);
    return buttons[DefaultIndex(flags, buttons.size())].mId;
}

int MessageBox::LogInstead(const std::string& text, const std::string& title, int flags)
{
    LogWrite(LogLevel::Error, "[%s] %s", Cp1252ToUtf8(title).c_str(), Cp1252ToUtf8(text).c_str());
    return DefaultAnswer(flags);
}

int MessageBox::Show(const std::string& text, const std::string& title, int flags, Window* owner)
{
    int answer = DefaultAnswer(flags);
    // Once the program is to end, a box would only hold it up: its text goes to the log and the
    // default button answers, as for a box nobody can see.
    if (VideoSystem::IsHeadless() || Process::TerminationPending())
        return LogInstead(text, title, flags);
    auto box = std::make_shared<OpenBox>();
    box->mTitle = Cp1252ToUtf8(title);
    box->mText = Cp1252ToUtf8(text);
    box->mButtons = ButtonsFor(flags);
    box->mDefault = DefaultIndex(flags, box->mButtons.size());
    box->mIcon = IconFlags(flags);
    box->mOwner = owner ? static_cast<SDL_Window*>(owner->Native()) : nullptr;
    // SDL's box waits for the player with no way in from outside; the caller's thread waits here
    // instead, where a termination request reaches it.
    // An SDL thread, not a plain one: SDL frees the error text it keeps for each of its threads
    // when one ends, and a plain thread's would be lost.
    auto* handed = new std::shared_ptr<OpenBox>(box);
    SDL_Thread* thread = SDL_CreateThread(RunBoxThread, "message box", handed);
    if (!thread) {
        delete handed;
        LogWrite(LogLevel::Warning, "cannot show a message box: %s", SDL_GetError());
        LogWrite(LogLevel::Error, "[%s] %s", box->mTitle.c_str(), box->mText.c_str());
        return answer;
    }
    std::unique_lock<std::mutex> lock(box->mLock);
    while (!box->mFinished && !Process::TerminationPending())
        box->mDone.wait_for(lock, std::chrono::milliseconds(20));
    if (!box->mFinished) {
        LogWrite(LogLevel::Warning, "a termination request closed the message box [%s] %s", box->mTitle.c_str(),
                 box->mText.c_str());
        // The box goes from the screen, and its thread comes back from SDL (which puts its own
        // state back) before this thread goes on to the program's end: the two never use SDL at
        // once. A box that does not go within the limit is left to end with the process.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!box->mFinished && std::chrono::steady_clock::now() < until) {
            if (box->mThreadId != 0)
                EndBoxProcesses(box->mThreadId);
            box->mDone.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    const bool finished = box->mFinished;
    lock.unlock();
    // A finished box's thread has only its return left: it is waited for, so no thread of a box is
    // still ending when the program's end (and a leak check there) stops every thread of the process.
    if (!finished) {
        SDL_DetachThread(thread);
        return answer;
    }
    SDL_WaitThread(thread, nullptr);
    if (!box->mShown) {
        // Say why no box came (an X server without core fonts, no display), then what it said.
        LogWrite(LogLevel::Warning, "cannot show a message box: %s", box->mError.c_str());
        LogWrite(LogLevel::Error, "[%s] %s", box->mTitle.c_str(), box->mText.c_str());
        return answer;
    }
    return box->mChosen < 0 ? answer : box->mChosen;
}

} // namespace Olvarn
