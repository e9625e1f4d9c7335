// The helper-program connection: lines both ways, and a helper that misbehaves (says too much, says
// nothing, goes away) ends the read with a reason instead of holding the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/Process.h"

using namespace Olvarn;

namespace
{

// Checks with EXPECT, since a function that returns a value cannot use ASSERT; callers ASSERT on
// the pointer it returns.
std::unique_ptr<ChildProcess> Shell(const std::string& script)
{
    std::string error;
    auto child = ChildProcess::Start({"/bin/sh", "-c", script}, error);
    EXPECT_TRUE(child) << error;
    return child;
}

TEST(ChildProcess, LinesGoBothWaysAndTheEndOfInputEndsTheHelper)
{
    // After CloseInput the second read fails with status 1, so the helper prints "eof 1" and
    // exits, and the third ReadLine reports that it ended.
    auto child = Shell("read a; echo \"got $a\"; read b; echo \"eof $?\"");
    ASSERT_TRUE(child);
    std::string line, error;
    ASSERT_TRUE(child->WriteLine("hello"));
    ASSERT_TRUE(child->ReadLine(line, 5000, 100, error)) << error;
    EXPECT_EQ(line, "got hello");
    child->CloseInput();
    ASSERT_TRUE(child->ReadLine(line, 5000, 100, error)) << error;
    EXPECT_EQ(line, "eof 1");
    EXPECT_FALSE(child->ReadLine(line, 5000, 100, error));
    EXPECT_EQ(error, "the helper ended");
    EXPECT_FALSE(child->WriteLine("anyone?")) << "no signal, only a failed write, once the helper is gone";
}

TEST(ChildProcess, AMisbehavingHelperEndsTheReadWithAReason)
{
    struct Case {
        const char* script;
        int timeoutMs;
        const char* error;
    };
    // The 300-character line is longer than the 100 passed to ReadLine; exec makes sleep replace
    // the shell, so the helper keeps running and only the 200 ms timeout ends the read.
    const Case cases[] = {
        {"printf 'x%.0s' $(seq 1 300); echo", 5000, "a line too long"},
        {"printf 'no line end'; exec sleep 5", 200, "no answer in time"},
        {"exec sleep 5", 200, "no answer in time"},
        {"exit 3", 5000, "the helper ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto child = Shell(c.script);
        ASSERT_TRUE(child);
        std::string line, error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(child->ReadLine(line, c.timeoutMs, 100, error));
        EXPECT_EQ(error, c.error);
        // Under 4 s shows that no case waited out the helper's 5 s sleep.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    }
}

TEST(ChildProcess, ATerminationRequestEndsTheWaitForAHelperThatHangs)
{
    // The handler is installed before the request, so ReadLine sees the request and gives up long
    // before its 20 s timeout.
    Process::InstallTerminationHandler();
    auto child = Shell("exec sleep 30");
    ASSERT_TRUE(child);
    Process::RequestTermination();
    std::string line, error;
    EXPECT_FALSE(child->ReadLine(line, 20000, 100, error));
    EXPECT_EQ(error, "the program is ending");
    // The request is left for the event pump, which ends the program the orderly way.
    EXPECT_TRUE(Process::TakeTerminationRequest());
}

TEST(ChildProcess, AHelperThatCannotStartIsReported)
{
    std::string error;
    EXPECT_FALSE(ChildProcess::Start({"/nonexistent/helper"}, error));
    EXPECT_FALSE(error.empty());
    // An empty argument list cannot start either.
    EXPECT_FALSE(ChildProcess::Start({}, error));
}

} // namespace
