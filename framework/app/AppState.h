// The application object's own data and its parts, behind its header. Private to framework/app: only
// its .cpp files include it.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppDisplayLink.h"
#include "app/AppLoopHost.h"
#include "app/MainLoop.h"
#include "app/OlvarnAppBase.h"
#include "core/Rect.h"
#include "widgets/RedrawCheck.h"

namespace Olvarn
{

class Clock;
class CriticalSection;
class EventPump;
class MemoryImage;
class ResourceManager;
class SingleInstance;
class Widget;
class WidgetManager;

// Built top-down and destroyed bottom-up: a part that holds on to another (the demo recorder to the
// loop, the settings to the demo recorder) comes after it. The application's destructor stops the
// cursor and loader threads before any of it goes.
struct OlvarnAppBase::State {
    // Out of line: the owned pieces are whole types in the application's own .cpp only.
    explicit State(OlvarnAppBase& app);

    ProductInfo mProduct;
    int mRandSeed = 0;
    WidgetManager* mWidgetManager = nullptr;
    ResourceManager* mResourceManager = nullptr;
    std::set<MemoryImage*> mMemoryImageSet;
    unsigned char mAdd8BitMaxTable[512];
    std::list<std::pair<int, Widget*>> mDeferredDeletions;
    // The title prefix of prompts, the named texts, the single-instance lock and the notice a
    // second start sends.
    std::string mPromptTitlePrefix;
    std::map<std::string, std::string> mStringProperties;
    int mNotifyGameMessage = 0;
    std::unique_ptr<SingleInstance> mSingleInstance;
    // When the notices of a second copy were last read (clock ms); they are read a few times a second.
    int mLastNoticePoll = 0;
    bool mNoticesPolled = false;
    int mConstructionTime = 0;
    // The loader reports its time on the system clock: an injected clock may run at another pace and
    // is not the loader thread's to read.
    int mConstructionSystemMs = 0;
    bool mVideoMemoryScreenImage = false;
    Clock* mClock = nullptr;
    std::unique_ptr<CriticalSection> mOwnImageSetLock;
    CriticalSection* mImageSetLock = nullptr;
    std::unique_ptr<EventPump> mEventPump;
    std::thread mLoadingThread;
    MainLoopClock mLoop;
    IdleWatch mIdle;
    DialogRegistry mDialogs;
    DemoRecorder mDemo{[this] { return mLoop.UpdateCount(); }};
    SettingsRegistry mSettings{mDemo};
    LoadingProgress mLoading;
    DisplayLink mDisplayLink;
    DisplayController mDisplay;
    SoundControl mSound;
    WindowFocus mFocus;
    UrlOpening mUrlOpen;
    DeveloperMode mDeveloper;
    AppLifecycle mLife;
    CursorControl mCursor;
    AppLoopHost mLoopHost;
    MainLoop mMainLoop;
    InputRouter mInput;
    std::unique_ptr<RedrawCheck> mRedrawCheck;
    // What frames drawn but not presented (too early after the last) changed on the screen: the next
    // present sends it with its own. Whole when one of them changed all of it.
    struct UnsentArea {
        bool mAny = false;
        bool mWhole = false;
        Rect mArea;
        std::vector<Rect> mPieces;
    } mUnsent;
};

} // namespace Olvarn
