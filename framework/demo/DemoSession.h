// What the framework's lower parts (HTTP transfers, the crash reporter) ask of the demo the running
// program records or plays. The application implements it and installs itself for its lifetime, so
// those parts never reach for the application.
#pragma once

#include <cstdint>
#include <string>

namespace Olvarn
{

class DemoSession
{
public:
    // The installed session; null when none (no demo is recorded or played then).
    static DemoSession* Current();
    static void Install(DemoSession* session);

    // While a demo plays back, transfers send nothing and take their results from it.
    virtual bool ReplaysDemo() const = 0;
    // While a demo is recorded, transfers write their results into it.
    virtual bool RecordsDemo() const = 0;
    // A transfer's result (main thread only): a replay hands the recorded one when it is due now, a
    // recording writes a change; false when nothing was taken or written.
    virtual bool TakeHttpResult(int32_t transferId, int& result, std::string& content) = 0;
    virtual bool RecordHttpResult(int32_t transferId, int result, const std::string& content) = 0;

    // At a crash: the program's own lines for the report, and the file that goes with it (the
    // demo saved now, or another), empty when none.
    virtual std::string DescribeForCrashReport() = 0;
    virtual std::string SaveDemoForCrashReport() = 0;

protected:
    ~DemoSession() = default;
};

} // namespace Olvarn
