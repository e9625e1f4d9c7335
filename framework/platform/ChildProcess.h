// A helper program run beside this one and spoken to in lines of text over one connection: its
// standard input and output. Ended (and waited for) when the object goes.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace Olvarn
{

class ChildProcess
{
public:
    // `argv[0]` is the program's path; the child keeps this process's environment and error stream.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& argv, std::string& error);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False once the child has stopped reading.
    bool WriteLine(const std::string& line);
    // The next line without its end. False when the child closed its output, wrote a line longer than
    // `maxBytes` or nothing complete came within `timeoutMs`; `error` says which.
    bool ReadLine(std::string& line, int timeoutMs, size_t maxBytes, std::string& error);
    // Tells the child nothing more comes; it reads the end of its input.
    void CloseInput();

private:
    ChildProcess() = default;

    pid_t mPid = -1;
    int mFd = -1;
    std::string mPending;
};

} // namespace Olvarn
