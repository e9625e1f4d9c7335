// The installed demo session.
#include "demo/DemoSession.h"

#include <atomic>

namespace Olvarn
{

namespace
{

// Read by transfers' owners and by the crash handler on whichever thread faulted.
std::atomic<DemoSession*> gSession{nullptr};

} // namespace

DemoSession* DemoSession::Current()
{
    return gSession.load();
}

void DemoSession::Install(DemoSession* session)
{
    gSession.store(session);
}

} // namespace Olvarn
